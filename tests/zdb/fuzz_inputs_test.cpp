// Replays the kept fuzzer inputs (tests/zdb/fuzz_inputs/: the engine's own
// files, structured damage of them, and every input the fuzzer found a fault
// with) through the damaged-file harness: none may make the engine fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/zdb/fuzz/damaged_file_harness.h"

namespace {

std::vector<std::uint8_t> readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::filesystem::path> keptInputs() {
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(ZDB_FUZZ_INPUTS)) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

TEST(FuzzInputs, NoKeptInputMakesTheEngineFault) {
  const auto inputs = keptInputs();
  ASSERT_FALSE(inputs.empty());
  for (const auto& path : inputs) {
    SCOPED_TRACE(path.filename().string());
    const std::vector<std::uint8_t> bytes = readAll(path);
    const zdbfuzz::HarnessOutcome outcome = zdbfuzz::runDamagedFile(bytes.data(), bytes.size());
    EXPECT_EQ(outcome.faults, std::vector<std::string>{});
  }
}

// The harness itself sees what it must: a sound names file opens and checks
// and dumps clean; garbage with a header's length is refused with 36.
TEST(FuzzInputs, HarnessTellsSoundFromDamaged) {
  const std::vector<std::uint8_t> sound = readAll(std::filesystem::path(ZDB_FUZZ_INPUTS) / "names-small");
  const zdbfuzz::HarnessOutcome good = zdbfuzz::runDamagedFile(sound.data(), sound.size());
  EXPECT_EQ(good.openError, 0);
  EXPECT_EQ(good.integrityFindings, 0u);
  EXPECT_EQ(good.internalErrorReports, 0);
  EXPECT_EQ(good.dumpError, 0);

  const std::vector<std::uint8_t> garbage(600, 0x5A);
  const zdbfuzz::HarnessOutcome bad = zdbfuzz::runDamagedFile(garbage.data(), garbage.size());
  EXPECT_EQ(bad.openError, 36);
  EXPECT_GT(bad.integrityFindings, 0u);
  EXPECT_NE(bad.dumpError, 0);
  EXPECT_EQ(bad.faults, std::vector<std::string>{});
}

}  // namespace
