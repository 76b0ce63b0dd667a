// Fixtures of the driver tests: a people table declared like the program's
// files (a unique number, a city key with duplicates, an optional
// case-insensitive name key, a descending score key with duplicates, one
// memo), run in a fresh working directory, and a recorder of the engine's
// error state.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "zdb/declaration.h"
#include "zdb/engine_error.h"
#include "zdb/record_descriptor.h"
#include "zdb/statements.h"

namespace zdbtest {

using namespace statements;

// The working directory of one test, removed afterwards.
class WorkingDirectory {
 public:
  WorkingDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zdbdriver-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~WorkingDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// Field layout of a people row.
inline constexpr std::uint16_t kNumberAt = 0, kNameAt = 4, kNameLength = 20, kCityAt = 24, kCityLength = 10,
                               kScoreAt = 34, kPeopleLength = 38, kMemoSize = 700;

inline zdb::Bytes peopleDescriptor() {
  return zdb::RecordDescriptorBuilder("PEO:RECORD")
      .field(zdb::kLong, kNumberAt, "PEO:NUMBER")
      .text(zdb::kString, kNameAt, "PEO:NAME", kNameLength)
      .text(zdb::kString, kCityAt, "PEO:CITY", kCityLength)
      .field(zdb::kLong, kScoreAt, "PEO:SCORE")
      .finish();
}

struct People : zdb::FileDeclaration {
  explicit People(std::string name = "people.dat", std::uint8_t attributes = zdb::kMayCreate)
      : FileDeclaration(std::move(name), attributes, kPeopleLength, peopleDescriptor()) {
    addKey("PEO:KEY_NUMBER", 0, {1});
    addKey("PEO:KEY_CITY", zdb::kKeyDuplicates, {3});
    addKey("PEO:KEY_NAME", zdb::kKeyOptional | zdb::kKeyCaseInsensitive, {2});
    addKey("PEO:KEY_SCORE", zdb::kKeyDuplicates, {static_cast<std::uint16_t>(4 | zdb::kDescending)});
    addMemo("PEO:NOTES", kMemoSize);
  }
  const zdb::KeyDeclaration& byNumber() const { return keys[0]; }
  const zdb::KeyDeclaration& byCity() const { return keys[1]; }
  const zdb::KeyDeclaration& byName() const { return keys[2]; }
  const zdb::KeyDeclaration& byScore() const { return keys[3]; }

  void setText(std::uint16_t at, std::uint16_t length, const std::string& text) {
    std::memset(record.data() + at, ' ', length);
    std::memcpy(record.data() + at, text.data(), std::min<std::size_t>(length, text.size()));
  }
  std::string text(std::uint16_t at, std::uint16_t length) const {
    std::string t(reinterpret_cast<const char*>(record.data() + at), length);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  void setLong(std::uint16_t at, std::int32_t value) { std::memcpy(record.data() + at, &value, 4); }
  std::int32_t getLong(std::uint16_t at) const {
    std::int32_t v;
    std::memcpy(&v, record.data() + at, 4);
    return v;
  }
  void set(std::int32_t number, const std::string& name, const std::string& city, std::int32_t score,
           const std::string& notes = "") {
    setLong(kNumberAt, number);
    setText(kNameAt, kNameLength, name);
    setText(kCityAt, kCityLength, city);
    setLong(kScoreAt, score);
    setNotes(notes);
  }
  void setNotes(const std::string& notes) {
    std::memset(memos[0].buffer.data(), ' ', kMemoSize);
    std::memcpy(memos[0].buffer.data(), notes.data(), std::min<std::size_t>(kMemoSize, notes.size()));
  }
  std::string notes() const {
    std::string t(memos[0].buffer.begin(), memos[0].buffer.end());
    const auto end = t.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : t.substr(0, end + 1);
  }
  std::int32_t number() const { return getLong(kNumberAt); }
  std::string name() const { return text(kNameAt, kNameLength); }
  std::string city() const { return text(kCityAt, kCityLength); }
  std::int32_t score() const { return getLong(kScoreAt); }
};

inline int error() { return zdb::lastErrorCode(); }

// Creates and opens (read/write, deny none) a people file.
inline void createAndOpen(People& people) {
  Create(people);
  ASSERT_EQ(error(), 0);
  Open(people, 0x42);
  ASSERT_EQ(error(), 0);
}

// Adds rows 1..count, named "n1".."nN", all in city "c", scored by number.
inline void addNumberedPeople(People& people, int count) {
  for (int i = 1; i <= count; ++i) {
    people.set(i, "n" + std::to_string(i), "c", i);
    Add(people);
  }
}

}  // namespace zdbtest
