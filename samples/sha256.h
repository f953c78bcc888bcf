// SHA-256 of a text, as sha256sum prints it: the checksum a KDE's record
// keeps of its KDE, so that a pair of files from two runs is told.
#pragma once

#include <string>
#include <string_view>

namespace samples {

// 64 lowercase hexadecimal digits.
std::string sha256_hex(std::string_view text);

}  // namespace samples
