// Counts the disk commits (fsync and fdatasync calls) of this process, the
// engine's and SQLite's alike: the program defines both functions itself,
// counts, and passes each call on to the C library. SQLite, a shared library,
// reaches them because the benchmark exports its symbols.
#pragma once

#include <cstdint>

namespace bench {

std::uint64_t diskCommits();

}  // namespace bench
