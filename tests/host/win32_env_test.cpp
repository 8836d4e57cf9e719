// The Windows host layer against the system itself (run under Wine with the
// Japanese locale): names reach the file system unchanged, the replacing
// file, attributes, locks, caller windows, and the project's INI reading and
// full-width mapping checked against the system's own functions.
#include "host/win32/win32_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/cp932.h"
#include "host/journal.h"
#include "host/profile.h"
#include "host/win32/wide.h"
#include "host/win32/win32_windows.h"

// After the host layer's headers: the system's header defines names they use.
#include <windows.h>

#undef CreateDirectory
#undef RemoveDirectory
#undef DeleteFile
#undef GetTempPath
#undef LockFile
#undef GetModuleFileName
#undef PostMessage
#undef GetDriveType
#undef GetCurrentDirectory
#undef SetCurrentDirectory
#undef GetPrivateProfileString

namespace platform {
namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
class Win32EnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string temp = env_.GetTempPath();
    for (unsigned n = 0;; ++n) {
      dir_ = temp + "stmtlink-test-" + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(n) + "\\";
      if (env_.CreateDirectory(dir_)) break;
      ASSERT_LT(n, 100u);
    }
  }
  void TearDown() override { RemoveTree(dir_); }

  void RemoveTree(const std::string& folder) {
    auto wide = win32::WideFromCp932(folder);
    ASSERT_TRUE(wide);
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((*wide + L"*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring path = *wide + name;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(*win32::Cp932FromWide(path + L"\\"));
        else
          DeleteFileW(path.c_str());
      } while (FindNextFileW(h, &found));
      FindClose(h);
    }
    RemoveDirectoryW(wide->c_str());
  }

  // The names in the folder as the system lists them (UTF-16).
  std::vector<std::wstring> Names() {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((*win32::WideFromCp932(dir_) + L"*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
  }

  std::string Content(const std::string& path) {
    std::string content;
    return ReadWholeFile(env_, path, &content) ? content : "-";
  }
  std::unique_ptr<File> Opened(const std::string& path, OpenMode mode, Status* status) {
    std::unique_ptr<File> file;
    *status = env_.Open(path, mode, &file);
    return file;
  }
  std::unique_ptr<ReplacingFile> Replacing(const std::string& path) {
    std::unique_ptr<ReplacingFile> file;
    const Status status = env_.CreateReplacing(path, &file);
    EXPECT_EQ(status.ok(), file != nullptr);
    return file;
  }

  DWORD Attributes(const std::string& path) {
    return GetFileAttributesW(win32::WideFromCp932(path)->c_str());
  }

  Win32Env env_{"C:\\stmtlink\\stmtlink-birch.exe"};
  std::string dir_;  // CP932, ending in a backslash
};

TEST_F(Win32EnvTest, NamesReachTheSystemUnchanged) {
  // 表 is 0x95 0x5C: its trail byte is a backslash; ｱ is a half-width
  // katakana byte; ～ (0x81 0x60) is U+FF5E in the system's table.
  const std::string name = "表ｱ～.xml";
  ASSERT_TRUE(WriteFileReplacing(env_, dir_ + name, "<a/>"));
  EXPECT_EQ((std::vector<std::wstring>{L"\u8868\uFF71\uFF5E.xml"}), Names());
  EXPECT_EQ("<a/>", Content(dir_ + name));
  EXPECT_EQ(Cp932ToUtf8(dir_ + name), env_.HostPathOf(dir_ + name));
  EXPECT_EQ(dir_ + name, env_.WindowsFormOf(Cp932ToUtf8(dir_ + name)));
  // Where the host path is the Windows path, a place is named once.
  EXPECT_EQ(Cp932ToUtf8(dir_ + name), PlaceText(env_, dir_ + name));
}

TEST_F(Win32EnvTest, FoldersAndTheAccessTest) {
  const std::string sub = dir_ + "sub";
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, static_cast<DWORD>(env_.Access(sub, 0).code()));
  ASSERT_TRUE(env_.CreateDirectory(sub));
  const Status again = env_.CreateDirectory(sub);
  EXPECT_EQ(ERROR_ALREADY_EXISTS, static_cast<DWORD>(again.code()));
  EXPECT_EQ(Cp932ToUtf8(sub), again.hostPath());
  EXPECT_TRUE(env_.IsDirectory(sub));
  EXPECT_TRUE(env_.Access(sub, 6));  // a folder is never refused for writing
  auto status = env_.GetStatus(sub);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->isDirectory);
  ASSERT_TRUE(WriteFileReplacing(env_, sub + "\\f.txt", "12345"));
  EXPECT_FALSE(env_.RemoveDirectory(sub));  // not empty
  status = env_.GetStatus(sub + "\\f.txt");
  ASSERT_TRUE(status);
  EXPECT_EQ(5u, status->size);
  EXPECT_TRUE(env_.DeleteFile(sub + "\\f.txt"));
  EXPECT_TRUE(env_.RemoveDirectory(sub));
  EXPECT_FALSE(env_.IsDirectory(sub));
}

