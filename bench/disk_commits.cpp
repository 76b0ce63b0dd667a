/*
 * Interposes fsync and fdatasync: each wrapper raises one shared atomic counter, then calls the
 * next definition in library search order, looked up once on its first call.
 */
#include "bench/disk_commits.h"

#include <atomic>
#include <dlfcn.h>

namespace {

std::atomic<std::uint64_t> commits{0};

using SyncFunction = int (*)(int);

SyncFunction libraryFunction(const char* name) {
  // RTLD_NEXT skips the program's own definition; an ordinary lookup could find the wrapper again
  // and recurse without end.
  return reinterpret_cast<SyncFunction>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static const SyncFunction real = libraryFunction("fsync");
  ++commits;
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static const SyncFunction real = libraryFunction("fdatasync");
  ++commits;
  return real(fd);
}

namespace bench {

std::uint64_t diskCommits() { return commits.load(); }

}  // namespace bench
