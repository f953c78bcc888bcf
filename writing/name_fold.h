// File names as a file system that does not tell case apart, or that
// normalises Unicode (as macOS does), compares them: two names it may take
// for one file have the same folded form.
#pragma once

#include <string>
#include <string_view>

namespace writing {

// The canonical caseless form of a name: its characters decomposed
// canonically, case folded in full ("Straße" as "strasse"), decomposed again
// and their combining marks put in canonical order. Bytes that are not
// UTF-8 are kept as they are, so that they stay apart from every character.
std::string folded_name(std::string_view name);

}  // namespace writing
