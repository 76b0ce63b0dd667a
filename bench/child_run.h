// Runs one workload in a forked child process, in a given directory, so that
// each store's peak memory is its own: the child's ru_maxrss, read by the
// parent when it reaps the child.
#pragma once

#include <functional>
#include <string>

#include "bench/bench_workload.h"

namespace bench {

struct Measurement {
  Outcome outcome;
  long peakKilobytes = 0;
};

Measurement measureInChild(const std::string& directory, const std::function<Outcome()>& work);

}  // namespace bench
