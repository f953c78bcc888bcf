// The companions' options, each tool's as one table read the one way: an
// option's spellings, the commands it serves and what it sets, so options
// the tools share are spelt and read alike.
#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "suite/arguments.h"
#include "suite/error.h"

namespace suite {

inline constexpr unsigned kEveryCommand = ~0u;

template <class Line>
struct Option {
  std::string_view name;   // "--output"
  std::string_view alias;  // "-o", or empty
  unsigned commands;       // bit i for the i-th command; kEveryCommand
  void (*set)(Line&, Arguments&);
};

// Reads every option and file; "-h" and "--help" stop the reading and
// return true. `command` is the bit of the command given (kEveryCommand for
// a tool of one command) and `command_word` its name in messages. Throws
// suite::Error for an option the table lacks or the command does not
// take.
template <class Line>
bool read_options(Arguments& words, std::span<const Option<Line>> table,
                  unsigned command, const std::string& command_word,
                  const std::string& tool, Line& line,
                  std::vector<std::string>& files) {
  while (words.next_option(files)) {
    const std::string& name = words.name();
    if (name == "-h" || name == "--help") {
      words.no_value();
      return true;
    }
    auto known = std::find_if(table.begin(), table.end(), [&](const auto& o) {
      return o.name == name || (!o.alias.empty() && o.alias == name);
    });
    if (known == table.end() || (known->commands & command) == 0) {
      std::string message = "unknown option " + name;
      if (!command_word.empty()) message += " for " + command_word;
      message += " (see " + tool + " --help)";
      throw Error(message);
    }
    known->set(line, words);
  }
  return false;
}

// The values options share.

// A file name, never empty.
std::string file_name_value(Arguments& words);

// LOW:HIGH, two finite numbers with LOW below HIGH (the colon after the
// first character, so that LOW may have a sign); throws suite::Error
// "OPTION needs LOW:HIGH, ..." naming the text otherwise. Each number is
// read by `number` (none for a text that is no finite number): the
// companions' finite_number, or pdprofile's own reading of its answers.
struct RangeValue {
  double low, high;
};
using NumberReading = std::optional<double> (*)(std::string_view);
RangeValue range_value(const std::string& option, const std::string& text,
                       NumberReading number = finite_number);
// The refusal range_value throws, for a caller that narrows the numbers.
Error range_refusal(const std::string& option, const std::string& text);

// A whole number of UNITS from low to high filling the text.
int whole_number_value(Arguments& words, const char* units, int low, int high);

}  // namespace suite
