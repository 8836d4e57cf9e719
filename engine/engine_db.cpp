#include "engine/engine_db.h"

#include <sqlite3.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/engine_state.h"
#include "host/cp932.h"

namespace engine {

namespace {

// How long a reader waits for another connection's lock on the database file.
constexpr int kBusyTimeoutMs = 5000;

// The engine's tables, one statement each. A database file made from the same
// schema is accepted as it stands; a table it lacks is created empty in the
// connection's temporary schema, so the file itself is never written. Only
// data_sets must be there: without it the file is no engine database.
struct TableSql {
  const char* name;
  const char* sql;
};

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

struct State {
  std::string path;              // host path given by SetDatabasePath
  sqlite3* memory = nullptr;     // UseInMemoryDatabase
  sqlite3* file = nullptr;       // the file connection Initiate opened
  sqlite3* db = nullptr;         // the connection of the loaded data, or none
  std::string name;              // the database as messages name it
  std::uint64_t generation = 0;  // changes with every connection or close
  detail::Data data;
  std::string lastError;
};

State& S() {
  static State s;
  return s;
}

// A statement may still be open in an account reader: the connection then
// goes once the reader finalizes it.
void CloseDb(sqlite3*& db) {
  if (db) sqlite3_close_v2(db);
  db = nullptr;
}

bool Exec(sqlite3* db, const std::string& sql, std::string* error) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) == SQLITE_OK) return true;
  if (error) *error = msg ? msg : sqlite3_errmsg(db);
  sqlite3_free(msg);
  return false;
}

// One prepared query, finalized on every path.
class Query {
 public:
  Query(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr) != SQLITE_OK) st_ = nullptr;
  }
  ~Query() { sqlite3_finalize(st_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  bool ok() const { return st_ != nullptr; }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return sqlite3_step(st_); }
  sqlite3_stmt* st() const { return st_; }
  std::string Error() const { return sqlite3_errmsg(db_); }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

// Reads the columns of one row, checking each against its record's limits.
// The first fault is kept; later reads then do nothing. The caller names the
// row only when a fault is found.
class Row {
 public:
  explicit Row(sqlite3_stmt* st) : st_(st) {}

  bool failed() const { return !fault_.empty(); }
  const std::string& fault() const { return fault_; }
  void Fail(const std::string& what) {
    if (fault_.empty()) fault_ = what;
  }

  // A text column: TEXT is UTF-8 and converted to CP932, BLOB is raw CP932,
  // a number is its decimal text. NULL gives nullopt.
  std::optional<std::string> Text(int col, const char* name, std::size_t maxBytes) {
    if (failed()) return std::nullopt;
    std::string out;
    switch (sqlite3_column_type(st_, col)) {
      case SQLITE_NULL:
        return std::nullopt;
      case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(st_, col);
        int n = sqlite3_column_bytes(st_, col);
        if (p && n > 0) out.assign(static_cast<const char*>(p), static_cast<std::size_t>(n));
        break;
      }
      case SQLITE_TEXT: {
        const unsigned char* p = sqlite3_column_text(st_, col);
        int n = sqlite3_column_bytes(st_, col);
        std::string_view utf8(p ? reinterpret_cast<const char*>(p) : "",
                              static_cast<std::size_t>(n));
        auto cp = platform::Utf8ToCp932(utf8);
        if (!cp) {
          std::string what(name);
          what += " has a character without a CP932 form (text \"";
          what += utf8;
          what += "\")";
          Fail(what);
          return std::nullopt;
        }
        out = std::move(*cp);
        break;
      }
      default: {
        const unsigned char* p = sqlite3_column_text(st_, col);
        out = p ? reinterpret_cast<const char*>(p) : "";
        break;
      }
    }
    if (out.find('\0') != std::string::npos) {
      Fail(std::string(name) + " contains a zero byte");
      return std::nullopt;
    }
    if (out.size() > maxBytes) {
      Fail(std::string(name) + " is " + std::to_string(out.size()) + " bytes, at most " +
           std::to_string(maxBytes));
      return std::nullopt;
    }
    return out;
  }

  // A text column that NULL leaves empty.
  std::string TextOrEmpty(int col, const char* name, std::size_t maxBytes) {
    return Text(col, name, maxBytes).value_or(std::string());
  }

  // An integer column within [lo, hi]; a NULL gives fallback when one is
  // given, else a fault.
  std::int64_t Int(int col, const char* name, std::int64_t lo, std::int64_t hi,
                   std::optional<std::int64_t> fallback = std::nullopt) {
    if (failed()) return 0;
    int type = sqlite3_column_type(st_, col);
    if (type == SQLITE_NULL && fallback) return *fallback;
    if (type != SQLITE_INTEGER) {
      std::string what(name);
      what += " is not an integer (";
      if (type == SQLITE_NULL) {
        what += "NULL";
      } else {
        const unsigned char* p = sqlite3_column_text(st_, col);
        what += '"';
        what += p ? reinterpret_cast<const char*>(p) : "";
        what += '"';
      }
      what += ')';
      Fail(what);
      return 0;
    }
    std::int64_t v = sqlite3_column_int64(st_, col);
    if (v < lo || v > hi) {
      Fail(std::string(name) + " is " + std::to_string(v) + ", outside " + std::to_string(lo) +
           " to " + std::to_string(hi));
      return 0;
    }
    return v;
  }

 private:
  sqlite3_stmt* st_;
  std::string fault_;
};

