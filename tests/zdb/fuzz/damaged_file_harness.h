// The damaged-file harness: a byte string becomes one of the program's data
// files in a private working directory and is driven through the engine's
// entry point the way the program drives it (open, counts, key and record
// order walks, gets, a change and an add, close), then checked and dumped as
// zdbtool does. Whatever the bytes, every statement must come back with an
// error code; anything else (an exception past the entry point, an unknown
// code, an internal error report of the wrong form, a table or file left
// behind after Close, a crash of the check or the dump, a file the check
// passes and the dump cannot read) is a fault of the engine and is returned
// as a finding.
//
// The variety of the run is chosen by the header's reserved byte (offset 18),
// which the engine never reads, so valid files of the engine are valid seeds
// as they are: bits 0..2 choose the declaration (0 and 5..7 the names file),
// bit 3 a read-only open, bit 4 an open that denies writes to others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zdbfuzz {

struct HarnessOutcome {
  std::vector<std::string> faults;       // empty: the engine behaved
  int openError = 0;                     // the Open's error code
  int internalErrorReports = 0;          // run-time error reports seen
  std::size_t integrityFindings = 0;     // what the integrity check found
  int dumpError = 0;                     // the dump's result
};

HarnessOutcome runDamagedFile(const std::uint8_t* data, std::size_t size);

}  // namespace zdbfuzz
