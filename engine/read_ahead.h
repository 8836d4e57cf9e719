// Reading a data set's accounts ahead of the run, on a worker thread.
#pragma once
#include <sqlite3.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_state.h"
#include "engine/records.h"

namespace engine::detail {

// The accounts of one data set, read on a worker thread through a connection
// of its own, so that reading the database overlaps whatever the program
// does meanwhile: loading the windows, the conditions dialog, then the
// aggregation itself. Started before Initiate, the worker loads the small
// tables itself to find the selected data set; Initiate then binds it to the
// connection when that is the data set and amount set a run reads. Records
// travel in batches through a bounded queue; the end (and a fault, with its
// text) comes after the last.
class ReadAhead {
 public:
  static constexpr std::size_t kBatch = 256;
  // At most 32 768 accounts (about 20 MiB) wait to be taken: the largest
  // companies fit whole while the user chooses the conditions.
  static constexpr std::size_t kMaxBatches = 128;

  // The selected data set of the database at path, with its amount set.
  explicit ReadAhead(std::string path);
  ReadAhead(std::string path, std::string dataId, int amountSet);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The database it reads.
  const std::string& Path() const { return path_; }
  // Waits until the worker reads or could not start: false then, and the
  // reader reads for itself.
  bool Started();
  // Once started: whether it reads this data set with this amount set.
  bool Reads(const std::string& dataId, int amountSet);
  // The connection whose readers may take it over.
  void Bind(std::uint64_t generation);
  bool Bound() const { return bound_; }
  // Whether a reader of this connection, data set and amount set takes it
  // over.
  bool Serves(const std::string& dataId, int amountSet, std::uint64_t generation);
  // The next batch; empty at the end, with *end and *fault as the read ended.
  std::vector<StKAMOKUSUMINFO> Take(int* end, std::string* fault);

 private:
  enum class State { Opening, Unavailable, Reading, Finished };
  bool Select(sqlite3* db);
  void Work();
  void Read(AccountReader::Streams& streams);

  const std::string path_;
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
std::unique_ptr<ReadAhead>& PendingReadAhead();

// A read-ahead of the connection goes with it; one started before any
// connection waits for Initiate.
void DropBoundReadAhead();

}  // namespace engine::detail
