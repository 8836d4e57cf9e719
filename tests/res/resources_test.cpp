// The resources compiled from res/win32/stmtlink.rc hold the same dialogs,
// string and version block as the tables of res/: read back through the
// system's resource calls and compared field by field.
#include "res/resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "res/edition.h"

// After the project's headers: the system's header defines names they use.
#include <windows.h>

namespace {

// Converts UTF-16 text read from a resource to code page 932 so it compares with the tables'
// narrow strings: the first call only measures the result, the second fills a string of exactly
// that length, with no terminator added.
std::string Cp932(const std::u16string& text) {
  // Empty text needs neither call.
  if (text.empty()) return std::string();
  // On Windows wchar_t is a 16-bit UTF-16 unit like char16_t, so the buffer is passed as it
  // stands.
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  int n = WideCharToMultiByte(932, 0, wide, static_cast<int>(text.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(932, 0, wide, static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// A reader of DLGTEMPLATEEX data.
class Reader {
 public:
  explicit Reader(const std::uint8_t* p) : p_(p), start_(p) {}
  std::uint16_t Word() {
    std::uint16_t v;
    // memcpy reads the word in the machine's byte order, whatever the pointer's alignment.
    std::memcpy(&v, p_, 2);
    p_ += 2;
    return v;
  }
  std::uint32_t Dword() {
    std::uint32_t v;
    std::memcpy(&v, p_, 4);
    p_ += 4;
    return v;
  }
  std::int16_t Short() { return static_cast<std::int16_t>(Word()); }
  std::u16string String() {
    std::u16string s;
    // Reads UTF-16 units up to the zero terminator, which is consumed but not kept.
    for (std::uint16_t c = Word(); c != 0; c = Word()) s += static_cast<char16_t>(c);
    return s;
  }
  // A string or an ordinal (0xFFFF, then the number).
  std::u16string StringOrOrdinal(int* ordinal) {
    // Peeks without moving, so String can still read this word when it is not the 0xFFFF marker;
    // e.g. FFFF 0080 gives ordinal 0x80 and an empty string, while a string sets ordinal to -1.
    std::uint16_t first;
    std::memcpy(&first, p_, 2);
    if (first == 0xFFFF) {
      Word();
      *ordinal = Word();
      return std::u16string();
    }
    *ordinal = -1;
    return String();
  }
  // Pads to a 4-byte boundary counted from the template's start, e.g. offset 42 moves to 44.
  void AlignDword() {
    while ((p_ - start_) % 4 != 0) ++p_;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* start_;
};

// Uppercases ASCII letters only; all other bytes, CP932 ones included, stay as they are.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The window class each control kind is expected to have in the compiled dialog; any kind not
// named here is expected to be a button.
const char* ClassOf(platform::ControlKind kind) {
  switch (kind) {
    case platform::ControlKind::Static:
      return "Static";
    case platform::ControlKind::Edit:
      return "Edit";
    case platform::ControlKind::Progress:
      return "msctls_progress32";
    default:
      return "Button";
  }
}

// Walks one compiled dialog field by field in resource order and checks it against the template;
// every read moves the cursor, so skipped fields are still read and the order of reads must not
// change.
void ExpectDialogMatches(const platform::DialogTemplate& t) {
  SCOPED_TRACE("dialog " + std::to_string(t.id));
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(t.id), MAKEINTRESOURCEW(5));  // RT_DIALOG
  ASSERT_NE(nullptr, found);
  const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, found)));
  ASSERT_NE(nullptr, data);
  Reader r(data);
  ASSERT_EQ(1, r.Word());       // dlgVer
  ASSERT_EQ(0xFFFF, r.Word());  // signature: DLGTEMPLATEEX
  r.Dword();                    // helpID
  EXPECT_EQ(0u, r.Dword());     // exStyle
  EXPECT_EQ(t.style, r.Dword());
  const int count = r.Word();
  EXPECT_EQ(0, r.Short());  // x
  EXPECT_EQ(0, r.Short());  // y
  EXPECT_EQ(t.cx, r.Short());
  EXPECT_EQ(t.cy, r.Short());
  int ordinal;
  EXPECT_EQ(u"", r.StringOrOrdinal(&ordinal));  // menu
  EXPECT_EQ(u"", r.StringOrOrdinal(&ordinal));  // class
  EXPECT_EQ(std::string(t.caption), Cp932(r.String()));
  EXPECT_EQ(t.pointSize, r.Word());
  r.Word();  // weight
  r.Word();  // italic, charset
  EXPECT_EQ(std::string(t.font), Cp932(r.String()));
  ASSERT_EQ(t.controls.size(), static_cast<std::size_t>(count));
  for (const platform::ControlTemplate& c : t.controls) {
    SCOPED_TRACE("control " + std::to_string(c.id));
    r.AlignDword();
    r.Dword();  // helpID
    EXPECT_EQ(c.exStyle, r.Dword());
    EXPECT_EQ(c.style, r.Dword());
    EXPECT_EQ(c.x, r.Short());
    EXPECT_EQ(c.y, r.Short());
    EXPECT_EQ(c.cx, r.Short());
    EXPECT_EQ(c.cy, r.Short());
    // -1 (no ID) is kept as the 16-bit word the resource compiler writes.
    EXPECT_EQ(static_cast<std::uint16_t>(c.id), static_cast<std::uint16_t>(r.Dword()));
    // A class is named or given as the system's ordinal; names are compared
    // as the system does, without regard to case.
    std::string windowClass = Cp932(r.StringOrOrdinal(&ordinal));
    // 0x80, 0x81 and 0x82 are the system's predefined Button, Edit and Static classes; a class
    // given by name keeps its converted text.
    if (ordinal == 0x80) windowClass = "Button";
    if (ordinal == 0x81) windowClass = "Edit";
    if (ordinal == 0x82) windowClass = "Static";
    EXPECT_EQ(Upper(ClassOf(c.kind)), Upper(windowClass));
    EXPECT_EQ(std::string(c.text), Cp932(r.StringOrOrdinal(&ordinal)));
    // Skips the item's extra data so the next item is read from its start.
    const int extra = r.Word();
    for (int i = 0; i < extra; ++i) r.Word();
  }
}

TEST(Resources, DialogsAgreeWithTheTemplates) {
  ExpectDialogMatches(ConditionsDialogTemplate());
  ExpectDialogMatches(ProgressDialogTemplate());
}

TEST(Resources, StringTableAndVersionBlock) {
  char buffer[64] = {};
  // LoadStringA returns the number of characters copied, without the terminator, and the string
  // read is cut to that count.
  const int n = LoadStringA(nullptr, 1, buffer, sizeof buffer);
  EXPECT_EQ(LoadResourceString(1), std::string(buffer, static_cast<std::size_t>(n)));

  // Only the Birch edition's version block is compared.
  const VersionBlock& v = EditionProfileOf(EditionId::Birch).version;
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));  // RT_VERSION
  ASSERT_NE(nullptr, found);
  const DWORD size = SizeofResource(nullptr, found);
  // VerQueryValueA works on this copy rather than on the resource's own memory.
  std::vector<std::uint8_t> block(size);
  std::memcpy(block.data(), LockResource(LoadResource(nullptr, found)), size);
  // Looks up one string value of the 041104b0 table; length is taken to include the terminator,
  // which is dropped, and a failed lookup gives "(none)".
  auto value = [&](const char* name) {
    std::string key = std::string("\\StringFileInfo\\041104b0\\") + name;
    char* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), key.c_str(), reinterpret_cast<void**>(&text), &length))
      return std::string("(none)");
    return std::string(text, length > 0 ? length - 1 : 0);
  };
  EXPECT_EQ(std::string(v.comments), value("Comments"));
  EXPECT_EQ(std::string(v.productTitle), value("FileDescription"));
  EXPECT_EQ(std::string(v.productTitle), value("ProductName"));
  EXPECT_EQ(std::string(v.fileVersion), value("FileVersion"));
  EXPECT_EQ(std::string(v.productVersion), value("ProductVersion"));
  EXPECT_EQ(std::string(v.internalName), value("InternalName"));
  EXPECT_EQ(std::string(v.originalFilename), value("OriginalFilename"));
  WORD* translation = nullptr;
  UINT length = 0;
  // The translation entry must be one language and code-page pair of 16-bit words, 4 bytes in all.
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  ASSERT_EQ(4u, length);
  EXPECT_EQ(v.language, translation[0]);
  EXPECT_EQ(v.codePage, translation[1]);
  // The edition's icon.
  EXPECT_NE(nullptr, FindResourceW(nullptr, MAKEINTRESOURCEW(128), MAKEINTRESOURCEW(14)));
}

}  // namespace
