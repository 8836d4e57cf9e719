#include "report/xml_writer.h"

#include "report_fixture.h"

namespace {

using reptest::HostFolderTest;

class XmlWriterTest : public HostFolderTest {
 protected:
  void OpenOut(platform::Env* env) { ASSERT_EQ(writer_.Open(env, "C:\\out.xml"), 0); }
  std::string Written() {
    writer_.Close();
    return FileBytes("out.xml");
  }
  ClXmlWriter writer_;
};

TEST_F(XmlWriterTest, LineLayouts) {
  OpenOut(env_.get());
  EXPECT_EQ(writer_.WriteElement(2, "VERSION", "1"), 1);
  EXPECT_EQ(writer_.LastLine(), "\t\t<VERSION>1</VERSION>\r\n");
  EXPECT_EQ(writer_.WriteStartTag(0, "REPORT"), 1);
  EXPECT_EQ(writer_.WriteEndTag(3, "BS"), 1);
  EXPECT_EQ(writer_.WriteElement(1, "Empty", ""), 1);
  EXPECT_EQ(writer_.WriteRaw("<?x?>\r\n"), 1);
  EXPECT_EQ(Written(),
            "\t\t<VERSION>1</VERSION>\r\n"
            "<REPORT>\r\n"
            "\t\t\t</BS>\r\n"
            "\t<Empty></Empty>\r\n"
            "<?x?>\r\n");
}

TEST_F(XmlWriterTest, AttributeRules) {
  OpenOut(env_.get());
  struct Case {
    const char *a1, *v1, *a2, *v2;
    const char* expected;
  } cases[] = {
      {"Label", "x", "Amount", "1", "<E Label=\"x\" Amount=\"1\">\r\n"},
      {"Label", "x", "Amount", nullptr, "<E Label=\"x\">\r\n"},
      {"Label", nullptr, "Amount", "1", "<E>\r\n"},
      {nullptr, "x", nullptr, nullptr, "<E>\r\n"},
      {"Label", "", nullptr, nullptr, "<E Label=\"\">\r\n"},
      {"Label", "a\"b'c", nullptr, nullptr, "<E Label=\"a&quot;b&apos;c\">\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(writer_.WriteStartTag(0, "E", c.a1, c.v1, c.a2, c.v2), 1);
    EXPECT_EQ(writer_.LastLine(), c.expected);
  }
  // Attributes are escaped; the text after them too, each from its own value.
  EXPECT_EQ(writer_.WriteElement(0, "Amt", "<1>", "Label", "A&B", "Kind", "'"), 1);
  EXPECT_EQ(writer_.LastLine(), "<Amt Label=\"A&amp;B\" Kind=\"&apos;\">&lt;1&gt;</Amt>\r\n");
}

TEST_F(XmlWriterTest, EscapeBytes) {
  EXPECT_STREQ(writer_.Escape("A&B<C>"), "A&amp;B&lt;C&gt;");
  EXPECT_STREQ(writer_.Escape("\"'"), "&quot;&apos;");
  // Trail byte 0x5C of ソ and 表 is part of the character.
  EXPECT_STREQ(writer_.Escape("ソ表"), "\x83\x5C\x95\x5C");
  EXPECT_STREQ(writer_.Escape(""), "");
  // Escaping an earlier result works on a copy of it.
  const char* once = writer_.Escape("&");
  EXPECT_STREQ(writer_.Escape(once), "&amp;amp;");
}

TEST_F(XmlWriterTest, LongValuesAreWrittenWhole) {
  OpenOut(env_.get());
  std::string text(300, 'a');
  text += "&";
  std::string attr(400, 'v');
  ASSERT_EQ(writer_.WriteElement(1, "Line", text.c_str(), "A", attr.c_str()), 1);
  EXPECT_EQ(Written(), "\t<Line A=\"" + attr + "\">" + std::string(300, 'a') + "&amp;</Line>\r\n");
}

TEST_F(XmlWriterTest, WriteErrorLeavesTheWriterFailed) {
  fault_->FailWritesAfterBytes(10);
  OpenOut(fault_.get());
  EXPECT_EQ(writer_.WriteRaw("12345"), 1);
  EXPECT_EQ(writer_.WriteElement(0, "VERSION", "1"), 0);  // would pass 10 bytes
  EXPECT_TRUE(writer_.HasFailed());
  EXPECT_EQ(writer_.WriteRaw("x"), 0);
  EXPECT_EQ(writer_.WriteStartTag(0, "A"), 0);
  EXPECT_EQ(writer_.WriteEndTag(0, "A"), 0);
  EXPECT_EQ(writer_.WriteElement(0, "A", ""), 0);
  EXPECT_EQ(writer_.Close(), 0);
  EXPECT_EQ(writer_.Close(), 0);
  EXPECT_EQ(FileBytes("out.xml"), "12345");
}

TEST_F(XmlWriterTest, OpenAndDetachedStates) {
  EXPECT_EQ(writer_.Open(env_.get(), nullptr), -1);
  EXPECT_EQ(writer_.Open(nullptr, "C:\\out.xml"), -1);
  EXPECT_FALSE(writer_.IsOpen());
  EXPECT_EQ(writer_.Path(), "");
  EXPECT_EQ(writer_.WriteRaw("x"), 0);
  // A folder that does not exist cannot hold the file.
  EXPECT_EQ(writer_.Open(env_.get(), "C:\\missing\\out.xml"), -1);
  EXPECT_EQ(writer_.WriteEndTag(0, "A"), 0);

  PutFile("out.xml", "old content that is longer");
  OpenOut(env_.get());
  EXPECT_EQ(writer_.WriteRaw("new"), 1);
  EXPECT_EQ(Written(), "new");          // truncated, not overwritten in place
  EXPECT_EQ(writer_.WriteRaw("x"), 0);  // detached after Close
}

TEST_F(XmlWriterTest, TextsACp932XmlDocumentCannotCarry) {
  const std::size_t npos = std::string_view::npos;
  const struct {
    std::string_view text;
    std::size_t bad;
  } kCases[] = {
      {"plain\ttab", npos},
      {"\x95\x5C\x83\x5C", npos},  // trail byte 0x5C is part of the character
      {"\xB1\xDF", npos},          // half-width katakana
      {"\x87\x40\xF0\x40", npos},  // a platform extension and a user-defined character
      {"a\x7F", npos},             // XML carries DEL
      {"ab\x01", 2},
      {"a\nb", 1},
      {"a\r", 1},
      {"\x1F", 0},
      {"\x82", 0},       // lone lead byte at the end
      {"x\x82\x20", 1},  // lead byte before a byte that cannot trail
      {"\x85\x40", 0},   // a pair the code page leaves unassigned
      {"\x80", 0},       // single bytes without a reading
      {"ok\xA0", 2},
      {"\xFD", 0},
      {"\x82\x01", 0},      // the broken pair comes first
      {"\x82\xA0\x0A", 2},  // a control byte after a good pair
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ClXmlWriter::FirstUnwritable(c.text), c.bad) << testing::PrintToString(c.text);
  }
}

TEST_F(XmlWriterTest, ARefusedTextEndsTheDocumentAndIsNamed) {
  OpenOut(env_.get());
  EXPECT_EQ(writer_.WriteStartTag(0, "REPORT"), 1);
  writer_.SetSubject("account 111");
  EXPECT_EQ(writer_.WriteElement(1, "Item", "5", "Label",
                                 "AB\x01"
                                 "C"),
            0);
  EXPECT_EQ(writer_.Refusal(),
            "Item attribute Label (account 111): byte 3 of 4 cannot be written (41 42 [01] 43)");
  EXPECT_TRUE(writer_.HasFailed());
  EXPECT_EQ(writer_.WriteEndTag(0, "REPORT"), 0);
  EXPECT_EQ(Written(), "<REPORT>\r\n");  // nothing of the refused line

  // A text without a subject is named by its element; a long value shows
  // the bytes around the refused one.
  OpenOut(env_.get());
  EXPECT_TRUE(writer_.Refusal().empty());
  writer_.SetSubject("");
  const std::string longText = std::string(100, 'a') + '\x82';
  EXPECT_EQ(writer_.WriteElement(1, "Line", longText.c_str()), 0);
  std::string shown = "... ";
  for (int i = 0; i < 32; ++i) shown += "61 ";
  EXPECT_EQ(writer_.Refusal(), "Line: byte 101 of 101 cannot be written (" + shown + "[82])");
}

}  // namespace
