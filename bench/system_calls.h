// Counts this process's disk commits (fsync and fdatasync calls) and its
// positioned reads of files (pread and pread64), the engine's and SQLite's
// alike: the program defines these functions itself, counts, and passes each
// call on to the C library. SQLite, a shared library, reaches them because
// the benchmark exports its symbols.
#pragma once

#include <cstdint>

namespace bench {

std::uint64_t diskCommits();
std::uint64_t fileReads();

}  // namespace bench
