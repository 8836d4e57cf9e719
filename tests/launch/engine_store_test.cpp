/*
 * Tests EngineStore against a SQLite file made with the engine's own schema. The fixture creates
 * and keeps open its own connection, tests seed rows with raw SQL, then open an EngineStore on the
 * same file. The users table is read back as text before and after Select and Restore.
 */
#include "launch/engine_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "engine/engine_db.h"
#include "tests/host/temp_dir.h"

namespace launch {
namespace {

using platform_test::U8;

class EngineStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db_), SQLITE_OK);
    Exec(engine::SchemaSql());
  }
  void TearDown() override { sqlite3_close(db_); }
  void Exec(const std::string& sql) {
    char* msg = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << msg;
  }
  // quote() shows text IDs in single quotes, so the empty ID reads as '', and rowid order keeps
  // insertion order; each row ends in "| ".
  std::string Users() {
    std::string out;
    sqlite3_exec(
        db_, "SELECT quote(user_id), selected_first, selected_second FROM users ORDER BY rowid",
        [](void* o, int n, char** v, char**) {
          for (int i = 0; i < n; ++i) *static_cast<std::string*>(o) += std::string(v[i]) + " ";
          *static_cast<std::string*>(o) += "| ";
          return 0;
        },
        &out, nullptr);
    return out;
  }
  platform_test::TempDir dir_;
  // dir_ is declared first, so it exists before this path is built from it.
  std::string path_ = dir_ / "engine.db";
  sqlite3* db_ = nullptr;
};

TEST_F(EngineStoreTest, FindsTheUserByItsCp932BytesAndPutsTheSelectionBack) {
  // The current user as a CP932 BLOB, the users row as UTF-8 text: the same
  // user to the engine. "ユーザ" is 83 86 81 5B 83 55 in CP932.
  Exec(
      "INSERT INTO engine_settings VALUES ('current_user', x'838681"
      "5B8355');");
  Exec(U8(u8"INSERT INTO users VALUES ('other', 0, 9), ('ユーザ', 4, 1);"));
  // Rows go in with cursor_order 2 before 1, yet DataSets returns A first, so the test fixes that
  // order.
  Exec(
      U8(u8"INSERT INTO data_sets (cursor_order, data_id, data_no, company_name, period_start, "
         u8"period_end) VALUES (2, 'B', 2, x'8A94', 20240101, 20241231), "
         u8"(1, 'A', 1, '株式会社', 20230401, 20240331);"));
  std::string error;
  auto store = EngineStore::Open(path_, &error);
  ASSERT_TRUE(store) << error;
  auto sets = store->DataSets(&error);
  ASSERT_TRUE(sets) << error;
  ASSERT_EQ(sets->size(), 2u);
  EXPECT_EQ((*sets)[0].dataId, "A");
  EXPECT_EQ((*sets)[0].companyName, U8(u8"株式会社"));
  EXPECT_EQ((*sets)[1].companyName, U8(u8"株"));  // the BLOB 8A 94 is "株" in CP932
  EXPECT_EQ((*sets)[1].periodStart, 20240101);

  auto found = store->CurrentSelection(&error);
  ASSERT_TRUE(found) << error;
  EXPECT_TRUE(found->hadRow);
  const std::string before = Users();
  // Select changes only selected_second of the matching row, from 1 to 2, leaving selected_first 4
  // and the 'other' row as they were.
  ASSERT_TRUE(store->Select(*found, 2, &error)) << error;
  EXPECT_EQ(Users(), U8(u8"'other' 0 9 | 'ユーザ' 4 2 | "));
  ASSERT_TRUE(store->Restore(*found, &error)) << error;
  EXPECT_EQ(Users(), before);
}

TEST_F(EngineStoreTest, AUserWithoutARowGetsOneForTheRunOnly) {
  // No current_user setting: the engine's user is the empty ID.
  std::string error;
  auto store = EngineStore::Open(path_, &error);
  ASSERT_TRUE(store) << error;
  auto found = store->CurrentSelection(&error);
  ASSERT_TRUE(found) << error;
  EXPECT_FALSE(found->hadRow);
  // Two Selects leave one added row holding the last value, 5, with selected_first 0; Restore
  // removes it again.
  ASSERT_TRUE(store->Select(*found, 3, &error)) << error;
  ASSERT_TRUE(store->Select(*found, 5, &error)) << error;
  EXPECT_EQ(Users(), "'' 0 5 | ");
  ASSERT_TRUE(store->Restore(*found, &error)) << error;
  EXPECT_EQ(Users(), "");
}

TEST(EngineStoreOpen, ADatabaseThatIsNotThereIsNotMade) {
  platform_test::TempDir dir;
  std::string error;
  // Open fails with a reason and must not create the file.
  EXPECT_FALSE(EngineStore::Open(dir / "missing.db", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.db"));
}

}  // namespace
}  // namespace launch
