/*
 * Tests the report writer's section writers and its whole-document write against a host folder.
 * SetUp wires a counting progress, a sums list, a progress base of 500 and a connected version
 * into the shared writer. Each section test runs on a fresh ClXmlWriter and compares the bytes and
 * the progress ticks and ranges. The WriteReport tests swap in fault environments and check that
 * every failure returns 0, keeps an earlier document and leaves no extra folder entry.
 */
#include "report/kessansho_xml.h"

#include <cstring>

#include "report/xml_writer.h"
#include "report_fixture.h"

namespace {

using reptest::CountingProgress;
using reptest::HostFolderTest;

// The name bytes are copied without their terminator; the zero-initialised record supplies the
// end. Period bounds and the manufacturing-cost flag go in as 32-bit values at their record
// offsets.
StDATAINFO MakeDataInfo(const char* company, std::int32_t from, std::int32_t to, int mfg) {
  StDATAINFO info{};
  std::memcpy(info.raw + StDATAINFO::kCompanyName, company, std::strlen(company));
  rec::PutI32(info.raw, StDATAINFO::kPeriodStart, from);
  rec::PutI32(info.raw, StDATAINFO::kPeriodEnd, to);
  rec::PutI32(info.raw, StDATAINFO::kMfgCostFlag, mfg);
  return info;
}

// The SYSTEM section written when no SUPPORT.INF exists: function id 3, the version given in
// SetUp, and the writer's fallback name and program version.
const char kSystemFallbacks[] =
    "\t<SYSTEM>\r\n"
    "\t\t<GYOUMUPREFIX>QX71</GYOUMUPREFIX>\r\n"
    "\t\t<VERSION>1</VERSION>\r\n"
    "\t\t<FUNCTIONID>3</FUNCTIONID>\r\n"
    "\t\t<CONNECTEDPROGRAMVER>22.03.00</CONNECTEDPROGRAMVER>\r\n"
    "\t\t<PROGRAMNAME>Ledgora２２</PROGRAMNAME>\r\n"
    "\t\t<PROGRAMVER>22.03.0X</PROGRAMVER>\r\n"
    "\t</SYSTEM>\r\n";

// The name and period bounds are placed verbatim and the PATTERN codes are fixed. Only Cos varies:
// F1 without manufacturing cost and F3 with it, as the tests below show.
std::string Basic(const char* name, const char* from, const char* to, const char* cos) {
  return std::string("\t<BASIC>\r\n") + "\t\t<KOMONSAKINAME>" + name + "</KOMONSAKINAME>\r\n" +
         "\t\t<JIGYOUNENDOFROM>" + from + "</JIGYOUNENDOFROM>\r\n" + "\t\t<JIGYOUNENDOTO>" + to +
         "</JIGYOUNENDOTO>\r\n" +
         "\t\t<PATTERN>\r\n"
         "\t\t\t<BS>\r\n"
         "\t\t\t\t<CA>\r\n"
         "\t\t\t\t\t<Doubtful>A2</Doubtful>\r\n"
         "\t\t\t\t</CA>\r\n"
         "\t\t\t\t<PPE>\r\n"
         "\t\t\t\t\t<DepImp>B4</DepImp>\r\n"
         "\t\t\t\t</PPE>\r\n"
         "\t\t\t\t<IOA>\r\n"
         "\t\t\t\t\t<Doubtful>C2</Doubtful>\r\n"
         "\t\t\t\t\t<DepImp>D4</DepImp>\r\n"
         "\t\t\t\t</IOA>\r\n"
         "\t\t\t</BS>\r\n"
         "\t\t\t<PL>\r\n"
         "\t\t\t\t<Sales>E3</Sales>\r\n"
         "\t\t\t\t<Cos>" +
         cos +
         "</Cos>\r\n"
         "\t\t\t\t<Sga>G1</Sga>\r\n"
         "\t\t\t</PL>\r\n"
         "\t\t</PATTERN>\r\n"
         "\t</BASIC>\r\n";
}

class KessanshoXmlTest : public HostFolderTest {
 protected:
  void SetUp() override {
    HostFolderTest::SetUp();
    xml_.SetProgress(&progress_);
    xml_.SetSums(&sums_);
    // The ranges then run SYSTEM 500-600, BASIC 600-700 and DATA 700-1000, as CompleteDocument
    // checks.
    xml_.SetProgressBase(500);
    xml_.SetConnectedProgramVersion("22.03.00");
  }
  // Runs one section writer on a fresh file and gives the bytes it wrote.
  template <typename F>
  std::string Section(F write, int expectedResult = 1) {
    ClXmlWriter writer;
    EXPECT_EQ(writer.Open(env_.get(), "C:\\section.xml"), 0);
    // The section writers return 1 on success and 0 on a failed write; expectedResult lets a
    // caller expect either.
    EXPECT_EQ(write(&writer), expectedResult);
    writer.Close();
    return FileBytes("section.xml");
  }
  ClKessanshoXml xml_{current_, ui_};
  CountingProgress progress_;
  AccountSumList sums_;
};

TEST_F(KessanshoXmlTest, SystemWithFallbacks) {
  EXPECT_EQ(Section([&](ClXmlWriter* w) { return xml_.WriteSystem(w, 3); }), kSystemFallbacks);
  // One tick per SYSTEM child element, six in all, and one range reported once the section
  // finishes.
  EXPECT_EQ(progress_.ticks, 6);
  ASSERT_EQ(progress_.ranges.size(), 1u);
  EXPECT_EQ(progress_.ranges[0], std::make_pair(500, 600));
}

TEST_F(KessanshoXmlTest, SystemFromSupportInfAndNegativeFunctionId) {
  PutFile("SUPPORT.INF", "[=製品名=]Ledgora２２ Cedar & Co\r\n[=製品ﾊﾞｰｼﾞｮﾝ=]22.03.07\r\n");
  xml_.SetFallbackProgramName("unused");
  // An empty connected version is still written, as an empty element.
  xml_.SetConnectedProgramVersion("");  // a missing string resource
  std::string out = Section(
      [&](ClXmlWriter* w) { return xml_.WriteSystem(w, static_cast<std::int16_t>(65535)); });
  EXPECT_NE(out.find("\t\t<FUNCTIONID>-1</FUNCTIONID>\r\n"), std::string::npos);
  EXPECT_NE(out.find("\t\t<CONNECTEDPROGRAMVER></CONNECTEDPROGRAMVER>\r\n"), std::string::npos);
  // The name comes from SUPPORT.INF rather than the fallback set above. Its & is escaped to &amp;.
  EXPECT_NE(out.find("\t\t<PROGRAMNAME>Ledgora２２ Cedar &amp; Co</PROGRAMNAME>\r\n"),
            std::string::npos);
  EXPECT_NE(out.find("\t\t<PROGRAMVER>22.03.07</PROGRAMVER>\r\n"), std::string::npos);
}

TEST_F(KessanshoXmlTest, SystemUsesTheEditionFallbackName) {
  // Without SUPPORT.INF, the fallback name set here is written as PROGRAMNAME.
  xml_.SetFallbackProgramName("Ledgora２２ Maple");
  std::string out = Section([&](ClXmlWriter* w) { return xml_.WriteSystem(w, 3); });
  EXPECT_NE(out.find("\t\t<PROGRAMNAME>Ledgora２２ Maple</PROGRAMNAME>\r\n"), std::string::npos);
}

TEST_F(KessanshoXmlTest, BasicWithAndWithoutManufacturingCost) {
  StDATAINFO plain = MakeDataInfo("ABC株式会社", 20230401, 20240331, 0);
  // The company name is widened to full width before it is written. Four ticks follow, one per
  // BASIC child: the name, both period bounds and PATTERN.
  EXPECT_EQ(Section([&](ClXmlWriter* w) { return xml_.WriteBasic(w, &plain); }),
            Basic("ＡＢＣ株式会社", "20230401", "20240331", "F1"));
  EXPECT_EQ(progress_.ticks, 4);
  ASSERT_EQ(progress_.ranges.size(), 1u);
  EXPECT_EQ(progress_.ranges[0], std::make_pair(600, 700));

  StDATAINFO mfg = MakeDataInfo("ｶﾞｽ&ｺｰｸｽ", 20230101, 20231231, 1);
  // Half-width katakana with voicing marks combine into single full-width characters, and &
  // becomes a full-width ampersand, so no escaping is needed.
  EXPECT_EQ(Section([&](ClXmlWriter* w) { return xml_.WriteBasic(w, &mfg); }),
            Basic("ガス＆コークス", "20230101", "20231231", "F3"));
}

TEST_F(KessanshoXmlTest, SectionStopsAtTheFirstFailedWrite) {
  fault_->FailWritesAfterBytes(50);  // SYSTEM start tag and GYOUMUPREFIX fit
  ClXmlWriter writer;
  ASSERT_EQ(writer.Open(fault_.get(), "C:\\section.xml"), 0);
  // After writes start failing, WriteSystem returns 0 after a single tick. No range is reported
  // because the section never finishes.
  EXPECT_EQ(xml_.WriteSystem(&writer, 3), 0);
  EXPECT_EQ(progress_.ticks, 1);
  EXPECT_TRUE(progress_.ranges.empty());
}

class WriteReportTest : public KessanshoXmlTest {
 protected:
  // Each call swaps in the given environment, then writes a whole report for company ABC to
  // C:\out.xml with function id 3.
  int Write(platform::Env* env, int mfg = 0) {
    UseEnv(env);
    StDATAINFO info = MakeDataInfo("ABC", 20230401, 20240331, mfg);
    return xml_.WriteReport("C:\\out.xml", 3, &info);
  }
};

// With the cost flag at 0 and no notes present, DATA holds only the three statements, in order: no
// schedule and no notes list.
TEST_F(WriteReportTest, CompleteDocument) {
  ASSERT_EQ(Write(env_.get()), 1);
  const std::string doc = FileBytes("out.xml");
  const std::string head = std::string("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n") +
                           "<REPORT>\r\n" + kSystemFallbacks +
                           Basic("ＡＢＣ", "20230401", "20240331", "F1") + "\t<DATA>\r\n";
  EXPECT_EQ(doc.substr(0, head.size()), head);
  const std::string tail = "\t</DATA>\r\n</REPORT>\r\n";
  ASSERT_GE(doc.size(), tail.size());
  EXPECT_EQ(doc.substr(doc.size() - tail.size()), tail);
  std::size_t bs = doc.find("\t\t<BalanceSheet");
  std::size_t is = doc.find("\t\t<IncomeStatement");
  std::size_t na = doc.find("\t\t<StatementChangesNetAssets");
  EXPECT_LT(bs, is);
  EXPECT_LT(is, na);
  EXPECT_NE(na, std::string::npos);
  EXPECT_EQ(doc.find("ScheduleCostGoodsManufactured"), std::string::npos);
  EXPECT_EQ(doc.find("ListNotesNonConsolidated"), std::string::npos);
  // 14 ticks: six for SYSTEM, four for BASIC and four inside DATA.
  EXPECT_EQ(progress_.ticks, 14);
  EXPECT_EQ(progress_.ranges,
            (std::vector<std::pair<int, int>>{{500, 600}, {600, 700}, {700, 1000}}));
  // Only out.xml and the fixture's prog entry remain, so no temporary file is left behind.
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"out.xml", "prog"}));
}

