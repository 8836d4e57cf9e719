// Initiate checks the tables it reads whole and the keys of the others; a
// fault fails the connection with a message naming the database and the
// fault. Faults in the rows of accounts and amounts fail the read that meets
// them. The results and the journal.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/engine_state.h"
#include "engine_test_util.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;

// One data set D1 with a calendar-2024 period. Cases whose fault lies in another table prepend it
// so that table's rows have a data set to belong to.
const char kOneDataSet[] = R"(
  INSERT INTO data_sets (cursor_order, data_id, data_no, period_start, period_end)
    VALUES (1, 'D1', 1, 20240101, 20241231);
)";

// One faulty database: its SQL and the exact message expected.
struct FaultCase {
  const char* name;
  std::string sql;
  std::string message;  // the whole fault after "engine database (in memory): "
};
// gtest prints the case name in failures instead of the struct's bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Repeats a UTF-8 piece n times, to reach length limits counted in CP932 bytes.
std::string Rep(const char8_t* piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += U8(piece);
  return s;
}

// Faults that Initiate itself meets, in tables it reads whole and in the keys of the others.
// Lengths are measured in CP932 bytes, so a 17-byte data_id exceeds its 15-byte limit.
std::vector<FaultCase> FaultCases() {
  const std::string ds = kOneDataSet;
  return {
      {"DataIdOver15", R"(INSERT INTO data_sets (cursor_order, data_id, data_no, period_start,
           period_end) VALUES (2, 'ABCDEFGHIJKLMNOPQ', 1, 20240101, 20241231);)",
       "data set 2: data_id is 17 bytes, at most 15"},
      {"IdTextOver34",
       "INSERT INTO data_sets (cursor_order, data_id, id_text, data_no, period_start, "
       "period_end) VALUES (1, 'D1', '" +
           std::string(35, 'x') + "', 1, 20240101, 20241231);",
       "data set 1: id_text is 35 bytes, at most 34"},
      // 130 kana: 390 bytes of UTF-8, 260 of CP932.
      {"CompanyNameOver259",
       "INSERT INTO data_sets (cursor_order, data_id, data_no, company_name, period_start, "
       "period_end) VALUES (3, 'D1', 1, '" +
           Rep(u8"あ", 130) + "', 20240101, 20241231);",
       "data set 3: company_name is 260 bytes, at most 259"},
      {"NoCp932Form",
       "INSERT INTO data_sets (cursor_order, data_id, data_no, company_name, period_start, "
       "period_end) VALUES (1, 'D1', 1, '" +
           U8(u8"株式会社😀") + "', 20240101, 20241231);",
       "data set 1: company_name has a character without a CP932 form (text \"" +
           U8(u8"株式会社😀") + "\")"},
      {"IntroMonthOutside16Bits",
       "INSERT INTO data_sets (cursor_order, data_id, data_no, period_start, period_end, "
       "intro_month_index) VALUES (1, 'D1', 1, 20240101, 20241231, 40000);",
       "data set 1: intro_month_index is 40000, outside -32768 to 32767"},
      {"PeriodNotAnInteger",
       "INSERT INTO data_sets (cursor_order, data_id, data_no, period_start, period_end) "
       "VALUES (1, 'D1', 1, '2024-01-01', 20241231);",
       "data set 1: period_start is not an integer (\"2024-01-01\")"},
      {"AccountOfUnknownDataSet",
       ds + "INSERT INTO accounts (data_id, seq, account_key) VALUES ('D9', 1, 1);",
       "account 1 of data set 'D9': no data set has this data_id"},
      {"SavedOfUnknownDataSet",
       ds + "INSERT INTO saved_statements (data_id, kind, content) VALUES ('D9', 0, 'x');",
       "saved statement kind 0 of data set 'D9': no data set has this data_id"},
      {"UnknownSetting", "INSERT INTO engine_settings VALUES ('initiate_reslut', 1);",
       "setting 'initiate_reslut': unknown setting"},
      {"ResultNotAnInteger", "INSERT INTO engine_settings VALUES ('expsyslink_result', 'no');",
       "setting 'expsyslink_result': value is not an integer (\"no\")"},
      {"CurrentUserOver64",
       "INSERT INTO engine_settings VALUES ('current_user', '" + std::string(65, 'u') + "');",
       "setting 'current_user': value is 65 bytes, at most 64"},
      {"AmountsOfUnknownDataSet", ds + "INSERT INTO account_amounts VALUES ('D9', 3, 1, 0, 1, 1);",
       "amounts of account 3 of data set 'D9': no such account"},
      // A saved text that cannot be read would pass for a missing one.
      {"SavedTextWithoutCp932Form",
       ds + "INSERT INTO saved_statements (data_id, kind, content) VALUES ('D1', 1000, '" +
           U8(u8"注記😀") + "');",
       "saved statement kind 1000 of data set 'D1': content has a character without a CP932 "
       "form (text \"" +
           U8(u8"注記😀") + "\")"},
      // Texts longer than the slices they are checked in.
      {"LongSavedTextWithoutCp932Form",
       ds + "INSERT INTO saved_statements (data_id, kind, content) VALUES ('D1', 1000, '" +
           Rep(u8"注", 100000) + U8(u8"😀") + "');",
       "saved statement kind 1000 of data set 'D1': content has a character without a CP932 "
       "form (text \"" +
           Rep(u8"注", 100000) + U8(u8"😀") + "\")"},
      {"LongSavedBlobWithZeroByte",
       ds + "INSERT INTO saved_statements (data_id, kind, content) VALUES ('D1', 0, "
            "zeroblob(300000));",
       "saved statement kind 0 of data set 'D1': content contains a zero byte"},
  };
}

