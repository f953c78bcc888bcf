// A test of the unit table in a folder of its own, as the current
// directory: every connection closed and the folder removed at its end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "unit_table.h"

namespace runtime_test {

class UnitFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pdprofile-units-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    runtime::_close_all();
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  std::filesystem::path old_cwd_;
};

}  // namespace runtime_test
