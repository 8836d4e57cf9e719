// The saved texts, as GetDataType02 hands them out.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "engine/data_ids.h"
#include "engine/database.h"
#include "engine/loaders.h"
#include "engine/row.h"
#include "engine/sqlite/statement.h"

namespace engine::detail {

namespace {

TextBuffer Copy(std::string_view text) {
  TextBuffer out(static_cast<char*>(std::malloc(text.size() + 1)));
  if (out) {
    std::memcpy(out.get(), text.data(), text.size());
    out.get()[text.size()] = '\0';
  }
  return out;
}

// The text Initiate kept for the row, when the database has not changed since
// it was read: taken out, so that it is handed out once.
bool TakeKept(sqlite3* db, sqlite3_int64 rowid, Saved* out) {
  auto& kept = TheDatabase().data.kept;
  auto it = kept.find(rowid);
  if (it == kept.end()) return false;
  if (DataVersion(db) != TheDatabase().data.keptVersion) {
    kept.clear();
    return false;
  }
  *out = std::move(it->second);
  kept.erase(it);
  return true;
}

// Reads the row's content through SQLite's incremental reads (or takes what
// Initiate kept of it). False when the row cannot be read so (a table
// without rowid, one the database lacks, a text of another encoding, no
// memory) or breaks a limit: the caller then reads it whole, as before, and
// tells the fault.
bool ReadInSlices(sqlite3* db, const std::string& dataId, long kind, Saved* out) {
  sqlite::Statement q(db,
                      "SELECT rowid, typeof(content), result, "
                      "(SELECT encoding FROM pragma_encoding) FROM main.saved_statements "
                      "WHERE data_id IN (?1, ?2, ?3) AND kind = ?4");
  if (!q.ok()) return false;
  BindForms(q.get(), FormsOf(dataId));
  sqlite3_bind_int64(q.get(), 4, kind);
  if (q.Step() != SQLITE_ROW) return false;
  const sqlite3_int64 rowid = sqlite3_column_int64(q.get(), 0);
  if (TakeKept(db, rowid, out)) return true;
  const auto column = [&q](int col) {
    const unsigned char* p = sqlite3_column_text(q.get(), col);
    return std::string(p ? reinterpret_cast<const char*>(p) : "");
  };
  const std::string type = column(1);
  const bool text = type == "text";
  if (!text && type != "blob") return false;
  if (text && column(3) != "UTF-8") return false;
  Row r(q.get());
  const int result = static_cast<int>(r.Int(2, "result", kI32Min, kI32Max, 0));
  if (r.failed()) return false;
  if (!ReadContentInSlices(db, rowid, text, &out->content, &out->size)) return false;
  out->found = true;
  out->result = result;
  return true;
}

}  // namespace

std::optional<std::int64_t> DataVersion(sqlite3* db) {
  sqlite::Statement q(db, "PRAGMA main.data_version");
  if (!q.ok() || q.Step() != SQLITE_ROW) return std::nullopt;
  return sqlite3_column_int64(q.get(), 0);
}

// Converts each slice as it comes, so that a notes text of many megabytes is
// never held by SQLite and by the run at once.
bool ReadContentInSlices(sqlite3* db, std::int64_t rowid, bool text, TextBuffer* content,
                         std::size_t* length) {
  sqlite3_blob* blob = nullptr;
  if (sqlite3_blob_open(db, "main", "saved_statements", "content", rowid, 0, &blob) != SQLITE_OK) {
    sqlite3_blob_close(blob);
    return false;
  }
  struct Closer {
    sqlite3_blob* b;
    ~Closer() { sqlite3_blob_close(b); }
  } closer{blob};
  const int total = sqlite3_blob_bytes(blob);
  // CP932 is never longer than the UTF-8 it comes from; pages never
  // written are never taken from the system.
  TextBuffer buffer(static_cast<char*>(std::malloc(static_cast<std::size_t>(total) + 1)));
  if (!buffer) return false;
  std::size_t size = 0;
  if (!text) {
    if (total > 0 && (sqlite3_blob_read(blob, buffer.get(), total, 0) != SQLITE_OK ||
                      std::memchr(buffer.get(), 0, static_cast<std::size_t>(total)) != nullptr))
      return false;
    size = static_cast<std::size_t>(total);
  } else {
    constexpr int kChunk = 256 * 1024;
    std::string pending;  // read, not yet converted: an incomplete character
    for (int offset = 0; offset < total;) {
      const int n = std::min(kChunk, total - offset);
      const std::size_t kept = pending.size();
      pending.resize(kept + static_cast<std::size_t>(n));
      if (sqlite3_blob_read(blob, pending.data() + kept, n, offset) != SQLITE_OK) return false;
      offset += n;
      std::size_t used = 0, written = 0;
      // The buffer has room: what is converted is never longer than what was
      // read.
      if (!Cp932Into(pending, offset == total, &used, buffer.get() + size, &written)) return false;
      size += written;
      pending.erase(0, used);
    }
  }
  buffer.get()[size] = '\0';
  if (char* shrunk = static_cast<char*>(std::realloc(buffer.get(), size + 1))) {
    buffer.release();
    buffer.reset(shrunk);
  }
  *content = std::move(buffer);
  *length = size;
  return true;
}

Saved ReadSaved(const std::string& dataId, long kind) {
  Database& s = TheDatabase();
  Saved out;
  if (!s.db) return out;
  if (ReadInSlices(s.db, dataId, kind, &out)) return out;
  sqlite::Statement q(s.db, kSavedSql);
  if (!q.ok()) return out;
  BindForms(q.get(), FormsOf(dataId));
  sqlite3_bind_int64(q.get(), 4, kind);
  if (q.Step() != SQLITE_ROW) return out;
  out.found = true;
  Row r(q.get());
  std::optional<std::string> content = r.Text(0, "content", kUnlimited);
  out.result = static_cast<int>(r.Int(1, "result", kI32Min, kI32Max, 0));
  if (r.failed()) {
    // Initiate checked this row: the database changed under the run.
    ReportReadFault(At(SavedWhere(kind, dataId), r.fault()));
    out.result = kDamagedRow;
  } else if (content) {
    out.content = Copy(*content);
    out.size = content->size();
    out.outOfMemory = !out.content;
  }
  return out;
}

}  // namespace engine::detail