// Faults in the rows of the data set a run reads, met by MoveNext: the read
// fails, its record is untouched, and every later read fails too.
std::vector<FaultCase> ReadFaultCases() {
  // Faults in the rows of accounts and amounts, which only a read of D1's accounts meets. Every
  // case inserts D1 and at least one account row.
  const std::string ds = kOneDataSet;
  // The slot and amount_set cases recreate account_amounts without its constraints, because the
  // schema's CHECK would refuse their rows, as BadSqlIsRefusedByUseInMemoryDatabase shows.
  return {
      {"AccountNameOver56",
       ds + "INSERT INTO accounts (data_id, seq, account_key, name) VALUES ('D1', 4, 1, '" +
           Rep(u8"金", 28) + "x');",
       "account 4 of data set 'D1': name is 57 bytes, at most 56"},
      {"AccountName2Over32",
       ds + "INSERT INTO accounts (data_id, seq, account_key, name2) VALUES ('D1', 4, 1, '" +
           std::string(33, 'n') + "');",
       "account 4 of data set 'D1': name2 is 33 bytes, at most 32"},
      {"SlotOutside0To14", ds + R"(DROP TABLE account_amounts;
           CREATE TABLE account_amounts (data_id, seq, amount_set, slot, debit, credit);
           INSERT INTO accounts (data_id, seq, account_key) VALUES ('D1', 1, 1);
           INSERT INTO account_amounts VALUES ('D1', 1, 1, 15, 0, 0);)",
       "amounts of account 1 of data set 'D1': slot is 15, outside 0 to 14"},
      {"AmountSetOutside1To2", ds + R"(DROP TABLE account_amounts;
           CREATE TABLE account_amounts (data_id, seq, amount_set, slot, debit, credit);
           INSERT INTO accounts (data_id, seq, account_key) VALUES ('D1', 1, 1);
           INSERT INTO account_amounts VALUES ('D1', 1, 3, 0, 0, 0);)",
       "amounts of account 1 of data set 'D1': amount_set is 3, outside 1 to 2"},
      {"ZeroByteInText",
       ds + "INSERT INTO accounts (data_id, seq, account_key, name) "
            "VALUES ('D1', 2, 1, X'410042');",
       "account 2 of data set 'D1': name contains a zero byte"},
      {"KindOutside8Bits",
       ds + "INSERT INTO accounts (data_id, seq, account_key, kind) VALUES ('D1', 2, 1, 256);",
       "account 2 of data set 'D1': kind is 256, outside 0 to 255"},
      {"CategoryOutside32Bits",
       ds + "INSERT INTO accounts (data_id, seq, account_key, category) "
            "VALUES ('D1', 2, 1, 0x100000000);",
       "account 2 of data set 'D1': category is 4294967296, outside -2147483648 to 4294967295"},
      {"AmountOfUnknownAccount", ds + "INSERT INTO account_amounts VALUES ('D1', 7, 1, 0, 1, 1);",
       "amounts of account 7 of data set 'D1': no such account"},
      {"SameDataIdTextAndBlob",
       ds + "INSERT INTO accounts (data_id, seq, account_key) VALUES ('D1', 1, 1), "
            "(X'4431', 1, 2);",
       "account 1 of data set 'D1': is given twice"},

  };
}

class InitiateFaultTest : public EngineTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(InitiateFaultTest, FailsWithAMessageNamingDatabaseAndFault) {
  const FaultCase& c = GetParam();
  // The fault is printed to stderr with a "stmtlink: " prefix and a line feed, so stderr is
  // captured around the connect.
  testing::internal::CaptureStderr();
  int result = Connect(c.sql);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(0, result);
  std::string want = "engine database (in memory): " + c.message;
  // LastInitiateError keeps the same message without that prefix.
  EXPECT_EQ(want, engine::LastInitiateError());
  EXPECT_EQ("stmtlink: " + want + "\n", err);
  // Nothing of the faulty database is visible.
  EXPECT_STREQ(
      "",
      rec::Text(
          static_cast<ClSetData*>(ClDataMgr::Inst()->GetSetObject(5, 1))->GetSelectedInfo()->raw,
          0));
}

