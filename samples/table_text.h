// The bytes of a table as UTF-8 text: spreadsheets save CSV as UTF-8 (with
// or without a byte-order mark), UTF-16 ("Unicode text") or the Windows
// code page; each is read as what it is, and a binary file is refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace samples {

// The table's text as UTF-8. `content` is returned as it stands (less a
// byte-order mark) when it is UTF-8 already; else the decoded text is
// stored in `decoded` and a note for the user names the encoding read.
// Throws suite::Error for a file that is not text.
std::string_view table_utf8(const std::string& path, const std::string& content,
                            std::string& decoded,
                            std::vector<std::string>& notes);

// Whether the first bytes of a file are those of a binary file rather than
// text in any of the encodings above (NUL bytes that UTF-16 cannot
// explain).
bool looks_binary(std::string_view start);

// A cell's text as it may stand in a note on one line: NUL bytes, line
// ends and other control bytes written as \0, \n, \r, \xHH.
std::string visible(std::string_view cell);

}  // namespace samples