TEST_F(Win32EnvTest, ReadOnlyAttributeFailsAtOpen) {
  const std::string path = dir_ + "ro.xml";
  ASSERT_TRUE(WriteFileReplacing(env_, path, "old"));
  ASSERT_TRUE(SetFileAttributesW(win32::WideFromCp932(path)->c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(env_.Access(path, 0));
  EXPECT_TRUE(env_.Access(path, 4));
  EXPECT_FALSE(env_.Access(path, 2));
  Status status;
  EXPECT_FALSE(Opened(path, OpenMode::Write, &status));
  EXPECT_EQ(ERROR_ACCESS_DENIED, static_cast<DWORD>(status.code()));
  EXPECT_FALSE(Opened(path, OpenMode::ReadWrite, &status));
  EXPECT_EQ(ERROR_ACCESS_DENIED, static_cast<DWORD>(status.code()));
  EXPECT_FALSE(Replacing(path));
  EXPECT_EQ("old", Content(path));
  EXPECT_EQ(1u, Names().size());  // no temporary left
}

TEST_F(Win32EnvTest, ReplacingKeepsAttributesAndLeavesNothingOnFailure) {
  const std::string path = dir_ + "doc.xml";
  ASSERT_TRUE(WriteFileReplacing(env_, path, "old"));
  ASSERT_TRUE(SetFileAttributesW(win32::WideFromCp932(path)->c_str(),
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  {
    // Destroyed without a commit: the target as it was, no temporary.
    auto file = Replacing(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Write("new", 3));
    EXPECT_EQ(2u, Names().size());
  }
  EXPECT_EQ("old", Content(path));
  EXPECT_EQ(1u, Names().size());

  // Each step of the replacement failing in turn.
  for (const char* failing : {"write", "fsync", "close", "rename"}) {
    env_.SetOperationHook(
        [failing](std::string_view op, const std::string&) { return op != failing; });
    const Status status = WriteFileReplacing(env_, path, "new");
    EXPECT_EQ(ERROR_IO_DEVICE, static_cast<DWORD>(status.code())) << failing;
    env_.SetOperationHook(nullptr);
    EXPECT_EQ("old", Content(path)) << failing;
    EXPECT_EQ(1u, Names().size()) << failing;
  }

  ASSERT_TRUE(WriteFileReplacing(env_, path, "new"));
  EXPECT_EQ("new", Content(path));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
            Attributes(path) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  // A folder is no document.
  EXPECT_FALSE(Replacing(dir_.substr(0, dir_.size() - 1)));
  EXPECT_FALSE(Replacing(dir_ + "missing\\doc.xml"));
  EXPECT_EQ(1u, Names().size());
}

TEST_F(Win32EnvTest, TheSettingsLockExcludesEveryOtherHolder) {
  const std::string path = dir_ + "settings.ini";
  std::unique_ptr<FileLock> first, second;
  ASSERT_TRUE(env_.LockFile(path, 0, &first));
  ASSERT_TRUE(first);
  Win32Env other{"C:\\x.exe"};
  const ULONGLONG start = GetTickCount64();
  const Status refused = other.LockFile(path, 200, &second);
  EXPECT_FALSE(second);
  EXPECT_GE(GetTickCount64() - start, 150u);
  EXPECT_NE(std::string::npos, refused.reason().find("still locked")) << refused.reason();
  first.reset();
  EXPECT_TRUE(other.LockFile(path, 0, &second));
  EXPECT_TRUE(second);
}

TEST_F(Win32EnvTest, DrivesAndFoldersComeFromTheSystem) {
  EXPECT_EQ(DriveType::Fixed, env_.GetDriveType("C:\\"));
  // The build's prefix has drives C: and Z: only.
  EXPECT_EQ(static_cast<int>(DriveType::NoRootDir), static_cast<int>(env_.GetDriveType("Q:\\")));
  EXPECT_TRUE(EndsInBackslash(env_.GetTempPath()));
  EXPECT_TRUE(env_.IsDirectory(env_.GetTempPath()));
  const std::string cwd = env_.GetCurrentDirectory();
  ASSERT_TRUE(env_.SetCurrentDirectory(dir_));
  EXPECT_EQ(dir_.substr(0, dir_.size() - 1), env_.GetCurrentDirectory());
  ASSERT_TRUE(env_.SetCurrentDirectory(cwd));
  EXPECT_EQ("C:\\stmtlink\\stmtlink-birch.exe", env_.GetModuleFileName());
  const std::string self = Win32Env::SystemProgramPath();
  EXPECT_TRUE(env_.Access(self, 0)) << self;
}

// The journal's lines, kept.
class LinesJournal : public Journal {
 public:
  void WriteLine(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

TEST(Win32WindowsTest, RealWindowsAndHandlesThatAreNone) {
  ::HWND window = CreateWindowExW(0, L"STATIC", L"caller", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(nullptr, window);
  LinesJournal journal;
  Win32WindowSystem windows(journal);
  const auto handle = reinterpret_cast<platform::HWND>(window);
  EXPECT_TRUE(windows.IsWindow(handle));
  EXPECT_TRUE(windows.EnableWindow(handle, false));
  EXPECT_FALSE(IsWindowEnabled(window));
  EXPECT_TRUE(windows.EnableWindow(handle, true));
  EXPECT_TRUE(IsWindowEnabled(window));
  windows.SetForegroundWindow(handle);
  EXPECT_TRUE(windows.PostMessage(handle, WM_APP + 1, 3, -1));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, window, WM_APP + 1, WM_APP + 1, PM_REMOVE));
  EXPECT_EQ(3u, msg.wParam);
  EXPECT_EQ(-1, msg.lParam);

  // A handle that is no window: nothing happens, every call is journaled.
  DestroyWindow(window);
  journal.lines.clear();
  EXPECT_FALSE(windows.IsWindow(handle));
  EXPECT_FALSE(windows.EnableWindow(handle, false));
  EXPECT_FALSE(windows.SetForegroundWindow(0));
  EXPECT_FALSE(windows.PostMessage(4242, WM_APP, 1, 2));
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
  EXPECT_EQ(3u, journal.lines.size());
}

// The project's INI reading against GetPrivateProfileStringA over awkward
// files; the system is the reference.
TEST_F(Win32EnvTest, ProfileReadingAgreesWithTheSystem) {
  const std::string files[] = {
      "[ProgramLevel]\r\nQX71=3\r\n",
      "QX71=3\r\n",                                                // no section
      "QX71=3\r\n[ProgramLevel]\r\n",                              // before any section
      "[ProgramLevel]\r\nQX71=3\r\n[ProgramLevel]\r\nQX71=4\r\n",  // duplicate section
      "[ProgramLevel]\r\n[ProgramLevel]\r\nQX71=4\r\n",
      "[ProgramLevel]\r\nQX71=3\r\nQX71=4\r\n",  // duplicate key
      "[ProgramLevel]\r\nQX71 = 3 \r\n",         // blanks around =
      "  [ ProgramLevel ]  \r\n  QX71 \t=\t 3  \r\n",
      "[ProgramLevel]\r\nQX71=\"3\"\r\n",  // quotes
      "[ProgramLevel]\r\nQX71='3 '\r\n",
      "[ProgramLevel]\r\nQX71=\"3\r\n",
      "[ProgramLevel]\r\nQX71=\"3'\r\n",
      "[ProgramLevel]\r\nQX71=\"\"\r\n",
      "[ProgramLevel]\r\nQX71= \" 3 \" \r\n",
      "[ProgramLevel]\r\n;QX71=5\r\nQX71=3\r\n",  // comment lines
      "[ProgramLevel]\r\n#QX71=5\r\n",
      "[ProgramLevel]\r\nQX71=3 ; level\r\n",
      "[ProgramLevel]\r\nQX71=3",  // no final line end
      "[ProgramLevel]\rQX71=3\r",  // CR-only lines
      "[ProgramLevel]\nQX71=3\n",
      "[ProgramLevel]\r\nQX71=\r\n",                       // empty value
      "[ProgramLevel]\r\nQX71\r\nQX71=4\r\n",              // no =
      "[ProgramLevel]\r\nQX71=12345678901234567890\r\n",   // longer than the buffer
      "[ProgramLevel]\r\nQX71=1234567890123\x95\x5C\r\n",  // cut inside 表
      "[programlevel]\r\nqx71=3\r\n",                      // case
      "[ProgramLevel\r\nQX71=3\r\n",                       // unclosed section
      "[ProgramLevel] x\r\nQX71=3\r\n",
      "\xEF\xBB\xBF[ProgramLevel]\r\nQX71=3\r\n",  // UTF-8 BOM
      "[ProgramLevel]\r\nQX71=表\r\n",             // trail byte 0x5C
      "[ProgramLevel]\r\nQX71=ソ\\\r\n",
      "[ProgramLevel]\r\n=3\r\nQX71=5\r\n",
      "[]\r\nQX71=3\r\n",
      "",
  };
  // Where Wine's answer differs from the project's, named one by one (README,
  // "Windows"): the test fails when another difference appears or a named
  // one goes away.
  const struct {
    const char* content;
    std::size_t size;
  } differences[] = {
      // Wine cuts a quoted value to the buffer before it takes the quotes off.
      {"[ProgramLevel]\r\nQX71=\"3\"\r\n", 2},
      {"[ProgramLevel]\r\nQX71= \" 3 \" \r\n", 4},
      // Wine takes a line without '=' as the key with no value and answers
      // the default; the project skips the line.
      {"[ProgramLevel]\r\nQX71\r\nQX71=4\r\n", 16},
      {"[ProgramLevel]\r\nQX71\r\nQX71=4\r\n", 4},
      {"[ProgramLevel]\r\nQX71\r\nQX71=4\r\n", 2},
      // Wine takes "[" without "]" for no section.
      {"[ProgramLevel\r\nQX71=3\r\n", 16},
      {"[ProgramLevel\r\nQX71=3\r\n", 4},
      {"[ProgramLevel\r\nQX71=3\r\n", 2},
      // A fault of Wine's: a double-byte value in a two-byte buffer gives a
      // length of 1 and writes nothing.
      {"[ProgramLevel]\r\nQX71=表\r\n", 2},
      {"[ProgramLevel]\r\nQX71=ソ\\\r\n", 2},
  };
  auto known = [&](const std::string& content, std::size_t size) {
    for (const auto& d : differences)
      if (content == d.content && size == d.size) return true;
    return false;
  };
  const std::string path = dir_ + "test.ini";
  for (const std::string& content : files) {
    HANDLE h = CreateFileW(win32::WideFromCp932(path)->c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD written = 0;
    WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(h);
    for (std::size_t size : {16u, 4u, 2u}) {
      char buffer[64];
      std::memset(buffer, 0x7F, sizeof buffer);
      DWORD n = GetPrivateProfileStringA("ProgramLevel", "QX71", "1", buffer,
                                         static_cast<DWORD>(size), path.c_str());
      const std::string system(buffer, n);
      const std::string ours =
          GetPrivateProfileString(env_, "ProgramLevel", "QX71", "1", size, path);
      if (known(content, size))
        EXPECT_NE(system, ours) << "now agree: buffer " << size << ", file: " << content;
      else
        EXPECT_EQ(system, ours) << "buffer " << size << ", file: " << Cp932ToUtf8(content);
    }
    // The level as a number: the system's integer reading of the same key.
    const UINT level = GetPrivateProfileIntA("ProgramLevel", "QX71", 1, path.c_str());
    const std::string text = GetPrivateProfileString(env_, "ProgramLevel", "QX71", "1", 16, path);
    if (!known(content, 16) && !text.empty() &&
        text.find_first_not_of("0123456789") == std::string::npos && text.size() < 9) {
      EXPECT_EQ(static_cast<UINT>(std::stoul(text)), level) << Cp932ToUtf8(content);
    }
  }
  // A missing file gives the default, cut like a value.
  char buffer[16];
  DWORD n = GetPrivateProfileStringA("S", "K", "abcdef", buffer, 4, (dir_ + "none.ini").c_str());
  EXPECT_EQ(std::string(buffer, n),
            GetPrivateProfileString(env_, "S", "K", "abcdef", 4, dir_ + "none.ini"));
}

// The full-width mapping against LCMapStringA(LCMAP_FULLWIDTH) under the
// Japanese locale.
TEST(FullWidthTest, AgreesWithTheSystem) {
  std::vector<std::string> texts;
  for (int c = 0x20; c <= 0x7E; ++c) texts.emplace_back(1, static_cast<char>(c));
  for (int c = 0xA1; c <= 0xDF; ++c) {
    texts.emplace_back(1, static_cast<char>(c));
    texts.push_back(std::string(1, static_cast<char>(c)) + "\xDE");  // voiced mark
    texts.push_back(std::string(1, static_cast<char>(c)) + "\xDF");  // semi-voiced mark
  }
  texts.push_back("株式会社ABC 123-4");
  texts.push_back("表\\ｿ\\ﾊﾟﾝ");
  texts.push_back("ｳﾞｧｲｵﾘﾝ");
  int wineFaults = 0;
  for (const std::string& text : texts) {
    char out[64];
    int n =
        LCMapStringA(MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), SORT_DEFAULT),
                     LCMAP_FULLWIDTH, text.data(), static_cast<int>(text.size()), out, sizeof out);
    ASSERT_GT(n, 0) << Cp932ToUtf8(text);
    const std::string system(out, static_cast<std::size_t>(n));
    const std::string ours = MapFullWidth(text);
    if (system.find('?') != std::string::npos && text.find('?') == std::string::npos) {
      // A fault of Wine's: a voiced or semi-voiced mark that joins no
      // katakana becomes a combining mark without a CP932 form ("?"), and
      // so does ｦﾞ, joined into a letter CP932 lacks. The project keeps the
      // mark's own full-width form.
      ++wineFaults;
      EXPECT_NE(std::string::npos, text.find_first_of("\xDE\xDF")) << Cp932ToUtf8(text);
      continue;
    }
    if (text.find('\\') != std::string::npos) {
      // Wine leaves the backslash (the yen sign of CP932) half-width; the
      // project maps it to its full-width form.
      EXPECT_NE(system, ours) << "now agree: " << Cp932ToUtf8(text);
      continue;
    }
    EXPECT_EQ(Cp932ToUtf8(system), Cp932ToUtf8(ours)) << Cp932ToUtf8(text);
  }
  EXPECT_GT(wineFaults, 0) << "Wine's voiced marks are mapped as the project maps them now";
}

}  // namespace
}  // namespace platform
