// The engine stand-in's data, shared by the engine objects (engine.cpp) and
// the database's parts (database.cpp, loaders.cpp, account_reader.cpp,
// read_ahead.cpp). Initiate reads and checks the small
// tables whole (settings, users, data sets) and checks the rest by keys; the
// saved texts are read when a call asks for them, and the accounts with their
// amounts one row at a time, ahead on a worker for the selected data set.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/records.h"

namespace engine::detail {

// MoveNext and WalkDat: nothing is left to deliver.
constexpr int kNoMoreData = 5000;
// A read met a row that breaks its record's limits; the fault is on stderr.
constexpr int kDamagedRow = -1;

struct Settings {
  int initiateResult = 0;
  int expSysLinkResult = 0;
  std::string currentUser;              // CP932
  std::string packageName = "Zeimark";  // CP932
  std::string outputFolder;             // CP932 Windows path
  std::optional<std::string> settingsFolder;
  std::optional<std::uint32_t> sumCount;
  int sumCountResult = 0;
  int setMovePosResult = 0;
  std::optional<std::int64_t> moveNextErrorAt;
  int moveNextErrorCode = 7;
};

struct User {
  long first = 0;
  long second = 0;
};

struct DataSet {
  std::string dataId;  // CP932
  std::string idText;  // MakeIDStr's text: id_text, or the data ID
  std::int32_t dataNo = 0;
  std::uint8_t taxFlag = 0;
  int taxResult = 0;
  StDATAINFO record{};
};

// A text in a buffer of malloc, as the engine hands texts out.
struct FreeText {
  void operator()(char* p) const { std::free(p); }
};
using TextBuffer = std::unique_ptr<char, FreeText>;

// A saved text as GetDataType02 hands it out.
struct Saved {
  bool found = false;  // a row exists
  TextBuffer content;  // CP932 bytes, zero-terminated; null for a NULL content
  std::size_t size = 0;
  int result = 0;
  bool outOfMemory = false;  // a content that no buffer could hold
};

struct Data {
  Settings settings;
  std::map<std::string, User> users;  // by CP932 user ID
  std::vector<DataSet> dataSets;      // cursor order
  // The selected data set's saved texts as Initiate read them in checking
  // them, by rowid, and the database's data_version before it did: the first
  // read of each takes it instead of reading and converting it again, unless
  // the database changed since.
  std::map<std::int64_t, Saved> kept;
  std::int64_t keptVersion = 0;
};

// The loaded data; empty (all defaults) before a successful load.
const Data& Loaded();

// Opens the configured database (the in-memory one, or the file set with
// SetDatabasePath, read-only) and checks it. On failure returns false with a
// UTF-8 message naming the database and the fault.
bool OpenAndLoad(std::string* error);

// Closes the file connection and forgets the loaded data. The in-memory
// database of UseInMemoryDatabase stays until Reset.
void Close();

// The engine objects forget their state (cursors, connection, data IDs).
void ResetObjects();

// The first data set, in cursor order, with this data ID.
const DataSet* FindDataSet(const std::string& dataId);

// The selected data set: the first, in cursor order, whose data number is
// the current user's second selection number; null when none is.
const DataSet* SelectedDataSet(const Data& d);

// The amount set a run of this data set reads: the second when its
// consumption-tax setting (ClSetShohizei::Get) gives a non-zero flag.
int AmountSetOf(const DataSet& ds);

class ReadAhead;

// Called by Initiate: the accounts of this data set with this amount set are
// read ahead for the new connection, on a connection of their own (a
// database in memory is not read ahead). The read-ahead that
// ReadSelectedAccountsAhead started is kept when it reads them. The first AccountReader of the same
// data set and amount set takes the records over; Close drops them.
void StartReadAhead(const std::string& dataId, int amountSet);

// The accounts of one data set in seq order, each with the amounts of one
// amount set (the other set's slots stay zero). Reads one account at a time,
// or takes them from the read-ahead; a reader of an earlier connection
// delivers nothing.
class AccountReader {
 public:
  AccountReader(const std::string& dataId, int amountSet);
  ~AccountReader();
  AccountReader(const AccountReader&) = delete;
  AccountReader& operator=(const AccountReader&) = delete;

  // 0 with the next account in *record; kNoMoreData after the last one;
  // kDamagedRow when the row (or one of its amounts) breaks a limit: the fault
  // is written to stderr and *record is left as it was.
  int Next(StKAMOKUSUMINFO* record);
  // How many accounts Next has delivered.
  std::int64_t Position() const { return position_; }
  // False once the connection it reads has closed.
  bool Current() const;
  // True when its records come from the read-ahead.
  bool ReadsAhead() const { return ahead_ != nullptr; }

  struct Streams;

 private:
  std::uint64_t generation_ = 0;  // of the connection it reads
  std::unique_ptr<Streams> streams_;
  std::unique_ptr<ReadAhead> ahead_;    // or the records read ahead
  std::vector<StKAMOKUSUMINFO> batch_;  // of ahead_, delivered up to next_
  std::size_t next_ = 0;
  bool failed_ = false;
  bool ended_ = false;
  std::int64_t position_ = 0;
};

// The number of accounts of a data set; 0 without a connection.
std::uint64_t CountAccounts(const std::string& dataId);

// A long text is read a slice at a time, so that it is held once only.
Saved ReadSaved(const std::string& dataId, long kind);

}  // namespace engine::detail
