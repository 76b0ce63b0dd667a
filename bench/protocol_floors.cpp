/*
 * Times three small file operations and returns the mean seconds of one. Each public function
 * passes secondsPerStep a factory, which builds the repeated step from the descriptor of a fresh
 * scratch file. The work runs through measureInChild, and only the loop lies between the two clock
 * readings, not the creation of the file or of the step.
 */
#include "bench/protocol_floors.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/child_run.h"
#include "zdb/lock_region.h"

namespace bench {

namespace {

constexpr std::int32_t kSharedReadWrite = 0x42;  // the program's open mode

// The seconds one repetition of a step takes on a scratch file of 4 KiB, or
// 0; makeStep(fd) gives the step, called with the repetition's number.
template <typename MakeStep>
double secondsPerStep(const std::string& directory, const char* fileName, int repetitions, MakeStep makeStep) {
  const Measurement m = measureInChild(directory, [&] {
    Outcome outcome;
    const int fd = ::open(fileName, O_RDWR | O_CREAT | O_TRUNC, 0644);
    const char zeros[4096] = {};
    if (fd < 0 || ::pwrite(fd, zeros, sizeof zeros, 0) != static_cast<ssize_t>(sizeof zeros)) {
      fail(outcome, std::string("cannot create ") + fileName);
      return outcome;
    }
    auto step = makeStep(fd);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repetitions; ++i) {
      if (!step(i)) {
        // The time is still computed after the break, but the noted error makes the caller get 0
        // instead of it.
        fail(outcome, std::string("the probe on ") + fileName + " failed");
        break;
      }
    }
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repetitions;
    ::close(fd);
    ::unlink(fileName);
    return outcome;
  });
  return m.outcome.error[0] == '\0' ? m.outcome.seconds : 0;
}

}  // namespace

double diskCommitSeconds(const std::string& directory) {
  return secondsPerStep(directory, "commit-probe", 100, [](int fd) {
    return [fd](int i) {
      // The first byte is the repetition's number, 0 to 99, so that consecutive repetitions write
      // different data.
      char block[4096] = {static_cast<char>(i)};
      return ::pwrite(fd, block, sizeof block, 0) == static_cast<ssize_t>(sizeof block) && ::fdatasync(fd) == 0;
    };
  });
}

double operationCycleSeconds(const std::string& directory) {
  // The engine's own locks, taken as for each operation on a shared file.
  return secondsPerStep(directory, "cycle-probe", 100000, [](int fd) {
    // The step owns the locks, so one FileLocks serves all repetitions and its construction stays
    // out of the measured time.
    return [fd, locks = std::make_unique<zdb::FileLocks>(fd, kSharedReadWrite)](int) {
      char header[512];
      locks->acquireHeaderLock();
      const bool read = ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
      locks->releaseHeaderLock();
      return read;
    };
  });
}

double pageReadSeconds(const std::string& directory) {
  return secondsPerStep(directory, "read-probe", 100000, [](int fd) {
    return [fd](int) {
      char block[4096];
      // The offset stays 0, a block the set-up has just written.
      return ::pread(fd, block, sizeof block, 0) == static_cast<ssize_t>(sizeof block);
    };
  });
}

}  // namespace bench
