/*
 * Each wrapper finds the C library's function of the same name, adds one to a process-wide total
 * and forwards the call unchanged. The totals are never reset, so a caller measures a stretch of
 * work by subtracting two readings.
 */
#include "bench/system_calls.h"

#include <dlfcn.h>
#include <sys/types.h>

#include <atomic>

namespace {

std::atomic<std::uint64_t> commits{0};
std::atomic<std::uint64_t> reads{0};

template <typename Function>
Function libraryFunction(const char* name) {
  // RTLD_NEXT searches only the objects after this one; a default search could find the wrapper
  // itself and recurse without end.
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using SyncFunction = int (*)(int);
using ReadFunction = ssize_t (*)(int, void*, size_t, off_t);

}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = libraryFunction<SyncFunction>("fsync");
  // Counted before the call, so a sync that fails counts too.
  ++commits;
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static const auto real = libraryFunction<SyncFunction>("fdatasync");
  ++commits;
  return real(fd);
}

// With 64-bit file offsets, as here, pread and pread64 are one function
// under two names; a caller may use either.
extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  static const auto real = libraryFunction<ReadFunction>("pread");
  ++reads;
  return real(fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
  static const auto real = libraryFunction<ReadFunction>("pread64");
  ++reads;
  return real(fd, buffer, count, offset);
}

namespace bench {

std::uint64_t diskCommits() { return commits.load(); }
std::uint64_t fileReads() { return reads.load(); }

}  // namespace bench
