/*
 * Reads a data set's accounts on a worker thread with its own read-only connection, queuing
 * records in batches of 256 and holding at most 128 batches, which Take drains; one mutex and
 * condition variable guard the queue and state. The worker is either given its data set and amount
 * set or finds them itself through Select. One pending read-ahead lives in PendingReadAhead:
 * ReadSelectedAccountsAhead starts an unbound one, and StartReadAhead binds it to the connection's
 * generation if it matches, or else replaces it. Destruction sets stop_ and joins the worker.
 */
#include "engine/read_ahead.h"

#include <utility>

#include "engine/account_reader.h"
#include "engine/database.h"
#include "engine/engine_db.h"
#include "engine/loaders.h"
#include "engine/schema.h"

namespace engine {

namespace detail {

ReadAhead::ReadAhead(std::string path) : path_(std::move(path)), selectItself_(true) {
  worker_ = std::thread([this] { Work(); });
}

ReadAhead::ReadAhead(std::string path, std::string dataId, int amountSet)
    : path_(std::move(path)), dataId_(std::move(dataId)), amountSet_(amountSet) {
  worker_ = std::thread([this] { Work(); });
}

ReadAhead::~ReadAhead() {
  {
    // stop_ is set under the lock so the worker's wait in Read sees it and returns without queuing
    // more.
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
  }
  changed_.notify_all();
  // The join returns only after the worker has closed its own connection.
  worker_.join();
}

bool ReadAhead::Started() {
  std::unique_lock<std::mutex> lock(m_);
  changed_.wait(lock, [this] { return state_ != State::Opening; });
  return state_ != State::Unavailable;
}

bool ReadAhead::Reads(const std::string& dataId, int amountSet) {
  // Started comes first: when the worker selects the data set itself, dataId_ and amountSet_ are
  // written only before it leaves Opening.
  return Started() && dataId == dataId_ && amountSet == amountSet_;
}

void ReadAhead::Bind(std::uint64_t generation) {
  bound_ = true;
  generation_ = generation;
}

bool ReadAhead::Serves(const std::string& dataId, int amountSet, std::uint64_t generation) {
  return bound_ && generation == generation_ && Reads(dataId, amountSet);
}

std::vector<StKAMOKUSUMINFO> ReadAhead::Take(int* end, std::string* fault) {
  std::unique_lock<std::mutex> lock(m_);
  changed_.wait(lock, [this] { return !batches_.empty() || state_ == State::Finished; });
  // Finished is set under the same lock as the last batch is pushed, so an empty queue in Finished
  // means every record was taken.
  if (batches_.empty()) {
    *end = end_;
    *fault = fault_;
    return {};
  }
  std::vector<StKAMOKUSUMINFO> batch = std::move(batches_.front());
  batches_.pop_front();
  lock.unlock();
  // Wakes a worker waiting for the queue to drop below kMaxBatches.
  changed_.notify_all();
  return batch;
}

// The data set Initiate would read from this database: none when it would
// refuse. The rest of Initiate's checks are Initiate's: a worker of a
// connection that failed is never taken over, so the saved texts (the notes
// may be megabytes) are not read twice.
bool ReadAhead::Select(sqlite3* db) {
  Data d;
  std::string fault;
  if (!LoadSelection(db, d, &fault) || d.settings.initiateResult != 0) return false;
  const DataSet* ds = SelectedDataSet(d);
  if (!ds) return false;
  dataId_ = ds->dataId;
  amountSet_ = AmountSetOf(*ds);
  return true;
}

void ReadAhead::Work() {
  sqlite3* db = nullptr;
  std::string fault;
  std::unique_ptr<Streams> streams;
  // Each step runs only if the one before succeeded; db is closed on every path.
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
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
  // The streams are released before the connection they read from is closed.
  streams.reset();
  sqlite3_close_v2(db);
}

void ReadAhead::Read(Streams& streams) {
  std::vector<StKAMOKUSUMINFO> batch;
  batch.reserve(kBatch);
  for (;;) {
    StKAMOKUSUMINFO record;
    std::string fault;
    const int rc = ReadNext(streams, &record, &fault);
    // A record goes into the batch. The batch is queued once it holds 256 records, or when
    // ReadNext ends the read (rc != 0), which also queues a partial batch.
    if (rc == 0) {
      batch.push_back(record);
      if (batch.size() < kBatch) continue;
    }
    {
      std::unique_lock<std::mutex> lock(m_);
      // This is the back-pressure: with 128 batches waiting (32 768 records), the worker blocks
      // until Take removes one.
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
    // The moved-from batch is replaced by a fresh one.
    batch = {};
    batch.reserve(kBatch);
  }
}

std::unique_ptr<ReadAhead>& PendingReadAhead() {
  static std::unique_ptr<ReadAhead> pending;
  return pending;
}

void DropBoundReadAhead() {
  std::unique_ptr<ReadAhead>& pending = PendingReadAhead();
  if (pending && pending->Bound()) pending.reset();
}

void StartReadAhead(const std::string& dataId, int amountSet) {
  Database& s = TheDatabase();
  std::unique_ptr<ReadAhead>& pending = PendingReadAhead();
  // Takes over an unbound read-ahead of the same file if, once started, it reads this data set and
  // amount set.
  if (pending && !pending->Bound() && pending->Path() == s.path &&
      pending->Reads(dataId, amountSet)) {
    pending->Bind(s.generation);
    return;
  }
  // Any other read-ahead is dropped; its destructor joins its worker.
  pending.reset();
  // A database in memory has no second connection.
  if (!s.db || s.db != s.file) return;
  pending = std::make_unique<ReadAhead>(s.path, dataId, amountSet);
  pending->Bind(s.generation);
}

}  // namespace detail

void ReadSelectedAccountsAhead() {
  const std::string& path = detail::TheDatabase().path;
  std::unique_ptr<detail::ReadAhead>& pending = detail::PendingReadAhead();
  // An unbound read-ahead of the same file is kept rather than restarted.
  if (pending && !pending->Bound() && pending->Path() == path) return;
  pending.reset();
  if (!path.empty()) pending = std::make_unique<detail::ReadAhead>(path);
}

}  // namespace engine
