// Test support: a fixture with a temporary folder of its own, removed after
// the test, under which the test makes the data folders it works in.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace toolstest {

class TemporaryRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorb-tools-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // The path of a folder below the root (not made).
  std::string folder(const std::string& name) const { return (root_ / name).string(); }

  std::filesystem::path root_;
};

}  // namespace toolstest