constexpr std::int64_t kI8Max = 255;
constexpr std::int64_t kI16Min = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kI16Max = std::numeric_limits<std::int16_t>::max();
constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();

// Longest texts the engine's records and buffers hold (terminator excluded).
constexpr std::size_t kDataIdMax = 15;
constexpr std::size_t kIdTextMax = 34;
constexpr std::size_t kCompanyNameMax = 259;
constexpr std::size_t kAccountNameMax = 56;
constexpr std::size_t kAccountName2Max = 32;
constexpr std::size_t kUserIdMax = 64;
constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

std::string Quoted(const std::string& cp932) {
  std::string out = "'";
  out += platform::Cp932ToUtf8(cp932);
  out += '\'';
  return out;
}

// "<where>: <what>", the form of every fault.
std::string At(std::string where, const std::string& what) {
  where += ": ";
  where += what;
  return where;
}

// Runs a query over every row; each returns false with a fault to stop.
template <typename F>
bool EachRow(sqlite3* db, const char* sql, std::string* error, F&& f) {
  Query q(db, sql);
  if (!q.ok()) {
    *error = q.Error();
    return false;
  }
  for (;;) {
    int rc = q.Step();
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) {
      *error = q.Error();
      return false;
    }
    if (!f(q.st(), error)) return false;
  }
}

bool LoadSettings(sqlite3* db, detail::Settings& s, std::string* error) {
  std::set<std::string> seen;
  return EachRow(db, "SELECT name, value FROM engine_settings ORDER BY name", error,
                 [&](sqlite3_stmt* st, std::string* err) {
                   Row name(st);
                   std::string n = name.TextOrEmpty(0, "name", kUnlimited);
                   if (name.failed()) return *err = At("engine_settings", name.fault()), false;
                   if (!seen.insert(n).second) {
                     *err = "engine_settings: setting " + Quoted(n) + " is given twice";
                     return false;
                   }
                   Row r(st);
                   auto result = [&] {
                     return static_cast<int>(r.Int(1, "value", kI32Min, kI32Max));
                   };
                   if (n == "initiate_result") {
                     s.initiateResult = result();
                   } else if (n == "expsyslink_result") {
                     s.expSysLinkResult = result();
                   } else if (n == "current_user") {
                     s.currentUser = r.TextOrEmpty(1, "value", kUserIdMax);
                   } else if (n == "package_name") {
                     s.packageName = r.TextOrEmpty(1, "value", kUnlimited);
                   } else if (n == "output_folder") {
                     s.outputFolder = r.TextOrEmpty(1, "value", kUnlimited);
                   } else if (n == "settings_folder") {
                     s.settingsFolder = r.Text(1, "value", kUnlimited);
                   } else if (n == "sum_count") {
                     if (sqlite3_column_type(st, 1) != SQLITE_NULL)
                       s.sumCount = static_cast<std::uint32_t>(r.Int(1, "value", 0, kU32Max));
                   } else if (n == "sumcount_result") {
                     s.sumCountResult = result();
                   } else if (n == "setmovepos_result") {
                     s.setMovePosResult = result();
                   } else if (n == "movenext_error_at") {
                     if (sqlite3_column_type(st, 1) != SQLITE_NULL)
                       s.moveNextErrorAt = r.Int(1, "value", 0, kI64Max);
                   } else if (n == "movenext_error_code") {
                     s.moveNextErrorCode = result();
                   } else {
                     r.Fail("unknown setting");
                   }
                   if (r.failed()) return *err = At("setting " + Quoted(n), r.fault()), false;
                   return true;
                 });
}

bool LoadUsers(sqlite3* db, detail::Data& d, std::string* error) {
  return EachRow(db, "SELECT user_id, selected_first, selected_second FROM users ORDER BY rowid",
                 error, [&](sqlite3_stmt* st, std::string* err) {
                   Row id(st);
                   std::string user = id.TextOrEmpty(0, "user_id", kUserIdMax);
                   if (id.failed()) return *err = At("users", id.fault()), false;
                   Row r(st);
                   detail::User u;
                   u.first = static_cast<long>(r.Int(1, "selected_first", kI32Min, kI32Max));
                   u.second = static_cast<long>(r.Int(2, "selected_second", kI32Min, kI32Max));
                   if (r.failed()) return *err = At("user " + Quoted(user), r.fault()), false;
                   if (!d.users.emplace(user, u).second) {
                     *err = "user " + Quoted(user) + " is given twice";
                     return false;
                   }
                   return true;
                 });
}