TEST_F(WriteReportTest, ScheduleAndNotesSectionsInOrder) {
  NotesLines lines;
  unsigned char flags[kNoteDisplayFlagCount] = {};
  // Notes present, with empty lines and zero flags, still add an empty list at the end of DATA.
  // Cost flag 1 adds the schedule between the income statement and the net-assets statement.
  xml_.SetNotesPresent(1);
  xml_.SetNotesLines(lines);
  xml_.SetNoteDisplayFlags(flags);
  ASSERT_EQ(Write(env_.get(), 1), 1);
  const std::string doc = FileBytes("out.xml");
  EXPECT_NE(doc.find("<Cos>F3</Cos>"), std::string::npos);
  std::size_t is = doc.find("\t\t<IncomeStatement");
  std::size_t sc = doc.find("\t\t<ScheduleCostGoodsManufactured");
  std::size_t na = doc.find("\t\t<StatementChangesNetAssets");
  std::size_t notes = doc.find(
      "\t\t<ListNotesNonConsolidated>\r\n\t\t</ListNotesNonConsolidated>\r\n\t</DATA>\r\n");
  EXPECT_LT(is, sc);
  EXPECT_LT(sc, na);
  EXPECT_LT(na, notes);
  EXPECT_NE(notes, std::string::npos);
}