// The case name becomes the test name, through the lambda.
INSTANTIATE_TEST_SUITE_P(Limits, InitiateFaultTest, ::testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return std::string(info.param.name); });

class ReadFaultTest : public EngineTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ReadFaultTest, MoveNextFailsWithAMessageNamingDatabaseAndFault) {
  const FaultCase& c = GetParam();
  // These faults do not stop Initiate. Only the read meets them.
  ASSERT_EQ(0, Connect(c.sql)) << engine::LastInitiateError();
  ClRuleKamoku rule;
  rule.SetCurDataID("D1");
  StFINDINFO window{};
  // The window is all zero here.
  ASSERT_EQ(0, rule.MoveReady(1, 0, 0, &window, nullptr, 0));
  testing::internal::CaptureStderr();
  StKAMOKUSUMINFO rec;
  int r = 0;
  // Reads until a read returns non-zero, at most 10 times. No case has more than two account rows,
  // so the fault is reached.
  for (int i = 0; i < 10 && r == 0; ++i) {
    // Each read gets a fresh 0x55 fill, so bytes written by the failing read would show.
    std::memset(rec.raw, 0x55, sizeof rec.raw);
    r = rule.MoveNext(&rec);
  }
  EXPECT_EQ(-1, r);
  // After a fault every later read fails too.
  EXPECT_EQ(-1, rule.MoveNext(&rec));
  EXPECT_EQ("stmtlink: engine database (in memory): " + c.message + "\n",
            testing::internal::GetCapturedStderr());
  // The failing read left the whole record untouched.
  for (unsigned char b : rec.raw) ASSERT_EQ(0x55, b);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadFaultTest, ::testing::ValuesIn(ReadFaultCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A run reads one data set and one amount set: rows it never reads cannot
// reach a document and are not looked at.
TEST_F(EngineTest, RowsARunDoesNotReadAreNotChecked) {
  // D2's kind 999 and amount set 2's 'x' would both be faults if read. Initiate still succeeds,
  // because a run reads only its own data set and amount set.
  ASSERT_EQ(0, Connect(std::string(kOneDataSet) + R"(
    INSERT INTO data_sets (cursor_order, data_id, data_no, period_start, period_end)
      VALUES (2, 'D2', 2, 20240101, 20241231);
    INSERT INTO accounts (data_id, seq, account_key) VALUES ('D1', 1, 11);
    INSERT INTO accounts (data_id, seq, account_key, kind) VALUES ('D2', 1, 21, 999);
    INSERT INTO account_amounts VALUES ('D1', 1, 1, 0, 5, 0), ('D1', 1, 2, 0, 'x', 0);
  )")) << engine::LastInitiateError();
  ClRuleKamoku rule;
  rule.SetCurDataID("D1");
  rule.MoveReady(1, 0, 0, nullptr, nullptr, 0);
  StKAMOKUSUMINFO rec{};
  ASSERT_EQ(0, rule.MoveNext(&rec));
  EXPECT_EQ(11, rec::I32(rec.raw, StKAMOKUSUMINFO::kKey));
  EXPECT_EQ(5, rec::I64(rec.raw, StKAMOKUSUMINFO::kDebit1));
  // 5000 is the result after the last record.
  EXPECT_EQ(5000, rule.MoveNext(&rec));
  rule.SetCurDataID("D2");
  rule.MoveReady(1, 0, 0, nullptr, nullptr, 0);
  testing::internal::CaptureStderr();
  // Reading D2's accounts meets the fault that Initiate let pass.
  EXPECT_EQ(-1, rule.MoveNext(&rec));
  EXPECT_EQ(
      "stmtlink: engine database (in memory): account 1 of data set 'D2': kind is 999, outside 0 "
      "to 255\n",
      testing::internal::GetCapturedStderr());
}

TEST_F(EngineTest, TextsAtTheirLimitsAreAccepted) {
  // Every text is exactly at its limit: data_id 15, id_text 34, and company_name 129 kanji at 2
  // bytes each plus 1, which is 259. The account name is 28 kanji, 56 bytes, name2 is 32 and
  // current_user 64.
  std::string sql =
      "INSERT INTO data_sets (cursor_order, data_id, id_text, data_no, company_name, "
      "period_start, period_end) VALUES (1, '" +
      std::string(15, 'd') + "', '" + std::string(34, 'i') + "', 1, '" + Rep(u8"社", 129) +
      "x', 20240101, 20241231);" +
      "INSERT INTO accounts (data_id, seq, account_key, name, name2) VALUES ('" +
      std::string(15, 'd') + "', 1, 1, '" + Rep(u8"金", 28) + "', '" + std::string(32, 'n') +
      "');" + "INSERT INTO engine_settings VALUES ('current_user', '" + std::string(64, 'u') +
      "');";
  EXPECT_EQ(0, Connect(sql)) << engine::LastInitiateError();
}

// Builds real database files in a per-process temporary folder with sqlite3 directly. The engine
// opens them through SetDatabasePath.
class FileDatabaseTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir_ = fs::temp_directory_path() / ("engine_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    EngineTest::TearDown();
    fs::remove_all(dir_);
  }
  std::string Make(const std::string& name, const std::string& sql) {
    std::string path = (dir_ / name).string();
    sqlite3* db = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT.
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
    sqlite3_close(db);
    return path;
  }
  // Counts the tables in a file, to show the engine added none.
  static int TableCount(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", -1, &st,
                       nullptr);
    sqlite3_step(st);
    int n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
  }
  fs::path dir_;
};

TEST_F(FileDatabaseTest, SchemaDatabaseIsOpenedAndRead) {
  // A schema database whose initiate_result setting makes Initiate return 4, with no error
  // recorded.
  std::string path = Make("full.db", std::string(engine::SchemaSql()) + kOneDataSet +
                                         "INSERT INTO engine_settings VALUES "
                                         "('initiate_result', 4);");
  engine::SetDatabasePath(path);
  EXPECT_EQ(4, ClLdgConnect::Inst()->Initiate());
  EXPECT_EQ("", engine::LastInitiateError());
}

TEST_F(FileDatabaseTest, MissingTablesCountAsEmptyAndTheFileIsNotWritten) {
  // Only data_sets exists, and every other table reads as empty.
  std::string path = Make("partial.db",
                          "CREATE TABLE data_sets (cursor_order INTEGER PRIMARY KEY, data_id, "
                          "id_text, data_no, company_name, period_start, period_end, "
                          "mfg_cost_flag, extra_period_flag, intro_month_index, companies_act, "
                          "tax_flag, tax_result);" +
                              std::string(kOneDataSet));
  engine::SetDatabasePath(path);
  EXPECT_EQ(0, ClLdgConnect::Inst()->Initiate()) << engine::LastInitiateError();
  ClRuleKamoku rule;
  rule.SetCurDataID("D1");
  unsigned long count = 99;
  // With no accounts table the count is 0 and the call still succeeds.
  EXPECT_EQ(0, rule.GetSumCount(&count));
  EXPECT_EQ(0u, count);
  ClLdgConnect::Inst()->Release();
  // After Release the file still holds only its one table: the engine created nothing in it.
  EXPECT_EQ(1, TableCount(path));
}

TEST_F(FileDatabaseTest, EmptyFileIsNotAnEngineDatabase) {
  std::string path = (dir_ / "empty.db").string();
  std::ofstream{path};
  engine::SetDatabasePath(path);
  testing::internal::CaptureStderr();
  EXPECT_NE(0, ClLdgConnect::Inst()->Initiate());
  // An empty file is refused because data_sets is missing.
  EXPECT_EQ("stmtlink: engine database " + path + ": not an engine database: no table data_sets\n",
            testing::internal::GetCapturedStderr());
  // The file is still zero bytes, so the engine wrote nothing to it.
  EXPECT_EQ(0u, fs::file_size(path));  // nothing created in it
}

TEST_F(FileDatabaseTest, MissingOrForeignFileFails) {
  std::string missing = (dir_ / "none.db").string();
  engine::SetDatabasePath(missing);
  testing::internal::CaptureStderr();
  EXPECT_NE(0, ClLdgConnect::Inst()->Initiate());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(0u, err.find("stmtlink: engine database " + missing + ": cannot open")) << err;
  // A missing path fails and is not created.
  EXPECT_FALSE(fs::exists(missing));  // read-only: never created

  std::string foreign = (dir_ / "text.db").string();
  // A file of plain text is refused too, and only the message prefix is checked.
  std::ofstream(foreign) << "this is not a database, only some text that fills a page.\n";
  engine::SetDatabasePath(foreign);
  testing::internal::CaptureStderr();
  EXPECT_NE(0, ClLdgConnect::Inst()->Initiate());
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(0u, err.find("stmtlink: engine database " + foreign + ": ")) << err;
}

// The selected data set's accounts are read ahead on a connection of their
// own from Initiate on; a reader gets from them what it reads for itself.
const char kSelectD1[] = R"(
  INSERT INTO users (user_id, selected_first, selected_second) VALUES ('u1', 1, 1);
  INSERT INTO engine_settings VALUES ('current_user', 'u1');
)";