bool LoadDataSets(sqlite3* db, detail::Data& d, std::string* error) {
  return EachRow(
      db,
      "SELECT cursor_order, data_id, id_text, data_no, company_name, period_start, period_end, "
      "mfg_cost_flag, extra_period_flag, intro_month_index, companies_act, tax_flag, tax_result "
      "FROM data_sets ORDER BY cursor_order",
      error, [&](sqlite3_stmt* st, std::string* err) {
        Row r(st);
        detail::DataSet ds;
        ds.dataId = r.TextOrEmpty(1, "data_id", kDataIdMax);
        auto idText = r.Text(2, "id_text", kIdTextMax);
        ds.idText = idText ? *idText : ds.dataId;
        ds.dataNo = static_cast<std::int32_t>(r.Int(3, "data_no", kI32Min, kI32Max));
        std::string company = r.TextOrEmpty(4, "company_name", kCompanyNameMax);
        auto periodStart = r.Int(5, "period_start", kI32Min, kI32Max);
        auto periodEnd = r.Int(6, "period_end", kI32Min, kI32Max);
        auto mfg = r.Int(7, "mfg_cost_flag", kI32Min, kI32Max, 0);
        auto extra = r.Int(8, "extra_period_flag", kI32Min, kI32Max, 0);
        auto intro = r.Int(9, "intro_month_index", kI16Min, kI16Max, 0);
        auto act = r.Int(10, "companies_act", 0, kI8Max, 1);
        ds.taxFlag = static_cast<std::uint8_t>(r.Int(11, "tax_flag", 0, kI8Max, 0));
        ds.taxResult = static_cast<int>(r.Int(12, "tax_result", kI32Min, kI32Max, 0));
        if (r.failed()) {
          *err = At("data set " + std::to_string(sqlite3_column_int64(st, 0)), r.fault());
          return false;
        }

        unsigned char* p = ds.record.raw;
        std::memcpy(p + StDATAINFO::kDataId, ds.dataId.data(), ds.dataId.size());
        rec::PutI32(p, StDATAINFO::kDataNo, ds.dataNo);
        std::memcpy(p + StDATAINFO::kCompanyName, company.data(), company.size());
        rec::PutI32(p, StDATAINFO::kPeriodStart, static_cast<std::int32_t>(periodStart));
        rec::PutI32(p, StDATAINFO::kPeriodEnd, static_cast<std::int32_t>(periodEnd));
        rec::PutI32(p, StDATAINFO::kMfgCostFlag, static_cast<std::int32_t>(mfg));
        rec::PutI32(p, StDATAINFO::kExtraPeriodFlag, static_cast<std::int32_t>(extra));
        rec::PutI16(p, StDATAINFO::kIntroMonthIndex, static_cast<std::int16_t>(intro));
        p[StDATAINFO::kCompaniesAct] = static_cast<unsigned char>(act);
        d.dataSets.push_back(std::move(ds));
        return true;
      });
}

bool KnownDataSet(const detail::Data& d, const std::string& dataId) {
  for (const auto& ds : d.dataSets)
    if (ds.dataId == dataId) return true;
  return false;
}

// The forms in which a row may name a CP932 data ID: TEXT holds its UTF-8
// reading, BLOB its bytes, and a decimal number may be stored as INTEGER.
struct IdForms {
  std::optional<std::string> text;
  std::string blob;
  std::optional<std::int64_t> integer;
};

IdForms FormsOf(const std::string& dataId) {
  IdForms f;
  f.blob = dataId;
  std::string utf8 = platform::Cp932ToUtf8(dataId);
  if (platform::Utf8ToCp932(utf8) == dataId) f.text = std::move(utf8);
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(dataId.c_str(), &end, 10);
  if (!dataId.empty() && errno == 0 && *end == '\0' && std::to_string(v) == dataId) f.integer = v;
  return f;
}

