// Stopwatch: times the measured part of a workload and counts the disk
// commits and file reads made in it, into the run's outcome. It stops when told or when it
// goes out of scope.
#pragma once

#include <chrono>
#include <cstdint>

#include "bench/bench_workload.h"
#include "bench/system_calls.h"

namespace bench {

class Stopwatch {
 public:
  explicit Stopwatch(Outcome& outcome)
      : outcome_(outcome),
        start_(std::chrono::steady_clock::now()),
        commitsAtStart_(diskCommits()),
        readsAtStart_(fileReads()) {}
  ~Stopwatch() { stop(); }

  void stop() {
    if (stopped_) return;
    stopped_ = true;
    outcome_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    outcome_.diskCommits = diskCommits() - commitsAtStart_;
    outcome_.fileReads = fileReads() - readsAtStart_;
  }

 private:
  Outcome& outcome_;
  std::chrono::steady_clock::time_point start_;
  std::uint64_t commitsAtStart_;
  std::uint64_t readsAtStart_;
  bool stopped_ = false;
};

}  // namespace bench