// ahead records whether the reader was served by the read-ahead. ends holds Next's result after
// the last record and one more call after it.
struct Reading {
  bool ahead = false;
  std::vector<std::string> records;  // each record's bytes
  std::vector<int> ends;             // the result after the last record, twice
  std::string stderrText;
};

Reading ReadAll(const std::string& dataId, int amountSet) {
  Reading out;
  testing::internal::CaptureStderr();
  {
    engine::detail::AccountReader reader(dataId, amountSet);
    out.ahead = reader.ReadsAhead();
    StKAMOKUSUMINFO rec;
    int rc;
    while ((rc = reader.Next(&rec)) == 0)
      out.records.emplace_back(reinterpret_cast<const char*>(rec.raw), sizeof rec.raw);
    out.ends = {rc, reader.Next(&rec)};
  }
  out.stderrText = testing::internal::GetCapturedStderr();
  return out;
}

// n accounts of D1 (more than one batch of the read-ahead), names in kanji,
// amounts in both sets.
std::string Accounts(int n) {
  // A recursive query makes accounts 1 to n of D1 with key 1000 + seq, so the 10th account has key
  // 1010. Set 1 puts amounts in slot seq % 15, and set 2 puts negated amounts in slot 14, so the
  // two sets differ.
  return "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
         std::to_string(n) +
         ") INSERT INTO accounts (data_id, seq, account_key, name, kind, category) "
         "SELECT 'D1', i, 1000 + i, '" +
         U8(u8"売掛金") +
         "' || i, i % 7, i * 3 FROM k;"
         "INSERT INTO account_amounts SELECT data_id, seq, 1, seq % 15, seq * 100, seq FROM "
         "accounts;"
         "INSERT INTO account_amounts SELECT data_id, seq, 2, 14, -seq, 7 FROM accounts;";
}

