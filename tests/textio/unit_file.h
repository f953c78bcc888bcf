// A temporary file connected to a unit for the length of a test.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "record_io.h"

namespace testing_io {

// Writes the given content to a fresh file in /tmp and opens it on the unit; the destructor closes
// the unit, then deletes the file.
class UnitFile {
 public:
  explicit UnitFile(const std::string& content, int32_t unit = 31)
      : unit_(unit) {
    char pattern[] = "/tmp/pdprofile-unit-XXXXXX";
    int fd = ::mkstemp(pattern);
    ::close(fd);
    path_ = pattern;
    // The unnamed stream is destroyed at the end of this statement, which flushes the content
    // before the unit opens the file.
    std::ofstream(path_, std::ios::binary) << content;
    rio::open_unit(unit_, path_, "OLD");
  }
  ~UnitFile() {
    rio::close_unit(unit_);
    std::remove(path_.c_str());
  }
  UnitFile(const UnitFile&) = delete;
  UnitFile& operator=(const UnitFile&) = delete;

  int32_t unit() const { return unit_; }
  const std::string& path() const { return path_; }

 private:
  int32_t unit_;
  std::string path_;
};

}  // namespace testing_io
