#include "engine/loaders.h"

#include <cstring>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "engine/records.h"
#include "engine/row.h"
#include "engine/schema.h"
#include "engine/sqlite/statement.h"

namespace engine::detail {

// With oneForm the data ID is bound once as ?4; otherwise three forms of it go in ?1 to ?3.
// Ordering by seq makes accounts arrive in seq order.
std::string AccountsSql(bool oneForm) {
  return std::string("SELECT seq, account_key, name, name2, kind, side, category FROM accounts ") +
         (oneForm ? "WHERE data_id = ?4 " : "WHERE data_id IN (?1, ?2, ?3) ") + "ORDER BY seq";
}

// The other amount set is left out by the key's own column, so a row with a
// set outside 1 and 2 is still met and refused.
std::string AmountsSql(bool oneForm) {
  // IS NOT also keeps a row whose amount_set is NULL, because NULL IS NOT 1 is true. Ordering by
  // seq, amount_set, slot lines the amounts up with the accounts of AccountsSql.
  return std::string("SELECT seq, amount_set, slot, debit, credit FROM account_amounts ") +
         (oneForm ? "WHERE data_id = ?4 " : "WHERE data_id IN (?1, ?2, ?3) ") +
         "AND amount_set IS NOT ?5 ORDER BY seq, amount_set, slot";
}

// Uses the same three-form binding as the account queries, with the kind in ?4. Declared extern so
// the array has external linkage.
extern const char kSavedSql[] =
    "SELECT content, result FROM saved_statements WHERE data_id IN (?1, ?2, ?3) AND kind = ?4";

// Names a place for a fault message; for example, seq 7 of data set A01 gives "account 7 of data
// set " followed by Quoted("A01").
std::string AccountWhere(std::int64_t seq, const std::string& dataId) {
  return "account " + std::to_string(seq) + " of data set " + Quoted(dataId);
}

std::string AmountsWhere(std::int64_t seq, const std::string& dataId) {
  return "amounts of account " + std::to_string(seq) + " of data set " + Quoted(dataId);
}

std::string SavedWhere(long kind, const std::string& dataId) {
  return "saved statement kind " + std::to_string(kind) + " of data set " + Quoted(dataId);
}

namespace {

// Runs a query over every row; each returns false with a fault to stop.
template <typename F>
bool EachRow(sqlite3* db, const char* sql, std::string* error, F&& f) {
  // An empty table returns true without calling f. A prepare fault, or a step result other than
  // ROW or DONE, puts the statement's error in *error.
  sqlite::Statement q(db, sql);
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
    if (!f(q.get(), error)) return false;
  }
}

// The name column is read in its own Row, so a bad name is reported against the table before the
// value is looked at. A setting absent from the table keeps its default from Settings, such as
// moveNextErrorCode 7.
bool LoadSettings(sqlite3* db, Settings& s, std::string* error) {
  std::set<std::string> seen;
  return EachRow(db, "SELECT name, value FROM engine_settings ORDER BY name", error,
                 [&](sqlite3_stmt* st, std::string* err) {
                   Row name(st);
                   std::string n = name.TextOrEmpty(0, "name", kUnlimited);
                   if (name.failed()) return *err = At("engine_settings", name.fault()), false;
                   // Each name may appear once; a second row with it fails the whole load.
                   if (!seen.insert(n).second) {
                     *err = "engine_settings: setting " + Quoted(n) + " is given twice";
                     return false;
                   }
                   Row r(st);
                   // Only the settings that are results read the value through this lambda, each
                   // checked to the int32 range.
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
                     // A NULL value leaves sumCount empty instead of failing; any other value must
                     // lie in 0 to kU32Max.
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
                     // A name that matches none of the known settings fails, so a misspelt setting
                     // cannot go unnoticed.
                     r.Fail("unknown setting");
                   }
                   if (r.failed()) return *err = At("setting " + Quoted(n), r.fault()), false;
                   return true;
                 });
}

