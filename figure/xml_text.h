// Any text made fit to go into an SVG document.
#pragma once

#include <string>
#include <string_view>

namespace figure {

// `text` made safe as XML character data or an attribute value: markup
// characters escaped, control characters shown as '?', and bytes that are
// not UTF-8 replaced by U+FFFD, so that any file name or title keeps the
// document well-formed.
std::string xml_text(std::string_view text);

}  // namespace figure