TEST_F(FileDatabaseTest, ReadAheadDeliversWhatTheReaderReadsItself) {
  std::string path =
      Make("ahead.db", std::string(engine::SchemaSql()) + kOneDataSet + kSelectD1 + Accounts(600));
  engine::SetDatabasePath(path);
  ASSERT_EQ(0, ClLdgConnect::Inst()->Initiate()) << engine::LastInitiateError();
  // Another amount set is not what was read ahead: read directly, and the
  // read-ahead waits for its own reader.
  Reading other = ReadAll("D1", 2);
  // Amount set 2 was not read ahead, so it is read directly and the read-ahead stays for a set-1
  // reader.
  EXPECT_FALSE(other.ahead);
  Reading ahead = ReadAll("D1", 1);
  // The first set-1 reader takes the read-ahead.
  EXPECT_TRUE(ahead.ahead);
  Reading direct = ReadAll("D1", 1);
  // The read-ahead serves one reader only, so the next is read directly.
  EXPECT_FALSE(direct.ahead);
  ASSERT_EQ(600u, ahead.records.size());
  // The same bytes arrive either way.
  EXPECT_TRUE(ahead.records == direct.records);
  EXPECT_EQ((std::vector<int>{5000, 5000}), ahead.ends);
  EXPECT_EQ(direct.ends, ahead.ends);
  EXPECT_EQ("", ahead.stderrText);
  EXPECT_EQ(600u, other.records.size());
  // The same records as the read-ahead gives, but from amount set 2, with different bytes.
  EXPECT_FALSE(other.records == ahead.records);
}

// The read-ahead may start before Initiate, on the database named then; a
// run of another database never takes its records.
TEST_F(FileDatabaseTest, ReadAheadStartedBeforeInitiateServesOnlyItsDatabase) {
  // Two databases with 300 and 7 accounts tell apart which one the read-ahead read.
  std::string first =
      Make("first.db", std::string(engine::SchemaSql()) + kOneDataSet + kSelectD1 + Accounts(300));
  std::string second =
      Make("second.db", std::string(engine::SchemaSql()) + kOneDataSet + kSelectD1 + Accounts(7));
  engine::SetDatabasePath(first);
  // Starting the read-ahead before Initiate, on the path set now, is allowed.
  engine::ReadSelectedAccountsAhead();
  ASSERT_EQ(0, ClLdgConnect::Inst()->Initiate()) << engine::LastInitiateError();
  Reading early = ReadAll("D1", 1);
  EXPECT_TRUE(early.ahead);
  EXPECT_EQ(300u, early.records.size());

  // This read-ahead runs on the first database, and the path then changes. The 7 records read next
  // show that Initiate read the second database ahead and did not take the first's.
  engine::ReadSelectedAccountsAhead();
  engine::SetDatabasePath(second);
  ASSERT_EQ(0, ClLdgConnect::Inst()->Initiate()) << engine::LastInitiateError();
  Reading other = ReadAll("D1", 1);
  EXPECT_TRUE(other.ahead);  // read ahead from the second database by Initiate
  EXPECT_EQ(7u, other.records.size());
}

