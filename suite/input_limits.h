// The bounds of what the companions read, so that no input (a file without
// line ends, /dev/zero, a pipe that never ends a line) costs more memory
// than its data needs.
#pragma once

#include <cstddef>

namespace suite {

// The longest line of a profile or a sample file: a longer one is refused,
// "FILE:LINE: line longer than 1 MB", once that much of it is read.
// pdprofile itself reads lines of any length.
inline constexpr std::size_t kLongestLine = std::size_t{1} << 20;
inline constexpr const char* kLongestLineText = "1 MB";

// The most rows of a profile file, 64 times pdprofile's 16,384.
inline constexpr std::size_t kMostRows = std::size_t{1} << 20;

}  // namespace suite