// Users are taken in rowid order. Each selection number is checked to the int32 range before it is
// narrowed to long. A repeated user ID fails.
bool LoadUsers(sqlite3* db, Data& d, std::string* error) {
  return EachRow(db, "SELECT user_id, selected_first, selected_second FROM users ORDER BY rowid",
                 error, [&](sqlite3_stmt* st, std::string* err) {
                   Row id(st);
                   std::string user = id.TextOrEmpty(0, "user_id", kUserIdMax);
                   if (id.failed()) return *err = At("users", id.fault()), false;
                   Row r(st);
                   User u;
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

// dataSets keeps cursor_order, which FindDataSet and SelectedDataSet rely on for "first in cursor
// order". A fault names the data set by its raw cursor_order value.
bool LoadDataSets(sqlite3* db, Data& d, std::string* error) {
  return EachRow(
      db,
      "SELECT cursor_order, data_id, id_text, data_no, company_name, period_start, period_end, "
      "mfg_cost_flag, extra_period_flag, intro_month_index, companies_act, tax_flag, tax_result "
      "FROM data_sets ORDER BY cursor_order",
      error, [&](sqlite3_stmt* st, std::string* err) {
        Row r(st);
        DataSet ds;
        ds.dataId = r.TextOrEmpty(1, "data_id", kDataIdMax);
        auto idText = r.Text(2, "id_text", kIdTextMax);
        // A NULL id_text falls back to the data ID, so idText is never left unset.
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

        // The record is value-initialised, so the bytes after each copied text stay zero. The
        // limits checked above keep the data ID and company name within their fields. idText is
        // not written into the record.
        unsigned char* p = ds.record.raw;
        std::memcpy(p + StDATAINFO::kDataId, ds.dataId.data(), ds.dataId.size());
        rec::PutI32(p, StDATAINFO::kDataNo, ds.dataNo);
        std::memcpy(p + StDATAINFO::kCompanyName, company.data(), company.size());
        rec::PutI32(p, StDATAINFO::kPeriodStart, static_cast<std::int32_t>(periodStart));
        rec::PutI32(p, StDATAINFO::kPeriodEnd, static_cast<std::int32_t>(periodEnd));
        rec::PutI32(p, StDATAINFO::kMfgCostFlag, static_cast<std::int32_t>(mfg));
        rec::PutI32(p, StDATAINFO::kExtraPeriodFlag, static_cast<std::int32_t>(extra));
        rec::PutI16(p, StDATAINFO::kIntroMonthIndex, static_cast<std::int16_t>(intro));
        // companies_act was checked to 0..kI8Max, so it fits the single byte.
        p[StDATAINFO::kCompaniesAct] = static_cast<unsigned char>(act);
        d.dataSets.push_back(std::move(ds));
        return true;
      });
}

// Does a linear scan over the data sets. It is called once for each distinct data ID and for each
// saved text.
bool KnownDataSet(const Data& d, const std::string& dataId) {
  for (const auto& ds : d.dataSets)
    if (ds.dataId == dataId) return true;
  return false;
}

// The reads done later must find their columns: a table that lacks one is
// refused now, not in the middle of a run.
bool PrepareReads(sqlite3* db, std::string* error) {
  // Preparing the three-form queries once makes a missing column fail the load; each statement is
  // dropped at the end of its pass.
  for (const std::string& sql : {AccountsSql(false), AmountsSql(false), std::string(kSavedSql)}) {
    sqlite::Statement q(db, sql);
    if (!q.ok()) return *error = q.Error(), false;
  }
  return true;
}

// Every data ID that a table names belongs to a data set. The table's key
// gives the data IDs one seek at a time, so the rows themselves are not read.
// describe names the first row of an unknown data ID.
template <typename Describe>
bool CheckDataIds(sqlite3* db, const Data& d, const char* table, const char* fault,
                  Describe describe, std::string* error) {
  // NULLs are looked for first because the seek loop never meets them: the first query leaves them
  // out, and data_id > ?1 is never true for NULL.
  std::string nulls = "SELECT 1 FROM ";
  nulls += table;
  nulls += " WHERE data_id IS NULL";
  sqlite::Statement hasNull(db, nulls);
  if (!hasNull.ok()) return *error = hasNull.Error(), false;
  int rc = hasNull.Step();
  if (rc == SQLITE_ROW) return *error = At(table, "data_id is NULL"), false;
  if (rc != SQLITE_DONE) return *error = hasNull.Error(), false;

  // The first query takes the smallest data ID; each later seek jumps past every row of the last
  // ID. For example, IDs A, A, B take three steps: A, B, then DONE. The row named for an unknown
  // ID is its lowest seq.
  std::string sql = "SELECT data_id, seq FROM ";
  sql += table;
  std::string first = sql + " WHERE data_id IS NOT NULL ORDER BY data_id, seq LIMIT 1";
  std::string next = sql + " WHERE data_id > ?1 ORDER BY data_id, seq LIMIT 1";
  sqlite::Statement q1(db, first), qn(db, next);
  if (!q1.ok()) return *error = q1.Error(), false;
  if (!qn.ok()) return *error = qn.Error(), false;
  sqlite::Statement* q = &q1;
  for (;;) {
    rc = q->Step();
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return *error = q->Error(), false;
    Row key(q->get());
    std::string dataId = key.TextOrEmpty(0, "data_id", kUnlimited);
    std::int64_t seq = key.Int(1, "seq", kI64Min, kI64Max);
    if (key.failed()) return *error = At(table, key.fault()), false;
    if (!KnownDataSet(d, dataId)) return *error = At(describe(seq, dataId), fault), false;
    // The value itself, in its own form, bounds the next seek.
    sqlite3_value* last = sqlite3_value_dup(sqlite3_column_value(q->get(), 0));
    // Both statements are reset before binding, so the step after q1 starts on qn from a clean
    // state.
    sqlite3_reset(q->get());
    sqlite3_reset(qn.get());
    sqlite3_bind_value(qn.get(), 1, last);
    sqlite3_value_free(last);
    q = &qn;
  }
}

// The saved texts are checked whole here: a run takes a text that cannot be
// read for a missing one, so a damaged text must stop the run before it
// starts. The selected data set's texts are read as GetDataType02 reads them
// and kept for it (each text is held once: in slices, never also whole);
// the others are only checked, and read again when asked for.
bool CheckSaved(sqlite3* db, Data& d, std::string* error) {
  // typeof() reads no text: a text read in slices is not also read whole.
  static const char kRows[] =
      "SELECT data_id, kind, typeof(content), result, rowid FROM main.saved_statements "
      "ORDER BY rowid";
  // A version is fetched only when a data set is selected; without one, slices is false and every
  // text is checked whole.
  const DataSet* selected = SelectedDataSet(d);
  const std::optional<std::int64_t> version =
      selected ? DataVersion(db) : std::optional<std::int64_t>();
  sqlite::Statement rows(db, kRows);
  sqlite::Statement content(db, "SELECT content FROM main.saved_statements WHERE rowid = ?1");
  sqlite::Statement encoding(db, "SELECT encoding FROM pragma_encoding");
  // Without a rowid (or a version to tell a change by) the texts are read
  // whole and none is kept.
  const bool slices =
      version && rows.ok() && content.ok() && encoding.ok() && encoding.Step() == SQLITE_ROW;
  // Texts are sliced only in a UTF-8 database; blobs are sliced in any encoding.
  const bool utf8 = slices && std::string_view(reinterpret_cast<const char*>(
                                  sqlite3_column_text(encoding.get(), 0))) == "UTF-8";
  if (slices) d.keptVersion = *version;
  std::set<std::pair<std::string, long>> seen;
  // The whole-read query puts content in column 2, so CheckText reads the text itself; kRows puts
  // only its type there.
  return EachRow(db, slices ? kRows : "SELECT data_id, kind, content, result FROM saved_statements",
                 error, [&](sqlite3_stmt* st, std::string* err) {
                   Row key(st);
                   std::string dataId = key.TextOrEmpty(0, "data_id", kUnlimited);
                   long kind = static_cast<long>(key.Int(1, "kind", kI32Min, kI32Max));
                   if (key.failed()) return *err = At("saved_statements", key.fault()), false;
                   Row r(st);
                   Saved text;
                   bool read = false;
                   if (!slices) {
                     r.CheckText(2, "content", kUnlimited);
                   } else {
                     const std::int64_t rowid = sqlite3_column_int64(st, 4);
                     // selected is not null here, because slices needs a version and a version is
                     // fetched only when a data set is selected.
                     if (dataId == selected->dataId) {
                       const unsigned char* t = sqlite3_column_text(st, 2);
                       const std::string_view type(t ? reinterpret_cast<const char*>(t) : "");
                       // If ReadContentInSlices cannot read the text, read stays false and the
                       // text is checked whole below instead.
                       if ((type == "text" && utf8) || type == "blob")
                         read = ReadContentInSlices(db, rowid, type == "text", &text.content,
                                                    &text.size);
                     }
                     // The content is fetched by rowid on its own statement. Its fault is moved
                     // into r, so the message names the saved statement rather than the row of
                     // content.
                     if (!read) {
                       sqlite3_reset(content.get());
                       sqlite3_bind_int64(content.get(), 1, rowid);
                       if (content.Step() != SQLITE_ROW) return *err = content.Error(), false;
                       Row whole(content.get());
                       if (!whole.CheckText(0, "content", kUnlimited)) r.Fail(whole.fault());
                       sqlite3_reset(content.get());  // the text is not held on
                     }
                   }
                   const int result = static_cast<int>(r.Int(3, "result", kI32Min, kI32Max, 0));
                   // Each check runs only while r has not failed, so only the first fault of a row
                   // is reported.
                   if (!r.failed() && !KnownDataSet(d, dataId))
                     r.Fail("no data set has this data_id");
                   // Two rows with the same data ID and kind fail.
                   if (!r.failed() && !seen.emplace(dataId, kind).second) r.Fail("is given twice");
                   if (r.failed()) return *err = At(SavedWhere(kind, dataId), r.fault()), false;
                   // Only texts read in slices are kept, keyed by the rowid in column 4 with their
                   // result; outOfMemory stays false.
                   if (read) {
                     text.found = true;
                     text.result = result;
                     d.kept.emplace(sqlite3_column_int64(st, 4), std::move(text));
                   }
                   return true;
                 });
}

}  // namespace

// On failure, d may hold whatever the earlier steps loaded.
bool Load(sqlite3* db, Data& d, std::string* error) {
  return SupplyMissingTables(db, error) && LoadSettings(db, d.settings, error) &&
         LoadUsers(db, d, error) && LoadDataSets(db, d, error) && PrepareReads(db, error) &&
         CheckDataIds(db, d, "accounts", "no data set has this data_id", AccountWhere, error) &&
         CheckDataIds(db, d, "account_amounts", "no such account", AmountsWhere, error) &&
         CheckSaved(db, d, error);
}

// Runs only the steps needed to find the selected data set; accounts, amounts and saved texts are
// not checked.
bool LoadSelection(sqlite3* db, Data& d, std::string* error) {
  return SupplyMissingTables(db, error) && LoadSettings(db, d.settings, error) &&
         LoadUsers(db, d, error) && LoadDataSets(db, d, error);
}

}  // namespace engine::detail
