// What one benchmark run is made of: the workloads, the two stores they run
// on (the engine, SQLite with its rollback journal or its write-ahead log),
// the sizes of a run, and what a run reports back from its child process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sample/sample_content.h"

namespace bench {

enum class Workload {
  kBulkLoad,        // W1: every contact inside one transaction
  kBulkLoadStream,  // W1: the same in the engine's stream mode
  kDurableAdds,     // W2: each add on disk before the next
  kKeyScan,         // W3: every contact in last-name order, without memos
  kKeyScanStream,   // W3: the same in the engine's stream mode (the header lock held throughout)
  kLookups,         // W4: random look-ups by last name
  kChanges,         // W5: random changes of a row and its memo inside one transaction
  kCheckedChanges,  // W7: changes as the program makes them, each re-read, compared and committed alone
};

enum class Store { kEngine, kSqliteJournal, kSqliteWal };

struct BenchSizes {
  std::uint32_t contacts = 100000;
  std::uint32_t durableAdds = 1000;
  std::uint32_t lookups = 100000;
  std::uint32_t changes = 10000;
  std::uint32_t checkedChanges = 1000;
  std::uint64_t seed = 1;
};

// Filled in the child that ran the workload and sent back through a pipe,
// hence plain data only.
struct Outcome {
  double seconds = 0;          // the measured part only
  std::uint64_t diskCommits = 0;  // fsync and fdatasync calls in the measured part
  std::uint64_t fileReads = 0;    // pread calls in the measured part
  std::uint64_t fileBytes = 0;    // the store's files after the run
  std::uint64_t rowsSeen = 0;     // rows written, read or found: both stores must agree
  std::uint64_t checksum = 0;     // the sum of the rows' checksums read back: both must agree too
  char error[240] = {};           // empty when the run succeeded
};

void fail(Outcome& outcome, const std::string& message);

// What SQLite runs to compare with `w`: the engine's stream-mode variants
// are the same work for it.
Workload sqliteCounterpart(Workload w);

// The contact a random draw of workload `stream` picks for its step `step`.
std::uint32_t randomContact(const BenchSizes& sizes, std::uint32_t stream, std::uint32_t step);

// `count` different contacts drawn at random by workload `stream`, in the
// order drawn: a change made twice would find its row changed by the first.
std::vector<std::uint32_t> distinctContacts(const BenchSizes& sizes, std::uint32_t stream, std::uint32_t count);

}  // namespace bench
