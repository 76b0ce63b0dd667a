#include "bench/engine_workloads.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "bench/read_bytes.h"
#include "bench/stopwatch.h"
#include "data/zorb.h"
#include "tools/sample/sample_fill.h"
#include "zdb/engine_error.h"
#include "zdb/error_codes.h"
#include "zdb/statements.h"

namespace bench {

namespace {

using namespace data;
using namespace statements;

constexpr std::int32_t kSharedReadWrite = 0x42;  // the program's open mode

// True when the last statement succeeded; otherwise notes what failed.
bool succeeded(Outcome& outcome, const char* statement) {
  const int code = zdb::lastErrorCode();
  if (code == 0) return true;
  fail(outcome, std::string(statement) + " failed with " + std::to_string(code) + " " +
                    std::string(zdb::lastErrorText()));
  return false;
}

bool createAndOpen(Outcome& outcome) {
  Create(zorb);
  if (!succeeded(outcome, "Create")) return false;
  Open(zorb, kSharedReadWrite);
  return succeeded(outcome, "Open");
}

bool openLoaded(Outcome& outcome) {
  Open(zorb, kSharedReadWrite);
  return succeeded(outcome, "Open");
}

bool addContacts(const sample::SampleContent& content, std::uint32_t count, Outcome& outcome) {
  for (std::uint32_t i = 0; i < count; ++i) {
    sample::putContact(content.contact(i));
    Add(zorb);
    if (!succeeded(outcome, "Add")) return false;
    ++outcome.rowsSeen;
  }
  return true;
}

std::uint64_t fileBytes() {
  struct stat st {};
  return ::stat(zorb.fileName.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

void bulkLoad(const BenchSizes& sizes, Outcome& outcome, bool streamMode) {
  const sample::SampleContent content(sizes.contacts, sizes.seed);
  Stopwatch watch(outcome);
  if (!createAndOpen(outcome)) return;
  if (streamMode) {
    Stream(zorb);
    if (!succeeded(outcome, "Stream") || !addContacts(content, sizes.contacts, outcome)) return;
    Flush(zorb);
    if (!succeeded(outcome, "Flush")) return;
  } else {
    Logout(1, zorb);
    if (!succeeded(outcome, "Logout") || !addContacts(content, sizes.contacts, outcome)) return;
    Commit();
    if (!succeeded(outcome, "Commit")) return;
  }
  Close(zorb);
  if (!succeeded(outcome, "Close")) return;
  watch.stop();
  outcome.fileBytes = fileBytes();
}

void durableAdds(const BenchSizes& sizes, Outcome& outcome) {
  const sample::SampleContent content(sizes.durableAdds, sizes.seed);
  if (!createAndOpen(outcome)) return;
  Stopwatch watch(outcome);
  if (!addContacts(content, sizes.durableAdds, outcome)) return;  // each flushed by the automatic flush
  watch.stop();
  Close(zorb);
  succeeded(outcome, "Close");
}

// Reads every field of the record buffer, as a list filling its rows would.
std::uint64_t touchRecord() { return sumOfBytes(zorb.record.data(), zorb.record.size()); }

// In stream mode the scan takes the header lock once, as SQLite's statement
// takes its read lock once, instead of once a row.
void keyScan(Outcome& outcome, bool streamMode) {
  Stopwatch watch(outcome);
  if (!openLoaded(outcome)) return;
  if (streamMode) {
    Stream(zorb);
    if (!succeeded(outcome, "Stream")) return;
  }
  SetKey(zorb, ZOR_KEY_LAST_NAME);
  if (!succeeded(outcome, "SetKey")) return;
  std::uint64_t sum = 0;
  for (;;) {
    SkipMemos(zorb);
    Next(zorb);
    if (zdb::lastErrorCode() == zdb::kRecordNotAvailable) break;  // the end of the key
    if (!succeeded(outcome, "Next")) return;
    sum += touchRecord();
    ++outcome.rowsSeen;
  }
  if (sum == 0) fail(outcome, "the scan read nothing");
  if (streamMode) {
    Flush(zorb);
    if (!succeeded(outcome, "Flush")) return;
  }
  Close(zorb);
  if (!succeeded(outcome, "Close")) return;
  watch.stop();
}

void lookups(const BenchSizes& sizes, Outcome& outcome) {
  const sample::SampleContent content(sizes.contacts, sizes.seed);
  Stopwatch watch(outcome);
  if (!openLoaded(outcome)) return;
  for (std::uint32_t step = 0; step < sizes.lookups; ++step) {
    ZOR_LAST_NAME.set(content.contactLastName(randomContact(sizes, 4, step)));
    GetByKey(zorb, ZOR_KEY_LAST_NAME);
    if (zdb::lastErrorCode() == 0) {
      touchRecord();
      ++outcome.rowsSeen;
    }
  }
  Close(zorb);
  if (!succeeded(outcome, "Close")) return;
  watch.stop();
}

// The record numbers of the rows in the order they were added: the row of
// contact i is the i-th.
std::vector<std::int32_t> recordNumbers() {
  std::vector<std::int32_t> numbers;
  SetFile(zorb);
  for (;;) {
    SkipMemos(zorb);
    Next(zorb);
    if (zdb::lastErrorCode() != 0) break;
    numbers.push_back(Position(zorb));
  }
  return numbers;
}

void changes(const BenchSizes& sizes, Outcome& outcome) {
  const sample::SampleContent content(sizes.contacts, sizes.seed);
  if (!openLoaded(outcome)) return;
  const std::vector<std::int32_t> numbers = recordNumbers();
  if (numbers.size() != sizes.contacts) {
    fail(outcome, "the names file holds " + std::to_string(numbers.size()) + " rows");
    return;
  }
  Close(zorb);
  if (!succeeded(outcome, "Close")) return;

  Stopwatch watch(outcome);
  if (!openLoaded(outcome)) return;
  Logout(1, zorb);
  if (!succeeded(outcome, "Logout")) return;
  for (std::uint32_t step = 0; step < sizes.changes; ++step) {
    const std::uint32_t index = randomContact(sizes, 5, step);
    GetByRecord(zorb, numbers[index]);  // read first, as the form does before a change
    if (!succeeded(outcome, "GetByRecord")) return;
    touchRecord();
    const sample::Contact c = content.changedContact(index, step);
    ZOR_ADDRESS.set(c.address);
    ZOR_TELEPHONE.set(c.telephone);
    ZOR_RELATIONSHIP.set(c.relationship);
    ZOR_COMMENTS.set(c.comments);
    Put(zorb);
    if (!succeeded(outcome, "Put")) return;
    ++outcome.rowsSeen;
  }
  Commit();
  if (!succeeded(outcome, "Commit")) return;
  Close(zorb);
  if (!succeeded(outcome, "Close")) return;
  watch.stop();
}

}  // namespace

Outcome runEngine(Workload workload, const BenchSizes& sizes) {
  Outcome outcome;
  switch (workload) {
    case Workload::kBulkLoad: bulkLoad(sizes, outcome, false); break;
    case Workload::kBulkLoadStream: bulkLoad(sizes, outcome, true); break;
    case Workload::kDurableAdds: durableAdds(sizes, outcome); break;
    case Workload::kKeyScan: keyScan(outcome, false); break;
    case Workload::kKeyScanStream: keyScan(outcome, true); break;
    case Workload::kLookups: lookups(sizes, outcome); break;
    case Workload::kChanges: changes(sizes, outcome); break;
  }
  return outcome;
}

}  // namespace bench
