/*
 * Reads the option values the tools share and turns a bad one into a suite::Error that names the
 * option and, for a range or a whole number, quotes the text given.
 */
#include "suite/options.h"

#include <optional>

namespace suite {

std::string file_name_value(Arguments& words) {
  std::string name = words.value();
  if (name.empty()) throw Error(words.name() + " needs a file name");
  return name;
}

RangeValue range_value(const std::string& option, const std::string& text,
                       NumberReading number) {
  // The search starts at index 1, so ":5" has no separator and is refused, and "1:2:3" splits into
  // "1" and "2:3".
  std::size_t colon = text.find(':', 1);
  std::optional<double> low, high;
  if (colon != std::string::npos) {
    low = number(std::string_view(text).substr(0, colon));
    high = number(std::string_view(text).substr(colon + 1));
  }
  // Negating the comparison refuses a NaN bound as well as equal or reversed ones.
  if (!low || !high || !(*low < *high)) throw range_refusal(option, text);
  return {*low, *high};
}

Error range_refusal(const std::string& option, const std::string& text) {
  return Error(option + " needs LOW:HIGH, two numbers with LOW below HIGH, " +
               "not \"" + text + "\"");
}

int whole_number_value(Arguments& words, const char* units, int low, int high) {
  std::string text = words.value();
  std::optional<int> number = whole_number(text);
  if (!number || *number < low || *number > high) {
    throw Error(words.name() + " needs a whole number of " + units + " from " +
                std::to_string(low) + " to " + std::to_string(high) +
                ", not \"" + text + "\"");
  }
  return *number;
}

}  // namespace suite
