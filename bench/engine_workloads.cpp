#include "bench/engine_workloads.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "bench/row_checksum.h"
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
  Close(zorb);
  if (!succeeded(outcome, "Close")) return;
  watch.stop();
}

// The record's fields in order, as SQLite's columns hold them.
constexpr const StringField* kRecordFields[] = {
    &ZOR_LAST_NAME, &ZOR_FIRST_NAME, &ZOR_ADDRESS, &ZOR_APT,   &ZOR_CITY, &ZOR_STATE, &ZOR_ZIP,
    &ZOR_TELEPHONE, &ZOR_FAX,        &ZOR_RELATIONSHIP, &ZOR_ON1, &ZOR_ON2, &ZOR_ON3, &ZOR_ON4,
    &ZOR_ON5,       &ZOR_ON6,        &ZOR_ON7,     &ZOR_DOB,   &ZOR_DOB2, &ZOR_DOB3,  &ZOR_DOB1,
    &ZOR_DOB4,      &ZOR_DOB5,       &ZOR_DOB6,    &ZOR_DOB7,  &ZOR_SD1,  &ZOR_SD,    &ZOR_SD2,
    &ZOR_SD3,       &ZOR_SD4,        &ZOR_SD5,     &ZOR_SD6,   &ZOR_SD7,  &ZOR_IMAGE, &ZOR_COUNTRY};

// Reads every field of the record buffer (and the comments when the read
// loaded them), as a list filling its rows would, into the run's checksum.
void readRow(Outcome& outcome, bool withComments) {
  RowChecksum row;
  for (const StringField* f : kRecordFields) row.field(zorb.record.data() + f->offset, f->length);
  if (withComments) {
    const zdb::Bytes& comments = ZOR_COMMENTS.declaration().buffer;
    row.field(comments.data(), comments.size());
  }
  outcome.checksum += row.endRow();
}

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
  for (;;) {
    SkipMemos(zorb);
    Next(zorb);
    if (zdb::lastErrorCode() == zdb::kRecordNotAvailable) break;  // the end of the key
    if (!succeeded(outcome, "Next")) return;
    readRow(outcome, false);
    ++outcome.rowsSeen;
  }
  if (outcome.rowsSeen == 0) fail(outcome, "the scan read nothing");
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
      readRow(outcome, true);
      ++outcome.rowsSeen;
    }
  }
  Close(zorb);
  if (!succeeded(outcome, "Close")) return;
  watch.stop();
}

// The record numbers of the rows in the order they were added (the row of
// contact i is the i-th), kept as runs of consecutive numbers: a loaded file
// numbers its rows one after the other, and a list of them all would count
// against the engine's peak memory, which SQLite's rowids do not pay.
class RecordNumbers {
 public:
  void append(std::int32_t number) {
    if (runs_.empty() || runs_.back().first + static_cast<std::int32_t>(count_ - runs_.back().index) != number) {
      runs_.push_back({count_, number});
    }
    ++count_;
  }
  std::uint32_t size() const { return count_; }
  std::int32_t operator[](std::uint32_t index) const {
    const auto run = std::prev(std::upper_bound(runs_.begin(), runs_.end(), index,
                                                [](std::uint32_t i, const Run& r) { return i < r.index; }));
    return run->first + static_cast<std::int32_t>(index - run->index);
  }

 private:
  struct Run {
    std::uint32_t index;  // of the run's first row
    std::int32_t first;   // its record number
  };
  std::vector<Run> runs_;
  std::uint32_t count_ = 0;
};

// The rows' record numbers, read before a measured part; none when that failed.
RecordNumbers recordNumbers(const BenchSizes& sizes, Outcome& outcome) {
  RecordNumbers numbers;
  if (!openLoaded(outcome)) return numbers;
  SetFile(zorb);
  for (;;) {
    SkipMemos(zorb);
    Next(zorb);
    if (zdb::lastErrorCode() != 0) break;
    numbers.append(Position(zorb));
  }
  Close(zorb);  // and with the table goes the last SkipMemos, which found no row to skip
  if (!succeeded(outcome, "Close")) return {};
  if (numbers.size() != sizes.contacts) {
    fail(outcome, "the names file holds " + std::to_string(numbers.size()) + " rows");
    return {};
  }
  return numbers;
}