// Binds the forms to ?1, ?2 and ?3; a form the ID lacks matches nothing.
void BindForms(sqlite3_stmt* st, const IdForms& f) {
  if (f.text) {
    sqlite3_bind_text(st, 1, f.text->data(), static_cast<int>(f.text->size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(st, 1);
  }
  sqlite3_bind_blob(st, 2, f.blob.data(), static_cast<int>(f.blob.size()), SQLITE_TRANSIENT);
  if (f.integer) {
    sqlite3_bind_int64(st, 3, *f.integer);
  } else {
    sqlite3_bind_null(st, 3);
  }
}

// Which of the ID's forms occur in the table's data_id column, as bits: 1
// text, 2 blob, 4 integer (one seek each over the table's key).
unsigned FormsPresent(sqlite3* db, const char* table, const IdForms& f) {
  std::string sql = "SELECT ";
  for (int i = 1; i <= 3; ++i) {
    if (i > 1) sql += ", ";
    sql += "EXISTS (SELECT 1 FROM ";
    sql += table;
    sql += " WHERE data_id = ?" + std::to_string(i) + ")";
  }
  Query q(db, sql);
  if (!q.ok()) return 0;
  BindForms(q.st(), f);
  if (q.Step() != SQLITE_ROW) return 0;
  unsigned mask = 0;
  for (int i = 0; i < 3; ++i)
    if (sqlite3_column_int(q.st(), i) != 0) mask |= 1u << i;
  return mask;
}

bool OneForm(unsigned mask) { return (mask & (mask - 1)) == 0; }

// The reads of one data set's accounts and amounts. With the ID stored in one
// form the table's key delivers the rows in order; rows that mix forms are
// sorted by the query.
std::string AccountsSql(bool oneForm) {
  return std::string("SELECT seq, account_key, name, name2, kind, side, category FROM accounts ") +
         (oneForm ? "WHERE data_id = ?4 " : "WHERE data_id IN (?1, ?2, ?3) ") + "ORDER BY seq";
}

// The other amount set is left out by the key's own column, so a row with a
// set outside 1 and 2 is still met and refused.
std::string AmountsSql(bool oneForm) {
  return std::string("SELECT seq, amount_set, slot, debit, credit FROM account_amounts ") +
         (oneForm ? "WHERE data_id = ?4 " : "WHERE data_id IN (?1, ?2, ?3) ") +
         "AND amount_set IS NOT ?5 ORDER BY seq, amount_set, slot";
}

const char kSavedSql[] =
    "SELECT content, result FROM saved_statements WHERE data_id IN (?1, ?2, ?3) AND kind = ?4";

// The reads done later must find their columns: a table that lacks one is
// refused now, not in the middle of a run.
bool PrepareReads(sqlite3* db, std::string* error) {
  for (const std::string& sql : {AccountsSql(false), AmountsSql(false), std::string(kSavedSql)}) {
    Query q(db, sql);
    if (!q.ok()) return *error = q.Error(), false;
  }
  return true;
}

// Every data ID that a table names belongs to a data set. The table's key
// gives the data IDs one seek at a time, so the rows themselves are not read.
// describe names the first row of an unknown data ID.
template <typename Describe>
bool CheckDataIds(sqlite3* db, const detail::Data& d, const char* table, const char* fault,
                  Describe describe, std::string* error) {
  std::string nulls = "SELECT 1 FROM ";
  nulls += table;
  nulls += " WHERE data_id IS NULL";
  Query hasNull(db, nulls);
  if (!hasNull.ok()) return *error = hasNull.Error(), false;
  int rc = hasNull.Step();
  if (rc == SQLITE_ROW) return *error = At(table, "data_id is NULL"), false;
  if (rc != SQLITE_DONE) return *error = hasNull.Error(), false;

  std::string sql = "SELECT data_id, seq FROM ";
  sql += table;
  std::string first = sql + " WHERE data_id IS NOT NULL ORDER BY data_id, seq LIMIT 1";
  std::string next = sql + " WHERE data_id > ?1 ORDER BY data_id, seq LIMIT 1";
  Query q1(db, first), qn(db, next);
  if (!q1.ok()) return *error = q1.Error(), false;
  if (!qn.ok()) return *error = qn.Error(), false;
  Query* q = &q1;
  for (;;) {
    rc = q->Step();
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return *error = q->Error(), false;
    Row key(q->st());
    std::string dataId = key.TextOrEmpty(0, "data_id", kUnlimited);
    std::int64_t seq = key.Int(1, "seq", kI64Min, kI64Max);
    if (key.failed()) return *error = At(table, key.fault()), false;
    if (!KnownDataSet(d, dataId)) return *error = At(describe(seq, dataId), fault), false;
    // The value itself, in its own form, bounds the next seek.
    sqlite3_value* last = sqlite3_value_dup(sqlite3_column_value(q->st(), 0));
    sqlite3_reset(q->st());
    sqlite3_reset(qn.st());
    sqlite3_bind_value(qn.st(), 1, last);
    sqlite3_value_free(last);
    q = &qn;
  }
}

std::string AccountWhere(std::int64_t seq, const std::string& dataId) {
  return "account " + std::to_string(seq) + " of data set " + Quoted(dataId);
}

std::string AmountsWhere(std::int64_t seq, const std::string& dataId) {
  return "amounts of account " + std::to_string(seq) + " of data set " + Quoted(dataId);
}

std::string SavedWhere(long kind, const std::string& dataId) {
  return "saved statement kind " + std::to_string(kind) + " of data set " + Quoted(dataId);
}

// The saved texts are checked whole here: a run takes a text that cannot be
// read for a missing one, so a damaged text must stop the run before it
// starts. Only the keys are kept; GetDataType02 reads the text again.
bool CheckSaved(sqlite3* db, const detail::Data& d, std::string* error) {
  std::set<std::pair<std::string, long>> seen;
  return EachRow(db, "SELECT data_id, kind, content, result FROM saved_statements", error,
                 [&](sqlite3_stmt* st, std::string* err) {
                   Row key(st);
                   std::string dataId = key.TextOrEmpty(0, "data_id", kUnlimited);
                   long kind = static_cast<long>(key.Int(1, "kind", kI32Min, kI32Max));
                   if (key.failed()) return *err = At("saved_statements", key.fault()), false;
                   Row r(st);
                   r.Text(2, "content", kUnlimited);
                   r.Int(3, "result", kI32Min, kI32Max, 0);
                   if (!r.failed() && !KnownDataSet(d, dataId))
                     r.Fail("no data set has this data_id");
                   if (!r.failed() && !seen.emplace(dataId, kind).second) r.Fail("is given twice");
                   if (r.failed()) return *err = At(SavedWhere(kind, dataId), r.fault()), false;
                   return true;
                 });
}

// Creates, in the temporary schema, the tables that the database lacks. A
// database without data sets is not an engine database at all.
bool SupplyMissingTables(sqlite3* db, std::string* error) {
  for (const auto& t : kTables) {
    Query q(db, "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?1");
    if (!q.ok()) return *error = q.Error(), false;
    sqlite3_bind_text(q.st(), 1, t.name, -1, SQLITE_STATIC);
    int rc = q.Step();
    if (rc == SQLITE_ROW) continue;
    if (rc != SQLITE_DONE) return *error = q.Error(), false;
    if (std::strcmp(t.name, "data_sets") == 0) {
      *error = "not an engine database: no table data_sets";
      return false;
    }
    std::string sql = t.sql;
    const std::string from = "CREATE TABLE IF NOT EXISTS";
    sql.replace(sql.find(from), from.size(), "CREATE TEMP TABLE IF NOT EXISTS");
    if (!Exec(db, sql, error)) return false;
  }
  return true;
}

bool Load(sqlite3* db, detail::Data& d, std::string* error) {
  return SupplyMissingTables(db, error) && LoadSettings(db, d.settings, error) &&
         LoadUsers(db, d, error) && LoadDataSets(db, d, error) && PrepareReads(db, error) &&
         CheckDataIds(db, d, "accounts", "no data set has this data_id", AccountWhere, error) &&
         CheckDataIds(db, d, "account_amounts", "no such account", AmountsWhere, error) &&
         CheckSaved(db, d, error);
}

// A fault met by a read: one line on stderr, as Initiate's faults.
void ReportReadFault(const std::string& fault) {
  std::string line = "engine database " + S().name + ": " + fault;
  // The fault may quote a database text that is not UTF-8.
  std::fprintf(stderr, "stmtlink: %s\n", platform::ValidUtf8(line).c_str());
}

}  // namespace

namespace detail {

const Data& Loaded() { return S().data; }

bool OpenAndLoad(std::string* error) {
  State& s = S();
  Close();
  sqlite3* db = s.memory;
  std::string name = s.memory ? std::string("(in memory)") : s.path;
  if (!db) {
    if (s.path.empty()) {
      *error = "engine database: no database path is set";
      s.lastError = *error;
      return false;
    }
    int rc = sqlite3_open_v2(s.path.c_str(), &s.file,
                             // One thread uses the connection: no lock per call.
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      *error = "engine database " + name +
               ": cannot open: " + (s.file ? sqlite3_errmsg(s.file) : sqlite3_errstr(rc));
      CloseDb(s.file);
      s.lastError = *error;
      return false;
    }
    db = s.file;
    // The read-ahead reads the same file on a connection of its own; where
    // the system's file locks make one reader wait for the other's moment
    // (Windows), the wait is short and not a failure.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
  }
  Data d;
  std::string fault;
  if (!Load(db, d, &fault)) {
    *error = "engine database " + name + ": " + fault;
    CloseDb(s.file);
    s.lastError = *error;
    return false;
  }
  s.data = std::move(d);
  s.db = db;
  s.name = name;
  s.lastError.clear();
  return true;
}

void DropBoundReadAhead();

void Close() {
  State& s = S();
  DropBoundReadAhead();
  CloseDb(s.file);
  s.db = nullptr;
  ++s.generation;
  s.data = Data();
}

const DataSet* FindDataSet(const std::string& dataId) {
  for (const auto& ds : S().data.dataSets)
    if (ds.dataId == dataId) return &ds;
  return nullptr;
}

struct AccountReader::Streams {
  Streams(sqlite3* db, bool accountsOneForm, bool amountsOneForm)
      : accounts(db, AccountsSql(accountsOneForm)), amounts(db, AmountsSql(amountsOneForm)) {}
  std::string dataId;  // CP932
  Query accounts;
  Query amounts;
  bool amountPending = false;  // amounts holds a row not yet used
  bool amountsDone = false;
  std::optional<std::int64_t> lastSeq;
  std::int64_t lastSet = 0, lastSlot = -1;  // the previous amount of lastSeq
};

namespace {

using Streams = AccountReader::Streams;

// Binds the one form that occurs to ?4 (the bytes when none does), or all of
// them to ?1-?3.
void BindRead(sqlite3_stmt* st, const IdForms& f, unsigned mask) {
  if (!OneForm(mask)) {
    BindForms(st, f);
  } else if (mask == 1) {
    sqlite3_bind_text(st, 4, f.text->data(), static_cast<int>(f.text->size()), SQLITE_TRANSIENT);
  } else if (mask == 4) {
    sqlite3_bind_int64(st, 4, *f.integer);
  } else {
    sqlite3_bind_blob(st, 4, f.blob.data(), static_cast<int>(f.blob.size()), SQLITE_TRANSIENT);
  }
}

// The two ordered queries of a data set's accounts and their amounts on a
// connection; null with the fault when they cannot be prepared.
std::unique_ptr<Streams> OpenStreams(sqlite3* db, const std::string& dataId, int amountSet,
                                     std::string* fault) {
  IdForms f = FormsOf(dataId);
  unsigned accountForms = FormsPresent(db, "accounts", f);
  unsigned amountForms = FormsPresent(db, "account_amounts", f);
  auto streams = std::make_unique<Streams>(db, OneForm(accountForms), OneForm(amountForms));
  streams->dataId = dataId;
  if (!streams->accounts.ok() || !streams->amounts.ok()) {
    *fault = streams->accounts.ok() ? streams->amounts.Error() : streams->accounts.Error();
    return nullptr;
  }
  BindRead(streams->accounts.st(), f, accountForms);
  BindRead(streams->amounts.st(), f, amountForms);
  sqlite3_bind_int(streams->amounts.st(), 5, amountSet == 1 ? 2 : 1);
  return streams;
}

// The next account of the streams: 0 with *record; kNoMoreData after the
// last; kDamagedRow with the fault. Not called again after either: the
// reader keeps its end.
int ReadNext(Streams& s, StKAMOKUSUMINFO* record, std::string* fault) {
  auto fail = [fault](const std::string& what) {
    *fault = what;
    return kDamagedRow;
  };

  // The next amount row, read ahead; false at the end or on a fault.
  auto nextAmount = [&s](std::string* why) {
    if (s.amountPending) return true;
    if (s.amountsDone) return false;
    int rc = s.amounts.Step();
    if (rc == SQLITE_DONE) {
      s.amountsDone = true;
      return false;
    }
    if (rc != SQLITE_ROW) {
      *why = s.amounts.Error();
      return false;
    }
    s.amountPending = true;
    return true;
  };

  std::string why;
  int rc = s.accounts.Step();
  if (rc == SQLITE_DONE) {
    // Amounts left over belong to no account of the data set.
    if (nextAmount(&why)) {
      Row key(s.amounts.st());
      std::int64_t seq = key.Int(0, "seq", kI64Min, kI64Max);
      if (key.failed()) return fail(At("account_amounts", key.fault()));
      return fail(At(AmountsWhere(seq, s.dataId), "no such account"));
    }
    if (!why.empty()) return fail(why);
    return kNoMoreData;
  }
  if (rc != SQLITE_ROW) return fail(s.accounts.Error());

  sqlite3_stmt* st = s.accounts.st();
  Row key(st);
  std::int64_t seq = key.Int(0, "seq", kI64Min, kI64Max);
  if (key.failed()) return fail(At("accounts", key.fault()));
  Row r(st);
  auto accountKey = r.Int(1, "account_key", kI32Min, kI32Max);
  std::string name = r.TextOrEmpty(2, "name", kAccountNameMax);
  std::string name2 = r.TextOrEmpty(3, "name2", kAccountName2Max);
  auto kind = r.Int(4, "kind", 0, kI8Max, 0);
  auto side = r.Int(5, "side", 0, kI8Max, 1);
  auto category = r.Int(6, "category", kI32Min, kU32Max, 0);
  if (!r.failed() && s.lastSeq == seq) r.Fail("is given twice");
  if (r.failed()) return fail(At(AccountWhere(seq, s.dataId), r.fault()));
  s.lastSeq = seq;
  s.lastSlot = -1;

  StKAMOKUSUMINFO out;
  std::memset(out.raw, 0, sizeof out.raw);
  unsigned char* p = out.raw;
  rec::PutI32(p, StKAMOKUSUMINFO::kKey, static_cast<std::int32_t>(accountKey));
  std::memcpy(p + StKAMOKUSUMINFO::kName, name.data(), name.size());
  std::memcpy(p + StKAMOKUSUMINFO::kName2, name2.data(), name2.size());
  p[StKAMOKUSUMINFO::kKind] = static_cast<unsigned char>(kind);
  p[StKAMOKUSUMINFO::kSide] = static_cast<unsigned char>(side);
  rec::PutI32(p, StKAMOKUSUMINFO::kCategory,
              static_cast<std::int32_t>(static_cast<std::uint32_t>(category)));

  // The amounts come in the same seq order: those up to this account's seq
  // are its own, or belong to no account.
  while (nextAmount(&why)) {
    sqlite3_stmt* am = s.amounts.st();
    Row akey(am);
    std::int64_t aseq = akey.Int(0, "seq", kI64Min, kI64Max);
    if (akey.failed()) return fail(At("account_amounts", akey.fault()));
    if (aseq > seq) break;
    if (aseq < seq) return fail(At(AmountsWhere(aseq, s.dataId), "no such account"));
    Row a(am);
    auto set = a.Int(1, "amount_set", 1, 2);
    auto slot = a.Int(2, "slot", 0, StKAMOKUSUMINFO::kSlots - 1);
    auto debit = a.Int(3, "debit", kI64Min, kI64Max, 0);
    auto credit = a.Int(4, "credit", kI64Min, kI64Max, 0);
    if (!a.failed() && set == s.lastSet && slot == s.lastSlot)
      a.Fail("set " + std::to_string(set) + " slot " + std::to_string(slot) + " is given twice");
    if (a.failed()) return fail(At(AmountsWhere(seq, s.dataId), a.fault()));
    s.lastSet = set;
    s.lastSlot = slot;
    std::size_t debitOff = set == 1 ? StKAMOKUSUMINFO::kDebit1 : StKAMOKUSUMINFO::kDebit2;
    std::size_t creditOff = set == 1 ? StKAMOKUSUMINFO::kCredit1 : StKAMOKUSUMINFO::kCredit2;
    auto k = static_cast<std::size_t>(slot);
    rec::PutI64(p, debitOff + 8 * k, debit);
    rec::PutI64(p, creditOff + 8 * k, credit);
    s.amountPending = false;
  }
  if (!why.empty()) return fail(why);

  *record = out;
  return 0;
}

}  // namespace

// The accounts of one data set, read on a worker thread through a connection
// of its own, so that reading the database overlaps whatever the program
// does meanwhile: loading the windows, the conditions dialog, then the
// aggregation itself. Started as soon as the database is named, the worker
// loads the small tables itself to find the selected data set; Initiate then
// binds it to the connection when that is the data set and amount set a run
// reads. Records travel in batches through a bounded queue; the end (and a
// fault, with its text) comes after the last.
class ReadAhead {
 public:
  static constexpr std::size_t kBatch = 256;
  // At most 32 768 accounts (about 20 MiB) wait to be taken: the largest
  // companies fit whole while the user chooses the conditions.
  static constexpr std::size_t kMaxBatches = 128;

  // The selected data set of the database at path, with its amount set.
  explicit ReadAhead(std::string path) : selectItself_(true) {
    worker_ = std::thread([this, path = std::move(path)] { Work(path); });
  }
  ReadAhead(std::string path, std::string dataId, int amountSet)
      : dataId_(std::move(dataId)), amountSet_(amountSet) {
    worker_ = std::thread([this, path = std::move(path)] { Work(path); });
  }
  ~ReadAhead() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Waits until the worker reads or could not start: false then, and the
  // reader reads for itself.
  bool Started() {
    std::unique_lock<std::mutex> lock(m_);
    changed_.wait(lock, [this] { return state_ != State::Opening; });
    return state_ != State::Unavailable;
  }
  // Once started: whether it reads this data set with this amount set.
  bool Reads(const std::string& dataId, int amountSet) {
    return Started() && dataId == dataId_ && amountSet == amountSet_;
  }
  // The connection whose readers may take it over.
  void Bind(std::uint64_t generation) {
    bound_ = true;
    generation_ = generation;
  }
  bool Bound() const { return bound_; }
  // Whether a reader of this connection, data set and amount set takes it
  // over.
  bool Serves(const std::string& dataId, int amountSet, std::uint64_t generation) {
    return bound_ && generation == generation_ && Reads(dataId, amountSet);
  }
  // The next batch; empty at the end, with *end and *fault as the read ended.
  std::vector<StKAMOKUSUMINFO> Take(int* end, std::string* fault) {
    std::unique_lock<std::mutex> lock(m_);
    changed_.wait(lock, [this] { return !batches_.empty() || state_ == State::Finished; });
    if (batches_.empty()) {
      *end = end_;
      *fault = fault_;
      return {};
    }
    std::vector<StKAMOKUSUMINFO> batch = std::move(batches_.front());
    batches_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return batch;
  }

 private:
  enum class State { Opening, Unavailable, Reading, Finished };

  // The data set Initiate would read from this database: none when it
  // would fail or refuse.
  bool Select(sqlite3* db) {
    Data d;
    std::string fault;
    if (!Load(db, d, &fault) || d.settings.initiateResult != 0) return false;
    const DataSet* ds = SelectedDataSet(d);
    if (!ds) return false;
    dataId_ = ds->dataId;
    amountSet_ = AmountSetOf(*ds);
    return true;
  }

  void Work(const std::string& path) {
    sqlite3* db = nullptr;
    std::string fault;
    std::unique_ptr<Streams> streams;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
            SQLITE_OK &&
        sqlite3_busy_timeout(db, kBusyTimeoutMs) == SQLITE_OK && SupplyMissingTables(db, &fault) &&
        (!selectItself_ || Select(db))) {
      streams = OpenStreams(db, dataId_, amountSet_, &fault);
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      state_ = streams ? State::Reading : State::Unavailable;
    }
    changed_.notify_all();
    if (streams) Read(*streams);
    streams.reset();
    sqlite3_close_v2(db);
  }

  void Read(Streams& streams) {
    std::vector<StKAMOKUSUMINFO> batch;
    batch.reserve(kBatch);
    for (;;) {
      StKAMOKUSUMINFO record;
      std::string fault;
      const int rc = ReadNext(streams, &record, &fault);
      if (rc == 0) {
        batch.push_back(record);
        if (batch.size() < kBatch) continue;
      }
      {
        std::unique_lock<std::mutex> lock(m_);
        changed_.wait(lock, [this] { return stop_ || batches_.size() < kMaxBatches; });
        if (stop_) return;
        if (!batch.empty()) batches_.push_back(std::move(batch));
        if (rc != 0) {
          state_ = State::Finished;
          end_ = rc;
          fault_ = std::move(fault);
        }
      }
      changed_.notify_all();
      if (rc != 0) return;
      batch = {};
      batch.reserve(kBatch);
    }
  }

  const bool selectItself_ = false;
  // Written by the worker before it leaves Opening, read after Started.
  std::string dataId_;
  int amountSet_ = 1;
  // The program's thread only.
  bool bound_ = false;
  std::uint64_t generation_ = 0;
  std::mutex m_;
  std::condition_variable changed_;
  std::deque<std::vector<StKAMOKUSUMINFO>> batches_;
  State state_ = State::Opening;
  int end_ = kNoMoreData;
  std::string fault_;
  bool stop_ = false;
  std::thread worker_;
};

// The read-ahead, until a reader takes it over.
std::unique_ptr<ReadAhead>& PendingReadAhead() {
  static std::unique_ptr<ReadAhead> pending;
  return pending;
}

// A read-ahead of the connection goes with it; one started before any
// connection waits for Initiate.
void DropBoundReadAhead() {
  std::unique_ptr<ReadAhead>& pending = PendingReadAhead();
  if (pending && pending->Bound()) pending.reset();
}

const DataSet* SelectedDataSet(const Data& d) {
  auto user = d.users.find(d.settings.currentUser);
  const long second = user == d.users.end() ? 0 : user->second.second;
  for (const auto& ds : d.dataSets)
    if (ds.dataNo == second) return &ds;
  return nullptr;
}

int AmountSetOf(const DataSet& ds) { return ds.taxResult == 0 && ds.taxFlag != 0 ? 2 : 1; }

void StartReadAhead(const std::string& dataId, int amountSet) {
  State& s = S();
  std::unique_ptr<ReadAhead>& pending = PendingReadAhead();
  if (pending && !pending->Bound() && pending->Reads(dataId, amountSet)) {
    pending->Bind(s.generation);
    return;
  }
  pending.reset();
  // A database in memory has no second connection.
  if (!s.db || s.db != s.file) return;
  pending = std::make_unique<ReadAhead>(s.path, dataId, amountSet);
  pending->Bind(s.generation);
}

AccountReader::AccountReader(const std::string& dataId, int amountSet) {
  State& s = S();
  if (!s.db) return;
  generation_ = s.generation;
  std::unique_ptr<ReadAhead>& pending = PendingReadAhead();
  if (pending && pending->Serves(dataId, amountSet, s.generation)) {
    ahead_ = std::move(pending);
    return;
  }
  std::string fault;
  streams_ = OpenStreams(s.db, dataId, amountSet, &fault);
  if (!streams_) {
    failed_ = true;
    ReportReadFault(fault);
  }
}

AccountReader::~AccountReader() = default;

bool AccountReader::Current() const {
  return (streams_ || ahead_ || failed_) && generation_ == S().generation;
}

int AccountReader::Next(StKAMOKUSUMINFO* record) {
  if (generation_ != S().generation || (!streams_ && !ahead_ && !failed_)) return kNoMoreData;
  if (failed_) return kDamagedRow;
  if (ended_) return kNoMoreData;
  int rc = 0;
  std::string fault;
  if (ahead_) {
    if (next_ == batch_.size()) {
      next_ = 0;
      batch_ = ahead_->Take(&rc, &fault);
    }
    if (next_ < batch_.size()) *record = batch_[next_++];
  } else {
    rc = ReadNext(*streams_, record, &fault);
  }
  if (rc == kDamagedRow) {
    failed_ = true;
    ReportReadFault(fault);
  } else if (rc != 0) {
    ended_ = true;
  } else {
    ++position_;
  }
  return rc;
}

std::uint64_t CountAccounts(const std::string& dataId) {
  State& s = S();
  if (!s.db) return 0;
  Query q(s.db, "SELECT count(*) FROM accounts WHERE data_id IN (?1, ?2, ?3)");
  if (!q.ok()) return 0;
  BindForms(q.st(), FormsOf(dataId));
  if (q.Step() != SQLITE_ROW) return 0;
  return static_cast<std::uint64_t>(sqlite3_column_int64(q.st(), 0));
}

Saved ReadSaved(const std::string& dataId, long kind) {
  State& s = S();
  Saved out;
  if (!s.db) return out;
  Query q(s.db, kSavedSql);
  if (!q.ok()) return out;
  BindForms(q.st(), FormsOf(dataId));
  sqlite3_bind_int64(q.st(), 4, kind);
  if (q.Step() != SQLITE_ROW) return out;
  out.found = true;
  Row r(q.st());
  out.content = r.Text(0, "content", kUnlimited);
  out.result = static_cast<int>(r.Int(1, "result", kI32Min, kI32Max, 0));
  if (r.failed()) {
    // Initiate checked this row: the database changed under the run.
    ReportReadFault(At(SavedWhere(kind, dataId), r.fault()));
    out.content.reset();
    out.result = kDamagedRow;
  }
  return out;
}

}  // namespace detail

