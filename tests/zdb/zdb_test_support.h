// Shared fixtures of the engine tests: a temporary directory per test, files
// opened read/write, and records built from text.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "zdb/btree.h"
#include "zdb/file_state.h"  // the tests look inside the file object
#include "zdb/flush.h"
#include "zdb/integrity_check.h"

namespace zdb::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zdbtest-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline OpenMode readWrite() { return {FileAccess::readWrite, FileSharing::denyNone, true}; }
inline OpenMode readOnlyMode() { return {FileAccess::read, FileSharing::denyNone, false}; }

inline ZdbFilePtr openOrDie(const std::string& path, OpenMode mode = readWrite()) {
  int error = 0;
  auto file = openZdbFile(path, mode, error);
  EXPECT_EQ(error, 0) << path;
  return file;
}

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline ZdbRecord rec(const std::string& key, const std::string& data = "") {
  ZdbRecord r;
  r.bytes = bytesOf(key + data);
  r.keyLength = static_cast<std::uint16_t>(key.size());
  return r;
}

inline ByteView keyOf(const std::string& key) {
  return ByteView(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
}

inline std::string textOf(ByteView bytes) { return std::string(bytes.begin(), bytes.end()); }

// Checks that every byte the file's kept frames hold is the byte on disk
// and that no two frames hold the same byte; returns how many they hold.
inline std::size_t expectKeptFramesOnDisk(ZdbFile& file) {
  const auto length = static_cast<std::size_t>(file.dos.length());
  Bytes disk(length), kept(length);
  EXPECT_EQ(file.dos.readAt(0, disk.data(), length), static_cast<std::int64_t>(length));
  std::vector<FrameCache::Stretch> missing;
  file.frames.copyKept(0, kept, missing);
  missing.push_back({length, 0});
  std::size_t held = 0;
  for (std::size_t i = 0, from = 0; i < missing.size(); from = missing[i].offset + missing[i].length, ++i) {
    const std::size_t to = missing[i].offset;
    held += to - from;
    EXPECT_TRUE(std::equal(kept.begin() + from, kept.begin() + to, disk.begin() + from)) << "kept at " << from;
  }
  EXPECT_EQ(held, file.frames.heldBytes());
  return held;
}

}  // namespace zdb::testing
