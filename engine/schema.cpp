/*
 * Holds the engine's table definitions as SQL text, one entry per table, and serves them two ways.
 * SchemaSql joins every entry into one script that creates the whole schema in a new file.
 * SupplyMissingTables instead probes an opened connection table by table: it accepts any table the
 * file already has without checking its columns, and refuses the file when data_sets is absent.
 */
#include "engine/schema.h"

#include <cstring>

#include "engine/engine_db.h"
#include "engine/sqlite/statement.h"

namespace engine {

namespace {

// The engine's tables, one statement each. A database file made from the same
// schema is accepted as it stands; a table it lacks is created empty in the
// connection's temporary schema, so the file itself is never written. Only
// data_sets must be there: without it the file is no engine database.
struct TableSql {
  // Must equal the table name inside sql, since SupplyMissingTables looks the table up in
  // sqlite_master by this string.
  const char* name;
  // Must contain the phrase CREATE TABLE IF NOT EXISTS, and its first occurrence must be the
  // statement itself, not a comment line. SupplyMissingTables rewrites only that first occurrence,
  // and std::string::replace throws std::out_of_range when find returns npos.
  const char* sql;
};

// Array order sets both the order of SchemaSql's script and the order of SupplyMissingTables'
// checks. Tables listed before data_sets are therefore examined, and may be created in the
// temporary schema, before a missing data_sets is reported.
constexpr TableSql kTables[] = {
    {"engine_settings", R"sql(
-- The engine's own behaviour. Missing names take the default given here.
--   initiate_result    integer, default 0: the result of Initiate
--   expsyslink_result  integer, default 0: the result of ExpSysLink
--   current_user       text,    default '': GetCurUserID
--   package_name       text,    default 'Zeimark': replaces ES_APRPACKAGENAME in DispMsg
--   output_folder      text,    default '': GetAppFolderPath(0), a Windows path
--   settings_folder    text,    default: the Windows form of
--                      $XDG_DATA_HOME/ledgora/ (or $HOME/.local/share/ledgora/),
--                      ending in a backslash: GetAppFolderPath(1)
--   sum_count          integer, default: the number of accounts of the data set: GetSumCount's count
--   sumcount_result    integer, default 0: the result of GetSumCount
--   setmovepos_result  integer, default 0: the result of SetMovePos
--   movenext_error_at  integer, default none: the 0-based account index at which
--                      MoveNext returns movenext_error_code instead of the account
--   movenext_error_code integer, default 7
-- MoveNext returns 5000 once the data set's accounts are used up.
CREATE TABLE IF NOT EXISTS engine_settings (
    name  TEXT PRIMARY KEY,
    value
);
)sql"},
    {"users", R"sql(
-- GetSelectedNo(user_id) gives (selected_first, selected_second); a user
-- without a row gives (0, 0).
CREATE TABLE IF NOT EXISTS users (
    user_id         TEXT PRIMARY KEY,
    selected_first  INTEGER NOT NULL DEFAULT 0,
    selected_second INTEGER NOT NULL DEFAULT 0
);
)sql"},
    {"data_sets", R"sql(
-- One StDATAINFO record per row, delivered by WalkDat in cursor_order.
-- The selected data set (GetSelectedInfo) is the first row, in cursor_order,
-- whose data_no equals the current user's selected_second; none gives an
-- all-zero record.
CREATE TABLE IF NOT EXISTS data_sets (
    cursor_order      INTEGER PRIMARY KEY,
    data_id           NOT NULL,            -- offset 0, at most 15 bytes
    id_text,                               -- MakeIDStr result, at most 34 bytes; NULL: data_id
    data_no           INTEGER NOT NULL,    -- offset 16, 32-bit
    company_name      NOT NULL DEFAULT '', -- offset 24, at most 259 bytes
    period_start      INTEGER NOT NULL,    -- offset 284, yyyymmdd
    period_end        INTEGER NOT NULL,    -- offset 288, yyyymmdd
    mfg_cost_flag     INTEGER NOT NULL DEFAULT 0,  -- offset 300, 32-bit
    extra_period_flag INTEGER NOT NULL DEFAULT 0,  -- offset 304, 32-bit
    intro_month_index INTEGER NOT NULL DEFAULT 0,  -- offset 326, 16-bit
    companies_act     INTEGER NOT NULL DEFAULT 1,  -- offset 876, 8-bit
    tax_flag          INTEGER NOT NULL DEFAULT 0,  -- StSHOHIZEIINFO offset 5, 8-bit
    tax_result        INTEGER NOT NULL DEFAULT 0   -- result of ClSetShohizei::Get
);
)sql"},
    {"accounts", R"sql(
-- One StKAMOKUSUMINFO record per row, delivered by MoveNext in seq order.
CREATE TABLE IF NOT EXISTS accounts (
    data_id     NOT NULL,
    seq         INTEGER NOT NULL,
    account_key INTEGER NOT NULL,            -- offset 32, 32-bit
    name        NOT NULL DEFAULT '',         -- offset 38, at most 56 bytes
    name2       NOT NULL DEFAULT '',         -- offset 95, at most 32 bytes
    kind        INTEGER NOT NULL DEFAULT 0,  -- offset 128, 8-bit
    side        INTEGER NOT NULL DEFAULT 1,  -- offset 130, 8-bit: 1 debit side
    category    INTEGER NOT NULL DEFAULT 0,  -- offset 136, 32-bit unsigned
    PRIMARY KEY (data_id, seq)
);
)sql"},
    {"account_amounts", R"sql(
-- Amounts in ten-thousandths of a yen. Missing rows are zero.
CREATE TABLE IF NOT EXISTS account_amounts (
    data_id    NOT NULL,
    seq        INTEGER NOT NULL,
    amount_set INTEGER NOT NULL CHECK (amount_set IN (1, 2)),
    slot       INTEGER NOT NULL CHECK (slot BETWEEN 0 AND 14),
    debit      INTEGER NOT NULL DEFAULT 0,
    credit     INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (data_id, seq, amount_set, slot)
);
)sql"},
    {"saved_statements", R"sql(
-- GetDataType02(kind): content as a zero-terminated CP932 text when result is
-- 0; otherwise result is returned (content, if any, comes with it and is freed
-- by the caller). A missing row returns 1 with no buffer.
CREATE TABLE IF NOT EXISTS saved_statements (
    data_id NOT NULL,
    kind    INTEGER NOT NULL,            -- 0, 100 or 1000
    content,
    result  INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (data_id, kind)
);
)sql"},
};

}  // namespace

namespace detail {

bool SupplyMissingTables(sqlite3* db, std::string* error) {
  for (const auto& t : kTables) {
    // Only main is searched, so a table that an earlier call supplied in temp counts as missing
    // again. The IF NOT EXISTS kept in the rewritten statement then makes that create a no-op
    // rather than an error.
    sqlite::Statement q(db, "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?1");
    if (!q.ok()) return *error = q.Error(), false;
    // SQLITE_STATIC is enough because every name is a string literal that outlives the statement.
    sqlite3_bind_text(q.get(), 1, t.name, -1, SQLITE_STATIC);
    int rc = q.Step();
    if (rc == SQLITE_ROW) continue;
    // Any code other than ROW or DONE is a failure of the probe itself, reported with the
    // connection's message.
    if (rc != SQLITE_DONE) return *error = q.Error(), false;
    if (std::strcmp(t.name, "data_sets") == 0) {
      *error = "not an engine database: no table data_sets";
      return false;
    }
    std::string sql = t.sql;
    const std::string from = "CREATE TABLE IF NOT EXISTS";
    // For example, CREATE TABLE IF NOT EXISTS users ( becomes CREATE TEMP TABLE IF NOT EXISTS
    // users (. The leading -- lines reach SQLite unchanged and are read as comments.
    sql.replace(sql.find(from), from.size(), "CREATE TEMP TABLE IF NOT EXISTS");
    if (!sqlite::Exec(db, sql, error)) return false;
  }
  // Reached only when every table exists in main or in temp.
  return true;
}

}  // namespace detail

const char* SchemaSql() {
  // Built once, on the first call; C++ initializes a function-local static only once even with
  // concurrent callers, and the pointer returned stays valid until the program ends.
  static const std::string all = [] {
    std::string text;
    // Entries are joined back to back; each text ends with a newline after its closing semicolon,
    // so the statements stay separate.
    for (const auto& t : kTables) text += t.sql;
    return text;
  }();
  return all.c_str();
}

}  // namespace engine