// A saved text that changed under the run is told as Initiate would tell
// it, however long: the read in slices gives way to the whole read.
TEST_F(FileDatabaseTest, SavedTextDamagedUnderTheRunIsTold) {
  // 100000 kanji, far longer than the slices a check reads.
  const std::string text = Rep(u8"注", 100000);
  const std::string emoji = U8(u8"😀");  // no CP932 form
  std::string path = Make("saved.db", std::string(engine::SchemaSql()) + kOneDataSet +
                                          "INSERT INTO saved_statements (data_id, kind, content) "
                                          "VALUES ('D1', 1000, '" +
                                          text + "');");
  engine::SetDatabasePath(path);
  ASSERT_EQ(0, ClLdgConnect::Inst()->Initiate()) << engine::LastInitiateError();
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
  // After Initiate has checked the text, another connection appends a character with no CP932
  // form.
  ASSERT_EQ(
      SQLITE_OK,
      sqlite3_exec(db, ("UPDATE saved_statements SET content = content || '" + emoji + "'").c_str(),
                   nullptr, nullptr, nullptr));
  sqlite3_close(db);
  ClSaveKessansho save;
  save.SetCurDataID("D1");
  char* buffer = nullptr;
  long length = -1;
  testing::internal::CaptureStderr();
  // The read fails with -1, leaves the buffer null, and prints the same message with the whole
  // changed text as Initiate would.
  EXPECT_EQ(-1, save.GetDataType02(1000, &buffer, &length));
  EXPECT_EQ("stmtlink: engine database " + path +
                ": saved statement kind 1000 of data set 'D1': content has a character without "
                "a CP932 form (text \"" +
                text + emoji + "\")\n",
            testing::internal::GetCapturedStderr());
  EXPECT_EQ(nullptr, buffer);
}

// Initiate reads the selected data set's texts in checking them; the run
// gets each as the database holds it when asked: what Initiate read while
// the database is unchanged, else the changed text, read again.
TEST_F(FileDatabaseTest, SelectedSavedTextIsReadAsTheDatabaseHoldsIt) {
  // Each case reads the saved text twice after Initiate, with or without a change in between.
  struct Case {
    const char* name;
    std::string update;    // run by another connection after Initiate; empty for none
    std::string expected;  // CP932 bytes of every read
  };
  const std::string text = Rep(u8"注", 100000);
  // The CP932 form of the 100000 characters, 2 bytes each, 200000 bytes in all.
  const std::string cp932 = [] {
    std::string s;
    for (int i = 0; i < 100000; ++i) s += "\x92\x8D";
    return s;
  }();
  const Case cases[] = {
      {"unchanged", "", cp932},
      {"changed", "UPDATE saved_statements SET content = content || '" + U8(u8"記") + "'",
       cp932 + "\x8B\x4C"},
      {"changed to a blob", "UPDATE saved_statements SET content = X'8B4C'", "\x8B\x4C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        Make(std::string(c.name) + ".db",
             std::string(engine::SchemaSql()) + kOneDataSet + kSelectD1 +
                 "INSERT INTO saved_statements (data_id, kind, content) VALUES ('D1', 1000, '" +
                 text + "');");
    engine::SetDatabasePath(path);
    ASSERT_EQ(0, ClLdgConnect::Inst()->Initiate()) << engine::LastInitiateError();
    if (!c.update.empty()) {
      sqlite3* db = nullptr;
      ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
      // The read-ahead's worker may be reading the accounts just then.
      sqlite3_busy_timeout(db, 10000);
      ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, c.update.c_str(), nullptr, nullptr, nullptr));
      sqlite3_close(db);
    }
    // Two reads in a row must agree, so a read that consumes Initiate's copy still leaves the
    // second one correct.
    for (int read = 0; read < 2; ++read) {
      ClSaveKessansho save;
      save.SetCurDataID("D1");
      char* buffer = nullptr;
      long length = -1;
      ASSERT_EQ(0, save.GetDataType02(1000, &buffer, &length)) << "read " << read;
      ASSERT_NE(nullptr, buffer);
      // length gives the bytes of the text itself.
      EXPECT_EQ(c.expected, std::string(buffer, static_cast<std::size_t>(length)));
      // strlen equals length, so the buffer is zero-terminated and holds no zero byte inside.
      EXPECT_EQ(c.expected.size(), std::strlen(buffer));
      // Each read's buffer is released before the next.
      CoTaskMemFree(buffer);
    }
    // Reset before the next case, so its Initiate opens that case's own file.
    engine::Reset();
  }
}

