#include "bench/bench_workload.h"

#include <cstring>

#include "tools/sample/sample_random.h"

namespace bench {

void fail(Outcome& outcome, const std::string& message) {
  if (outcome.error[0] != '\0') return;  // the first failure tells most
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

}  // namespace bench
