// Several programs adding, changing and deleting records of one file at
// once, each operation bracketed by the header lock, writer and release
// protocol, while another program reads. Afterwards the file must hold
// exactly what the programs' operations add up to (no lost update, no torn
// record) and be structurally sound. Bounded by a count of operations.
#include <random>
#include <vector>

#include "tests/zdb/engine_operations.h"
#include "tests/zdb/other_program.h"

namespace zdb::testing {
namespace {

using zdbtest::OtherProgram;

constexpr int kWriters = 4;
constexpr int kOperationsEach = 120;
constexpr int kReads = 60;

// A record that shows whether it is whole: its data is one byte repeated, as
// many times as its first byte says (times 16).
ZdbRecord rowFor(const std::string& key, std::uint32_t draw) {
  const auto fill = static_cast<char>('A' + draw % 26);
  const auto units = static_cast<std::uint8_t>(1 + draw % 200);
  return rec(key, std::string(1, static_cast<char>(units)) + std::string(units * 16u, fill));
}

bool whole(const Bytes& bytes, std::size_t keyLength) {
  if (bytes.size() <= keyLength) return false;
  const std::size_t units = bytes[keyLength];
  if (bytes.size() != keyLength + 1 + units * 16) return false;
  for (std::size_t i = keyLength + 2; i < bytes.size(); ++i) {
    if (bytes[i] != bytes[keyLength + 1]) return false;
  }
  return true;
}

std::uint32_t counterValue(ZdbFile& file) {
  auto r = findRecord(file, keyOf("counter"));
  return r ? static_cast<std::uint32_t>(std::stoul(textOf(r->data()))) : 0;
}

// One writer's operations on its own keys, applied to a file or, with a null
// file, only to the model: the same sequence either way.
int runWriter(int writer, ZdbFile* file, Model& model) {
  std::mt19937 rng(static_cast<unsigned>(100 + writer));
  int failures = 0;
  for (int op = 0; op < kOperationsEach; ++op) {
    const std::string key = "w" + std::to_string(writer) + "-" + std::to_string(rng() % 25);
    const bool remove = rng() % 4 == 0;
    const ZdbRecord row = rowFor(key, rng());
    if (remove) model.erase(key);
    else model[key] = row.bytes;
    if (!file) continue;
    const int error = asWriter(*file, [&] {
      if (remove) {
        if (findRecord(*file, keyOf(key))) removeRecord(*file, keyOf(key));
      } else {
        insertRecord(*file, row);
      }
      insertRecord(*file, rec("counter", std::to_string(counterValue(*file) + 1)));
    });
    if (error != 0) ++failures;
  }
  return failures;
}

TEST(LoadTest, ConcurrentWritersLoseNothingAndTearNothing) {
  TempDir dir;
  const std::string path = dir.file("load.zdb");
  {
    auto file = openOrDie(path);
    ASSERT_EQ(asWriter(*file, [&] { insertRecord(*file, rec("counter", "0")); }), 0);
  }
  std::vector<std::unique_ptr<OtherProgram>> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(std::make_unique<OtherProgram>([&path, w](OtherProgram&) {
      int error = 0;
      auto file = openZdbFile(path, readWrite(), error);
      if (!file) return 100;
      Model ignored;
      return runWriter(w, file.get(), ignored);
    }));
  }
  OtherProgram reader([&path](OtherProgram&) {
    auto file = openOrDie(path, readOnlyMode());
    std::uint32_t lastCount = 0;
    for (int i = 0; i < kReads; ++i) {
      Model seen;
      if (asReader(*file, [&] { seen = contentsOf(*file); }) != 0) return 1;
      for (const auto& [key, bytes] : seen) {
        if (key.empty() || key == "counter") continue;
        if (!whole(bytes, key.size())) return 2;
      }
      const std::uint32_t count = static_cast<std::uint32_t>(std::stoul(textOf(ByteView(seen["counter"]).subspan(7))));
      if (count < lastCount) return 3;
      lastCount = count;
    }
    return 0;
  });

  int failures = 0;
  for (auto& w : writers) failures += w->exitCode();
  EXPECT_EQ(reader.exitCode(), 0);
  EXPECT_EQ(failures, 0);

  Model expected;
  for (int w = 0; w < kWriters; ++w) runWriter(w, nullptr, expected);
  expected["counter"] = rec("counter", std::to_string(kWriters * kOperationsEach)).bytes;
  auto file = openOrDie(path, readOnlyMode());
  const Model stored = readContents(*file);
  EXPECT_EQ(stored.size(), expected.size());
  EXPECT_TRUE(stored == expected) << "lost or torn updates";
  const auto findings = checkFileStructure(*file);
  EXPECT_TRUE(findings.empty()) << findings.front();
  std::printf("load: %d writing processes and 1 reading, %d operations, %d reads, %d failures\n", kWriters,
              kWriters * kOperationsEach, kReads, failures);
}

}  // namespace
}  // namespace zdb::testing