// The row faults again, now on a file database where the read-ahead runs on its own connection.
class FileReadFaultTest : public FileDatabaseTest,
                          public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FileReadFaultTest, ReadAheadMeetsTheFaultWhereTheReaderWould) {
  const FaultCase& c = GetParam();
  std::string path = Make("fault.db", std::string(engine::SchemaSql()) + c.sql + kSelectD1);
  engine::SetDatabasePath(path);
  ASSERT_EQ(0, ClLdgConnect::Inst()->Initiate()) << engine::LastInitiateError();
  Reading ahead = ReadAll("D1", 1);
  Reading direct = ReadAll("D1", 1);
  // The read-ahead meets the fault at the same record and gives the same results, -1 twice, as a
  // direct read.
  EXPECT_TRUE(ahead.ahead);
  EXPECT_TRUE(ahead.records == direct.records);
  EXPECT_EQ((std::vector<int>{-1, -1}), ahead.ends);
  EXPECT_EQ(direct.ends, ahead.ends);
  // Told once, when the reader reaches it.
  EXPECT_EQ("stmtlink: engine database " + path + ": " + c.message + "\n", ahead.stderrText);
  EXPECT_EQ(direct.stderrText, ahead.stderrText);
}

INSTANTIATE_TEST_SUITE_P(Rows, FileReadFaultTest, ::testing::ValuesIn(ReadFaultCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// More accounts than the read-ahead holds: its worker waits for the reader,
// and stops when the reader goes, or the connection, or a new one comes.
TEST_F(FileDatabaseTest, ReadAheadStopsWithItsReaderOrConnection) {
  std::string path = Make(
      "large.db", std::string(engine::SchemaSql()) + kOneDataSet + kSelectD1 + Accounts(40000));
  engine::SetDatabasePath(path);
  ASSERT_EQ(0, ClLdgConnect::Inst()->Initiate());
  // A second Initiate replaces the first's read-ahead.
  ASSERT_EQ(0, ClLdgConnect::Inst()->Initiate());  // the first read-ahead is dropped
  {
    engine::detail::AccountReader reader("D1", 1);
    EXPECT_TRUE(reader.ReadsAhead());
    StKAMOKUSUMINFO rec;
    for (int i = 0; i < 10; ++i) ASSERT_EQ(0, reader.Next(&rec));
    // The tenth record is account 10, key 1000 + 10.
    EXPECT_EQ(1010, rec::I32(rec.raw, StKAMOKUSUMINFO::kKey));
    // Release while the reader is still alive: it is no longer current, and its next call returns
    // 5000 (the end) instead of failing.
    ClLdgConnect::Inst()->Release();
    EXPECT_FALSE(reader.Current());
    EXPECT_EQ(5000, reader.Next(&rec));
  }
  ASSERT_EQ(0, ClLdgConnect::Inst()->Initiate());
  // Initiate then Release with no reader: the read-ahead is never taken over.
  ClLdgConnect::Inst()->Release();  // never taken over
  Reading after = ReadAll("D1", 1);
  EXPECT_FALSE(after.ahead);
  // After Release a reader is not served ahead and finds no records.
  EXPECT_TRUE(after.records.empty());
}

TEST_F(EngineTest, BadSqlIsRefusedByUseInMemoryDatabase) {
  std::string error;
  EXPECT_FALSE(engine::UseInMemoryDatabase("INSERT INTO nowhere VALUES (1);", &error));
  // The error text is sqlite's own.
  EXPECT_EQ("no such table: nowhere", error);
  // The schema's own checks apply too.
  EXPECT_FALSE(engine::UseInMemoryDatabase(
      "INSERT INTO account_amounts VALUES ('D1', 1, 1, 15, 0, 0);", &error));
  EXPECT_NE(std::string::npos, error.find("CHECK constraint failed")) << error;
  // Nothing is left to initiate on.
  testing::internal::CaptureStderr();
  // A refused UseInMemoryDatabase leaves no database, so Initiate fails.
  EXPECT_NE(0, ClLdgConnect::Inst()->Initiate());
  testing::internal::GetCapturedStderr();
}

TEST_F(EngineTest, NoDatabaseSetFails) {
  testing::internal::CaptureStderr();
  EXPECT_NE(0, ClLdgConnect::Inst()->Initiate());
  // No path and no in-memory database give this message.
  EXPECT_EQ("stmtlink: engine database: no database path is set\n",
            testing::internal::GetCapturedStderr());
}

TEST_F(EngineTest, ResultsComeFromTheSettings) {
  // The initiate_result and expsyslink_result settings decide what Initiate and ExpSysLink return.
  ASSERT_EQ(3, Connect("INSERT INTO engine_settings VALUES ('initiate_result', 3), "
                       "('expsyslink_result', 1);"));
  EXPECT_EQ(1, ClLdgConnect::Inst()->ExpSysLink());
}

TEST_F(EngineTest, DefaultsWithoutSettings) {
  // An empty database: every result and text comes back as its default.
  ASSERT_EQ(0, Connect(""));
  EXPECT_EQ(0, ClLdgConnect::Inst()->ExpSysLink());
  char user[65];
  // The 65-byte buffer starts full of 'x', so only a terminated empty string passes.
  std::memset(user, 'x', sizeof user);
  EXPECT_EQ(0, ClDataMgr::Inst()->GetSysUserObject()->GetCurUserID(user));
  EXPECT_STREQ("", user);
  EXPECT_EQ("", ClFileMgr::Inst()->GetAppFolderPath(0));
  ClRuleKamoku rule;
  rule.SetCurDataID("D1");
  EXPECT_EQ(0, rule.SetMovePos(0));
  StKAMOKUSUMINFO rec{};
  // With no accounts the first read already returns 5000.
  EXPECT_EQ(5000, rule.MoveNext(&rec));
}

TEST_F(EngineTest, JournalRecordsTheConnectionCalls) {
  JournalSpy journal;
  AttachedHost host(nullptr, &journal, nullptr);
  ASSERT_EQ(0, Connect("INSERT INTO engine_settings VALUES ('expsyslink_result', 2);"));
  auto* c = ClLdgConnect::Inst();
  EXPECT_EQ(2, c->ExpSysLink());
  c->LogOut();
  c->Terminate();
  c->Release();
  // One JSON line per connection call, in call order, with its result.
  EXPECT_EQ((std::vector<std::string>{
                R"({"ev":"engine","call":"Initiate","result":0})",
                R"({"ev":"engine","call":"ExpSysLink","result":2})",
                R"({"ev":"engine","call":"LogOut","result":0})",
                R"({"ev":"engine","call":"Terminate","result":0})",
                R"({"ev":"engine","call":"Release","result":0})",
            }),
            journal.lines);
}

TEST_F(EngineTest, ClosingIsSafeAfterAFailedOrMissingInitiate) {
  JournalSpy journal;
  AttachedHost host(nullptr, &journal, nullptr);
  auto* c = ClLdgConnect::Inst();
  // The closing calls return 0 even without Initiate, and each is journaled.
  EXPECT_EQ(0, c->LogOut());
  EXPECT_EQ(0, c->Terminate());
  EXPECT_EQ(0, c->Release());
  testing::internal::CaptureStderr();
  // An unknown setting makes Initiate fail with -1, and ExpSysLink then fails too.
  EXPECT_EQ(-1, Connect("INSERT INTO engine_settings VALUES ('bogus', 1);"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(-1, c->ExpSysLink());
  EXPECT_EQ(0, c->LogOut());
  EXPECT_EQ(0, c->Terminate());
  EXPECT_EQ(0, c->Release());
  // Eight lines: three closes, Initiate, ExpSysLink, then three closes again. Indexes 3 and 4 are
  // the middle pair.
  ASSERT_EQ(8u, journal.lines.size());
  EXPECT_EQ(R"({"ev":"engine","call":"Initiate","result":-1})", journal.lines[3]);
  EXPECT_EQ(R"({"ev":"engine","call":"ExpSysLink","result":-1})", journal.lines[4]);
}

TEST_F(EngineTest, ReleaseForgetsTheDataAndResetClearsTheConnection) {
  ASSERT_EQ(0, Connect(std::string(kOneDataSet) +
                       "INSERT INTO engine_settings VALUES ('current_user', 'u');"));
  auto* c = ClLdgConnect::Inst();
  c->m_caption = "x";
  c->m_owner = 5;
  c->SetAppType(3);
  // Release forgets the loaded data, such as the current user.
  c->Release();
  char user[65] = "?";
  ClDataMgr::Inst()->GetSysUserObject()->GetCurUserID(user);
  EXPECT_STREQ("", user);
  // The in-memory database stays until Reset: a second Initiate reads it again.
  EXPECT_EQ(0, c->Initiate());
  ClDataMgr::Inst()->GetSysUserObject()->GetCurUserID(user);
  EXPECT_STREQ("u", user);
  // Reset clears the caption, owner, app type and the database, so Initiate then fails.
  engine::Reset();
  EXPECT_EQ("", c->m_caption);
  EXPECT_EQ(0, c->m_owner);
  EXPECT_EQ(0, c->AppType());
  testing::internal::CaptureStderr();
  EXPECT_NE(0, c->Initiate());
  testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace enginetest
