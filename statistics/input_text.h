// An input of check or import as its caller has it: a file's path, or that
// file's bytes in memory under a label.
#pragma once

#include <optional>
#include <string>

namespace statistics {

// Read from the file `label` names, or, where `text` is given, from those
// bytes, `label` then naming them in findings, notes and refusals.
struct InputText {
  std::string label;
  std::optional<std::string> text;
};

}  // namespace statistics