void SetDatabasePath(const std::string& hostPath) {
  S().path = hostPath;
  // The selected data set's accounts are read from now on, while the program
  // gets ready to ask for the conditions.
  detail::PendingReadAhead().reset();
  if (!hostPath.empty()) detail::PendingReadAhead() = std::make_unique<detail::ReadAhead>(hostPath);
}

bool UseInMemoryDatabase(const std::string& sql, std::string* error) {
  State& s = S();
  detail::Close();
  CloseDb(s.memory);
  std::string msg;
  if (sqlite3_open(":memory:", &s.memory) != SQLITE_OK || !Exec(s.memory, SchemaSql(), &msg) ||
      !Exec(s.memory, sql, &msg)) {
    if (msg.empty() && s.memory) msg = sqlite3_errmsg(s.memory);
    CloseDb(s.memory);
    if (error) *error = msg;
    return false;
  }
  return true;
}

void Reset() {
  detail::PendingReadAhead().reset();
  detail::Close();
  detail::ResetObjects();
  State& s = S();
  CloseDb(s.memory);
  s.path.clear();
  s.lastError.clear();
}

const std::string& LastInitiateError() { return S().lastError; }

const char* SchemaSql() {
  static const std::string all = [] {
    std::string text;
    for (const auto& t : kTables) text += t.sql;
    return text;
  }();
  return all.c_str();
}

}  // namespace engine
