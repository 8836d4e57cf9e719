// The engine objects over a small database: data-set cursor and selection,
// users, ID texts, the aggregation rule's switches, saved texts, periods,
// folders and DispMsg.
#include <cstdlib>
#include <cstring>

#include "engine_test_util.h"

namespace enginetest {
namespace {

// GetSetObjectKinds shows that kind 5 yields a ClSetData, so this static_cast matches the object
// returned. The helper asks the manager again on each call and keeps no pointer across Connect.
ClSetData* SetData() { return static_cast<ClSetData*>(ClDataMgr::Inst()->GetSetObject(5, 1)); }

// Data sets in cursor order 1, 2, 3 (inserted out of order); numbers 7, 5, 7.
const char kThreeDataSets[] = R"(
  INSERT INTO data_sets (cursor_order, data_id, id_text, data_no, period_start, period_end)
    VALUES (3, 'C', NULL, 7, 20240101, 20241231),
           (1, 'A', 'A-text', 7, 20240101, 20241231),
           (2, 'B', NULL, 5, 20240101, 20241231);
)";

// The rows are inserted in cursor_order 3, 1, 2, so reading back "ABC" shows that the walk follows
// cursor_order and not insertion order. Offset 0 of the raw record holds the data ID.
TEST_F(EngineTest, CursorWalksInCursorOrder) {
  ASSERT_EQ(0, Connect(kThreeDataSets));
  long cursor = 0;
  ASSERT_EQ(0, SetData()->GetDatCursor(&cursor));
  ASSERT_EQ(0, SetData()->ReadyDat(cursor, 0));
  std::string order;
  StDATAINFO rec{};
  while (SetData()->WalkDat(&rec, cursor) == 0) order += rec::Text(rec.raw, 0);
  EXPECT_EQ("ABC", order);
  EXPECT_EQ(0, SetData()->ReleaseDatCursor(cursor));
  // After ReleaseDatCursor the handle is stale: walking it must fail, and releasing it a second
  // time must also fail.
  EXPECT_NE(0, SetData()->WalkDat(&rec, cursor));  // released
  EXPECT_NE(0, SetData()->ReleaseDatCursor(cursor));
}

// One selection scenario: the users rows, the current user written to engine_settings, and the
// data ID expected in the selected record.
struct SelectionCase {
  const char* users;  // rows for the users table, or ""
  const char* currentUser;
  const char* selected;  // data ID of the selected record, "" for all zero
};
// GoogleTest calls this to describe a parameter in failure output. Only users and the current user
// are printed, because they identify the case.
void PrintTo(const SelectionCase& c, std::ostream* os) {
  *os << "users " << c.users << ", current " << c.currentUser;
}

class SelectionTest : public EngineTest, public ::testing::WithParamInterface<SelectionCase> {};

// The current user's second number picks the data set by data_no, and the first match in cursor
// order wins. For ('u', 1, 7), both A (order 1) and C (order 3) have number 7, so A is chosen. The
// first number plays no part: 1 and 7 both lead to a match on the second number.
TEST_P(SelectionTest, FirstDataSetWithTheSelectedNumber) {
  const auto& c = GetParam();
  std::string sql = kThreeDataSets;
  // An empty users string leaves the users table empty. The current_user setting is still written,
  // possibly as an empty ID.
  if (c.users[0]) sql += std::string("INSERT INTO users VALUES ") + c.users + ";";
  sql +=
      std::string("INSERT INTO engine_settings VALUES ('current_user', '") + c.currentUser + "');";
  ASSERT_EQ(0, Connect(sql));
  const StDATAINFO* sel = SetData()->GetSelectedInfo();
  EXPECT_STREQ(c.selected, rec::Text(sel->raw, 0));
  // When nothing matches, the whole record must be zero, not only its ID text.
  if (!c.selected[0]) {
    for (unsigned char b : sel->raw) ASSERT_EQ(0, b);
  }
}

// Case2 shows the empty result: number 6 matches no data set. The name generator turns the
// parameter index into Case0 to Case4.
INSTANTIATE_TEST_SUITE_P(Users, SelectionTest,
                         ::testing::Values(SelectionCase{"('u', 1, 7)", "u", "A"},
                                           SelectionCase{"('u', 7, 5)", "u", "B"},
                                           SelectionCase{"('u', 0, 6)", "u", ""},
                                           // No row for the user: (0, 0), no data set 0.
                                           SelectionCase{"('v', 0, 7)", "u", ""},
                                           SelectionCase{"", "", ""}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The IDs 'u1' and 'u11' share a prefix. Reading u1 back as (3, 4), not u11's (5, 6), shows the
// lookup matches the whole ID.
TEST_F(EngineTest, UsersAndSelectedNumbers) {
  ASSERT_EQ(0, Connect("INSERT INTO users VALUES ('u1', 3, 4), ('u11', 5, 6);"
                       "INSERT INTO engine_settings VALUES ('current_user', 'u11');"));
  auto* user = ClDataMgr::Inst()->GetSysUserObject();
  char id[65];
  ASSERT_EQ(0, user->GetCurUserID(id));
  EXPECT_STREQ("u11", id);
  long first = -1, second = -1;
  EXPECT_EQ(0, user->GetSelectedNo("u1", &first, &second));
  EXPECT_EQ(3, first);
  EXPECT_EQ(4, second);
  // An unknown user still returns 0 and overwrites both outputs with 0. The previous values 3 and
  // 4 do not survive.
  EXPECT_EQ(0, user->GetSelectedNo("nobody", &first, &second));
  EXPECT_EQ(0, first);
  EXPECT_EQ(0, second);
}

// The first two walked records are A and B. A has an id_text, so it gives "A-text". B's id_text is
// NULL, so its data ID is used.
TEST_F(EngineTest, MakeIDStrGivesIdTextOrDataId) {
  ASSERT_EQ(0, Connect(kThreeDataSets));
  long cursor = 0;
  SetData()->GetDatCursor(&cursor);
  SetData()->ReadyDat(cursor, 0);
  StDATAINFO a{}, b{};
  SetData()->WalkDat(&a, cursor);
  SetData()->WalkDat(&b, cursor);
  SetData()->ReleaseDatCursor(cursor);
  char text[35];
  ASSERT_EQ(0, ClUtyDBHpr::MakeIDStr(&a, text));
  EXPECT_STREQ("A-text", text);
  ASSERT_EQ(0, ClUtyDBHpr::MakeIDStr(&b, text));
  EXPECT_STREQ("B", text);
  // A record whose ID "ZZ" is in no data set still succeeds, and its raw data ID is echoed.
  StDATAINFO unknown{};
  std::memcpy(unknown.raw, "ZZ", 2);
  ASSERT_EQ(0, ClUtyDBHpr::MakeIDStr(&unknown, text));
  EXPECT_STREQ("ZZ", text);
}

// Kinds 5 and 4 produce objects of distinct classes, while kind 3 yields null. Inst returns the
// same pointer on each call.
TEST_F(EngineTest, GetSetObjectKinds) {
  EXPECT_NE(nullptr, dynamic_cast<ClSetData*>(ClDataMgr::Inst()->GetSetObject(5, 1)));
  EXPECT_NE(nullptr, dynamic_cast<ClSetShohizei*>(ClDataMgr::Inst()->GetSetObject(4, 1)));
  EXPECT_EQ(nullptr, ClDataMgr::Inst()->GetSetObject(3, 1));
  EXPECT_EQ(ClDataMgr::Inst(), ClDataMgr::Inst());
  EXPECT_NE(nullptr, ClDataMgr::Inst()->GetSetMgr());
  EXPECT_NE(nullptr, ClLinkMgr::Inst()->GetOptLink());
}

// ---- aggregation rule ----

// Accounts 10, 2 and 5 of D1 (delivered 2, 5, 10) and one of D2.
const char kAccounts[] = R"(
  INSERT INTO data_sets (cursor_order, data_id, data_no, period_start, period_end)
    VALUES (1, 'D1', 1, 20240101, 20241231), (2, 'D2', 2, 20240101, 20241231);
  INSERT INTO accounts (data_id, seq, account_key) VALUES
    ('D1', 10, 100), ('D1', 2, 20), ('D1', 5, 50), ('D2', 1, 1);
)";

// One scenario for the aggregation rule: engine_settings switches, the data set to read, and the
// expected result of each call in the sequence.
struct RuleCase {
  const char* name;
  const char* settings;  // engine_settings rows, or ""
  const char* dataId;
  int sumCountResult;
  unsigned long count;  // when sumCountResult is 0
  int setMovePosResult;
  std::vector<int> moveNext;  // results of successive MoveNext calls
  std::vector<int> keys;      // keys delivered, in order
};
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class RuleTest : public EngineTest, public ::testing::WithParamInterface<RuleCase> {};

// The calls run in a fixed order: attach the manager, the data ID and the link, then MoveReady,
// GetSumCount, SetMovePos(0), a series of MoveNext calls, and finally MoveFinish.
TEST_P(RuleTest, CountPositionAndDelivery) {
  const auto& c = GetParam();
  std::string sql = kAccounts;
  if (c.settings[0]) sql += std::string("INSERT INTO engine_settings VALUES ") + c.settings + ";";
  ASSERT_EQ(0, Connect(sql));
  ClRuleKamoku rule;
  rule.AttachSetMgr(ClDataMgr::Inst()->GetSetMgr());
  rule.SetCurDataID(c.dataId);
  rule.AttachOptLink(ClLinkMgr::Inst()->GetOptLink());
  StFINDINFO window{};
  EXPECT_EQ(0, rule.MoveReady(1, 0, 0, &window, nullptr, 0));
  // The sentinel 12345 shows that a failing GetSumCount leaves its output untouched.
  unsigned long count = 12345;
  EXPECT_EQ(c.sumCountResult, rule.GetSumCount(&count));
  EXPECT_EQ(c.sumCountResult == 0 ? c.count : 12345ul, count);
  EXPECT_EQ(c.setMovePosResult, rule.SetMovePos(0));
  std::vector<int> results, keys;
  for (std::size_t i = 0; i < c.moveNext.size(); ++i) {
    StKAMOKUSUMINFO rec{};
    int r = rule.MoveNext(&rec);
    results.push_back(r);
    // A key is read only from a record whose MoveNext returned 0.
    if (r == 0) keys.push_back(rec::I32(rec.raw, StKAMOKUSUMINFO::kKey));
  }
  EXPECT_EQ(c.moveNext, results);
  EXPECT_EQ(c.keys, keys);
  EXPECT_EQ(0, rule.MoveFinish());
}

// By default, D1's accounts come in seq order 2, 5, 10, giving keys 20, 50, 100. After that, each
// call returns 5000. sum_count changes only the reported count, and sumcount_result changes only
// GetSumCount's return. With movenext_error_at 3, the fourth call fails with 7 instead of 5000.
// With 4, the end code 5000 comes first and the position never reaches index 4.
INSTANTIATE_TEST_SUITE_P(
    Switches, RuleTest,
    ::testing::Values(
        RuleCase{"Defaults", "", "D1", 0, 3, 0, {0, 0, 0, 5000, 5000}, {20, 50, 100}},
        RuleCase{"OtherDataSet", "", "D2", 0, 1, 0, {0, 5000}, {1}},
        RuleCase{"UnknownDataSet", "", "D9", 0, 0, 0, {5000}, {}},
        RuleCase{"SumCountSet", "('sum_count', 7)", "D1", 0, 7, 0, {0, 0, 0, 5000}, {20, 50, 100}},
        RuleCase{"SumCountFails", "('sumcount_result', 9)", "D1", 9, 0, 0, {0}, {20}},
        RuleCase{"SetMovePosFails", "('setmovepos_result', 4)", "D1", 0, 3, 4, {0}, {20}},
        // The account at the index stays unread: each further call fails too.
        RuleCase{"MoveNextFailsWithDefaultCode",
                 "('movenext_error_at', 1)",
                 "D1",
                 0,
                 3,
                 0,
                 {0, 7, 7},
                 {20}},
        RuleCase{"MoveNextFailsWithCode",
                 "('movenext_error_at', 0), ('movenext_error_code', -2)",
                 "D1",
                 0,
                 3,
                 0,
                 {-2},
                 {}},
        RuleCase{"ErrorIndexBeyondTheAccounts",
                 "('movenext_error_at', 3)",
                 "D1",
                 0,
                 3,
                 0,
                 {0, 0, 0, 7},
                 {20, 50, 100}},
        RuleCase{"ErrorIndexFarBeyond",
                 "('movenext_error_at', 4)",
                 "D1",
                 0,
                 3,
                 0,
                 {0, 0, 0, 5000, 5000},
                 {20, 50, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

// No AttachSetMgr call and a null window are enough here. SetMovePos(2) jumps to the third account
// in delivery order (seq 10, key 100). SetMovePos(0) rewinds to key 20.
TEST_F(EngineTest, SetMovePosMovesTheCursor) {
  ASSERT_EQ(0, Connect(kAccounts));
  ClRuleKamoku rule;
  rule.SetCurDataID("D1");
  rule.MoveReady(1, 0, 0, nullptr, nullptr, 0);
  StKAMOKUSUMINFO rec{};
  ASSERT_EQ(0, rule.SetMovePos(2));
  ASSERT_EQ(0, rule.MoveNext(&rec));
  EXPECT_EQ(100, rec::I32(rec.raw, StKAMOKUSUMINFO::kKey));
  ASSERT_EQ(0, rule.SetMovePos(0));
  ASSERT_EQ(0, rule.MoveNext(&rec));
  EXPECT_EQ(20, rec::I32(rec.raw, StKAMOKUSUMINFO::kKey));
}

// ---- saved statements ----

TEST_F(EngineTest, GetDataType02Results) {
  // The fourth column is returned as GetDataType02's result, with or without a text. A NULL or
  // empty text with result 0 still yields an allocated empty buffer. Results 2 and 1 (kind or data
  // set absent) yield a null buffer.
  ASSERT_EQ(0, Connect(U8(u8R"(
    INSERT INTO data_sets (cursor_order, data_id, data_no, period_start, period_end)
      VALUES (1, 'D1', 1, 20240101, 20241231), (2, 'D2', 2, 20240101, 20241231);
    INSERT INTO saved_statements VALUES
      ('D1', 0, 'Note=1', 0),
      ('D1', 100, '注記', 3),
      ('D1', 1000, NULL, 0),
      ('D2', 0, NULL, 2),
      ('D2', 100, '', 0);
  )")));
  struct Case {
    const char* dataId;
    int kind;
    int result;
    const char* text;  // nullptr: no buffer
    long length;
  };
  // The length counts CP932 bytes: 注記 is two double-byte characters, so its length is 4.
  const Case cases[] = {
      {"D1", 0, 0, "Note=1", 6}, {"D1", 100, 3, "注記", 4}, {"D1", 1000, 0, "", 0},
      {"D2", 0, 2, nullptr, 0},  {"D2", 100, 0, "", 0},     {"D2", 1000, 1, nullptr, 0},
      {"D9", 0, 1, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dataId) + " kind " + std::to_string(c.kind));
    ClSaveKessansho save;
    save.AttachSetMgr(ClDataMgr::Inst()->GetSetMgr());
    save.SetCurDataID(c.dataId);
    save.AttachOptLink(ClLinkMgr::Inst()->GetOptLink());
    // The buffer is preset to a non-null address, so a failing call must actively set it to null
    // for the null check to pass.
    char* buffer = reinterpret_cast<char*>(&save);  // must be overwritten
    long length = -1;
    EXPECT_EQ(c.result, save.GetDataType02(c.kind, &buffer, &length));
    if (c.text) {
      ASSERT_NE(nullptr, buffer);
      EXPECT_STREQ(c.text, buffer);
      EXPECT_EQ(c.length, length);
      // The caller owns the returned buffer and frees it with CoTaskMemFree.
      CoTaskMemFree(buffer);
    } else {
      EXPECT_EQ(nullptr, buffer);
    }
  }
}

// Texts far longer than the slices they are read in: for one of the
// offsets each slice boundary falls inside a character. A text comes in
// CP932, a blob as its bytes.
TEST_F(EngineTest, LongSavedTextsAreReadWhole) {
  // Each offset adds 0 to 3 leading bytes, so the 3-byte unit 表a is shifted across slice
  // boundaries. Each text is 450000 bytes plus the offset.
  for (int offset = 0; offset < 4; ++offset) {
    SCOPED_TRACE(offset);
    std::string utf8(static_cast<std::size_t>(offset), 'x');
    std::string cp932 = utf8, hex;
    for (int i = 0; i < 150000; ++i) {
      utf8 += U8(u8"表a");
      cp932 += "表a";  // CP932: 95 5C 61
      hex += "955C61";
    }
    // Kind 1000 is stored as UTF-8 text and must come back converted to CP932. Kind 100 is a blob
    // written in hex: the offset's '77' byte pairs come back as 'w', and the rest are the CP932
    // bytes unchanged.
    ASSERT_EQ(
        0, Connect("INSERT INTO data_sets (cursor_order, data_id, data_no, period_start, "
                   "period_end) VALUES (1, 'D1', 1, 20240101, 20241231);"
                   "INSERT INTO saved_statements VALUES ('D1', 1000, '" +
                   utf8 + "', 0), ('D1', 100, X'" + std::string(2 * offset, '7') + hex + "', 0);"));
    for (int kind : {1000, 100}) {
      ClSaveKessansho save;
      save.SetCurDataID("D1");
      char* buffer = nullptr;
      long length = -1;
      ASSERT_EQ(0, save.GetDataType02(kind, &buffer, &length));
      ASSERT_NE(nullptr, buffer);
      const std::string want =
          kind == 1000 ? cp932 : std::string(offset, 'w') + cp932.substr(offset);
      EXPECT_EQ(static_cast<long>(want.size()), length);
      // Comparing with == keeps a failure message to the kind, instead of printing two strings of
      // about 450000 bytes.
      EXPECT_TRUE(want == buffer) << kind;
      CoTaskMemFree(buffer);
    }
  }
}

// ---- periods ----

struct PeriodCase {
  long start, end;
  short closingDay;
  std::vector<std::pair<long, short>> months;  // date -> accounting month
};
void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.start << "-" << c.end; }

// No engine fixture is used here: ClLdgPeriod needs no database.
class PeriodTest : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodTest, ClosingDayAndMonthOfADate) {
  const auto& c = GetParam();
  ClLdgPeriod* period = new ClLdgPeriod;
  EXPECT_EQ(0, period->SetPeriod(c.start, c.end));
  short day = 0;
  // The closing day comes from the end date. An end on the last day of its month gives 99;
  // otherwise it gives the day itself, as 20250120 gives 20.
  EXPECT_EQ(0, period->GetClosingDayByEndDate(c.end, 0, &day));
  EXPECT_EQ(c.closingDay, day);
  EXPECT_EQ(0, period->SetClosingDay(day));
  for (auto [date, month] : c.months) {
    short m = 0;
    EXPECT_EQ(0, period->GetAMonthByDate(date, &m, 0));
    EXPECT_EQ(month, m) << date;
  }
  delete period;
}

// With closing day 20, the 21st opens the next month: 20240121 falls in month 2 and 20241221 in
// month 1. 20240228 is not February's last day in 2024, so the closing day is 28 and 20240229
// falls in month 3. 20230228 ends February 2023, so that case gives 99.
INSTANTIATE_TEST_SUITE_P(
    Periods, PeriodTest,
    ::testing::Values(
        PeriodCase{20240101, 20241231, 99, {{20240101, 1}, {20240131, 1}, {20241231, 12}}},
        PeriodCase{20240401, 20250331, 99, {{20240401, 4}, {20241231, 12}, {20250331, 3}}},
        // Closing day 20: a day after it belongs to the next month, December to January.
        PeriodCase{20240121,
                   20250120,
                   20,
                   {{20240121, 2}, {20240120, 1}, {20240220, 2}, {20241221, 1}, {20250120, 1}}},
        PeriodCase{20230301, 20240229, 99, {{20240229, 2}}},  // leap day ends February
        PeriodCase{20230301, 20240228, 28, {{20240229, 3}}},
        PeriodCase{20220301, 20230228, 99, {{20230228, 2}}}),
    [](const auto& info) {
      return std::to_string(info.param.start) + "_" + std::to_string(info.param.end);
    });

// 2023 has no Feb 29, and there is no month 13 and no day 00. Each of these fails and leaves the
// output at 42. A closing day of 32 is also rejected.
TEST(PeriodFaults, DatesThatAreNotCalendarDates) {
  ClLdgPeriod period;
  short v = 42;
  EXPECT_NE(0, period.GetClosingDayByEndDate(20230229, 0, &v));
  EXPECT_NE(0, period.GetClosingDayByEndDate(20241301, 0, &v));
  EXPECT_NE(0, period.GetAMonthByDate(20240100, &v, 0));
  EXPECT_EQ(42, v);
  EXPECT_NE(0, period.SetClosingDay(32));
  // Before SetClosingDay the month ends at its last day.
  EXPECT_EQ(0, period.GetAMonthByDate(20240131, &v, 0));
  EXPECT_EQ(1, v);
}

// ---- folders ----

class FolderTest : public EngineTest {
 protected:
  // The fixture saves both variables before the test changes them, and TearDown puts them back.
  void SetUp() override {
    EngineTest::SetUp();
    Save("XDG_DATA_HOME", xdg_);
    Save("HOME", home_);
  }
  void TearDown() override {
    Restore("XDG_DATA_HOME", xdg_);
    Restore("HOME", home_);
    EngineTest::TearDown();
  }
  // A variable that is absent leaves the optional empty, so Restore unsets it rather than setting
  // it to an empty value.
  static void Save(const char* name, std::optional<std::string>& saved) {
    if (const char* v = std::getenv(name)) saved = v;
  }
  static void Restore(const char* name, const std::optional<std::string>& saved) {
    if (saved) {
      setenv(name, saved->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::optional<std::string> xdg_, home_;
};

// A host path becomes a drive-C path with backslashes and one trailing backslash; the trailing
// slash of "/data/home/" is not doubled. Without XDG_DATA_HOME, the path falls back to HOME plus
// .local/share.
TEST_F(FolderTest, SettingsFolderDefaultsToTheDataHome) {
  ASSERT_EQ(0, Connect(""));
  setenv("XDG_DATA_HOME", "/data/home/", 1);
  EXPECT_EQ("C:\\data\\home\\ledgora\\", ClFileMgr::Inst()->GetAppFolderPath(1));
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/kei", 1);
  EXPECT_EQ("C:\\home\\kei\\.local\\share\\ledgora\\", ClFileMgr::Inst()->GetAppFolderPath(1));
  // A relative data home is ignored, as the base-directory rules say.
  setenv("XDG_DATA_HOME", "rel", 1);
  EXPECT_EQ("C:\\home\\kei\\.local\\share\\ledgora\\", ClFileMgr::Inst()->GetAppFolderPath(1));

  // With a mapping environment attached, the host folder is asked for without a trailing slash. A
  // mapped answer then gets a trailing backslash appended.
  MappingEnv env;
  AttachedHost host(&env, nullptr, nullptr);
  env.answer = "D:\\ledgora";
  EXPECT_EQ("D:\\ledgora\\", ClFileMgr::Inst()->GetAppFolderPath(1));
  EXPECT_EQ("/home/kei/.local/share/ledgora", env.asked);
  env.answer = std::nullopt;  // no mapped drive holds it
  EXPECT_EQ("C:\\home\\kei\\.local\\share\\ledgora\\", ClFileMgr::Inst()->GetAppFolderPath(1));
}

// Folders taken from settings come back exactly as stored, with no backslash added. Kind 2 has no
// folder and gives an empty string.
TEST_F(FolderTest, FoldersFromTheSettings) {
  ASSERT_EQ(0, Connect(U8(u8"INSERT INTO engine_settings VALUES "
                          u8"('output_folder', 'C:\\出力'), ('settings_folder', 'E:\\設定\\');")));
  EXPECT_EQ("C:\\出力", ClFileMgr::Inst()->GetAppFolderPath(0));
  EXPECT_EQ("E:\\設定\\", ClFileMgr::Inst()->GetAppFolderPath(1));
  EXPECT_EQ("", ClFileMgr::Inst()->GetAppFolderPath(2));
}

// ---- DispMsg ----

TEST_F(EngineTest, DispMsgReplacesThePackageNameAndShowsTheBox) {
  // Every ES_APRPACKAGENAME token is replaced by the package_name setting.
  ASSERT_EQ(0, Connect(U8(u8"INSERT INTO engine_settings VALUES ('package_name', '税務');")));
  FrontEndSpy ui;
  AttachedHost host(nullptr, nullptr, &ui);
  // "ウ" is 0x83 0x45: its trail byte reads as "E" but never starts a token.
  int answer = ClLdgConnect::Inst()->DispMsg(
      77, "ES_APRPACKAGENAMEを起動します。\nウS_APRPACKAGENAME/ES_APRPACKAGENAME", "決算書",
      platform::MB_YESNO | platform::MB_ICONQUESTION);
  // DispMsg returns IDNO here. The owner, caption and type must reach the single box unchanged.
  EXPECT_EQ(platform::IDNO, answer);
  ASSERT_EQ(1u, ui.boxes.size());
  EXPECT_EQ(77, ui.boxes[0].owner);
  // The token after ウ stays as it is, because its 'E' is a CP932 trail byte and not the start of a
  // token.
  EXPECT_EQ("税務を起動します。\nウS_APRPACKAGENAME/税務", ui.boxes[0].text);
  EXPECT_EQ("決算書", ui.boxes[0].caption);
  EXPECT_EQ(platform::MB_YESNO | platform::MB_ICONQUESTION, ui.boxes[0].type);
}

// Without a package_name setting, the token becomes a default name. The inner scope detaches the
// spy before a host with no front end is attached.
TEST_F(EngineTest, DispMsgDefaultsWithoutAFrontEnd) {
  ASSERT_EQ(0, Connect(""));
  FrontEndSpy ui;
  {
    AttachedHost host(nullptr, nullptr, &ui);
    ClLdgConnect::Inst()->DispMsg(0, "ES_APRPACKAGENAME", "", platform::MB_OK);
    ASSERT_EQ(1u, ui.boxes.size());
    EXPECT_EQ("Zeimark", ui.boxes[0].text);
  }
  AttachedHost none(nullptr, nullptr, nullptr);
  // With no front end, no box is shown, and the answer defaults by button set: IDOK for MB_OK and
  // IDYES for MB_YESNO.
  EXPECT_EQ(platform::IDOK, ClLdgConnect::Inst()->DispMsg(0, "x", "", platform::MB_OK));
  EXPECT_EQ(platform::IDYES, ClLdgConnect::Inst()->DispMsg(0, "x", "", platform::MB_YESNO));
}

}  // namespace
}  // namespace enginetest