// Writes the fields a change makes back to the current row.
void putChanged(const sample::Contact& c) {
  ZOR_ADDRESS.set(c.address);
  ZOR_TELEPHONE.set(c.telephone);
  ZOR_RELATIONSHIP.set(c.relationship);
  ZOR_COMMENTS.set(c.comments);
  Put(zorb);
}

void changes(const BenchSizes& sizes, Outcome& outcome) {
  const sample::SampleContent content(sizes.contacts, sizes.seed);
  const RecordNumbers numbers = recordNumbers(sizes, outcome);
  if (numbers.size() == 0) return;

  Stopwatch watch(outcome);
  if (!openLoaded(outcome)) return;
  Logout(1, zorb);
  if (!succeeded(outcome, "Logout")) return;
  for (std::uint32_t step = 0; step < sizes.changes; ++step) {
    const std::uint32_t index = randomContact(sizes, 5, step);
    GetByRecord(zorb, numbers[index]);  // read first, as the form does before a change
    if (!succeeded(outcome, "GetByRecord")) return;
    readRow(outcome, true);
    putChanged(content.changedContact(index, step));
    if (!succeeded(outcome, "Put")) return;
    ++outcome.rowsSeen;
  }
  Commit();
  if (!succeeded(outcome, "Commit")) return;
  Close(zorb);
  if (!succeeded(outcome, "Close")) return;
  watch.stop();
}

// What the form holds of a row it is to change: where the row stands in the
// key order and the record and comments as read.
struct EntryImage {
  std::string position;
  zdb::Bytes record;
  zdb::Bytes comments;
};

bool storedEqualsEntry(const EntryImage& entry) {
  return zorb.record == entry.record && ZOR_COMMENTS.declaration().buffer == entry.comments;
}

// Each change as the program's checked update makes it: join a transaction,
// re-read the row by its key position, compare it with what the form read,
// write it and commit, one disk-committed transaction a change.
void checkedChanges(const BenchSizes& sizes, Outcome& outcome) {
  const sample::SampleContent content(sizes.contacts, sizes.seed);
  const std::vector<std::uint32_t> picked = distinctContacts(sizes, 7, sizes.checkedChanges);
  const RecordNumbers numbers = recordNumbers(sizes, outcome);
  if (numbers.size() == 0 || !openLoaded(outcome)) return;
  std::vector<EntryImage> entries;
  for (std::uint32_t index : picked) {
    GetByRecord(zorb, numbers[index]);
    if (!succeeded(outcome, "GetByRecord")) return;
    entries.push_back({KeyPositionString(zorb, ZOR_KEY_LAST_NAME), zorb.record, ZOR_COMMENTS.declaration().buffer});
  }
  Close(zorb);
  if (!succeeded(outcome, "Close")) return;

  Stopwatch watch(outcome);
  if (!openLoaded(outcome)) return;
  for (std::uint32_t step = 0; step < picked.size(); ++step) {
    const EntryImage& entry = entries[step];
    Logout(2, zorb);
    if (!succeeded(outcome, "Logout")) return;
    RegetByKey(zorb, ZOR_KEY_LAST_NAME, entry.position);
    if (!succeeded(outcome, "RegetByKey")) return;
    readRow(outcome, true);
    if (!storedEqualsEntry(entry)) {
      fail(outcome, "a row changed before its checked change");
      return;
    }
    putChanged(content.changedContact(picked[step], step));
    if (!succeeded(outcome, "Put")) return;
    Commit();
    if (!succeeded(outcome, "Commit")) return;
    ++outcome.rowsSeen;
  }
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
    case Workload::kCheckedChanges: checkedChanges(sizes, outcome); break;
  }
  return outcome;
}

}  // namespace bench