TEST_F(WriteReportTest, FailuresKeepThePreviousDocumentAndLeaveNoTemporaryFile) {
  // A complete write first gives the document size, so the cases below can place failures near its
  // end. Then out.xml is overwritten with a marker that every failure must leave intact.
  ASSERT_EQ(Write(env_.get()), 1);
  const std::string complete = FileBytes("out.xml");
  PutFile("out.xml", "previous document");
  const std::vector<std::string> before = FolderEntries();

  // Offsets from the complete size put one failure 40 bytes before the end, inside DATA, and one
  // inside the closing REPORT tag.
  struct Case {
    const char* label;
    std::function<void(platform::FaultEnv&)> arm;
  } cases[] = {
      {"full disk in SYSTEM", [](platform::FaultEnv& f) { f.FailWritesAfterBytes(120); }},
      {"full disk in DATA",
       [&](platform::FaultEnv& f) { f.FailWritesAfterBytes(complete.size() - 40); }},
      {"REPORT end tag",
       [&](platform::FaultEnv& f) { f.FailWritesAfterBytes(complete.size() - 3); }},
      {"document cannot be opened", [](platform::FaultEnv& f) { f.FailOpenForWrite("out.xml"); }},
      {"replace fails", [](platform::FaultEnv& f) { f.FailReplace(); }},
  };
  for (const Case& c : cases) {
    // A fresh fault environment wraps the real one for each case, so one case's arming does not
    // carry into the next.
    platform::FaultEnv fault(*env_);
    c.arm(fault);
    EXPECT_EQ(Write(&fault), 0) << c.label;
    EXPECT_EQ(FileBytes("out.xml"), "previous document") << c.label;
    // The unchanged folder listing shows that no temporary file survived the failure.
    EXPECT_EQ(FolderEntries(), before) << c.label;
  }
}

TEST_F(WriteReportTest, FailureWithoutAPreviousDocumentLeavesNothing) {
  platform::FaultEnv fault(*env_);
  fault.FailWritesAfterBytes(1000);
  EXPECT_EQ(Write(&fault), 0);
  // Without an earlier out.xml, a failed write creates nothing beside prog.
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"prog"}));
  // A failure in DATA still counts the ticks before it.
  EXPECT_EQ(progress_.ticks, 13);
}

TEST_F(WriteReportTest, MissingFolderFails) {
  UseEnv(env_.get());
  StDATAINFO info = MakeDataInfo("ABC", 20230401, 20240331, 0);
  // Both a path into a folder that does not exist and a null path fail before any section starts,
  // so no tick is counted.
  EXPECT_EQ(xml_.WriteReport("C:\\nowhere\\out.xml", 3, &info), 0);
  EXPECT_EQ(xml_.WriteReport(nullptr, 3, &info), 0);
  EXPECT_EQ(progress_.ticks, 0);
}

}  // namespace
