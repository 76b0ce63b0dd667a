// libFuzzer target: the input is a data file, driven through the engine's
// entry point by the damaged-file harness. A fault the harness finds stops the
// run, so that the fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "tests/zdb/fuzz/damaged_file_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zdbfuzz::HarnessOutcome outcome = zdbfuzz::runDamagedFile(data, size);
  if (outcome.faults.empty()) return 0;
  for (const std::string& fault : outcome.faults) std::fprintf(stderr, "fault: %s\n", fault.c_str());
  std::abort();
}
