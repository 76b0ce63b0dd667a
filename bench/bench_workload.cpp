/*
 * Draws the contacts a workload touches from seed, stream and step alone, so a repeated run picks
 * the same ones, and keeps the first error of a run.
 */
#include "bench/bench_workload.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "tools/sample/sample_random.h"

namespace bench {

void fail(Outcome& outcome, const std::string& message) {
  if (outcome.error[0] != '\0') return;  // the first failure tells most
  // The last byte is never written and stays zero from the initialiser: a message of 300
  // characters is cut to 239 and still ends properly.
  std::strncpy(outcome.error, message.c_str(), sizeof outcome.error - 1);
}

Workload sqliteCounterpart(Workload w) {
  switch (w) {
    case Workload::kBulkLoadStream: return Workload::kBulkLoad;
    case Workload::kKeyScanStream: return Workload::kKeyScan;
    default: return w;
  }
}

std::uint32_t randomContact(const BenchSizes& sizes, std::uint32_t stream, std::uint32_t step) {
  sample::SampleRandom r(sizes.seed, 100 + stream, step);
  return r.below(sizes.contacts);
}

std::vector<std::uint32_t> distinctContacts(const BenchSizes& sizes, std::uint32_t stream, std::uint32_t count) {
  std::vector<std::uint32_t> contacts;
  std::unordered_set<std::uint32_t> drawn;
  // Without this cap the loop could not end: of 10 contacts, 50 different ones can never be drawn.
  count = std::min(count, sizes.contacts);
  for (std::uint32_t step = 0; contacts.size() < count; ++step) {
    const std::uint32_t contact = randomContact(sizes, stream, step);
    if (drawn.insert(contact).second) contacts.push_back(contact);
  }
  return contacts;
}

}  // namespace bench
