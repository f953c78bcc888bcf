/*
 * Reads an option's value and checks it as a non-empty file name or a whole number in range,
 * throwing an Error that names the option otherwise.
 */
#include "profiles/options.h"

#include <optional>

namespace profiles {

std::string file_name_value(Arguments& words) {
  std::string name = words.value();
  if (name.empty()) throw Error(words.name() + " needs a file name");
  return name;
}

int whole_number_value(Arguments& words, const char* units, int low, int high) {
  std::string text = words.value();
  std::optional<int> number = whole_number(text);
  // Both bounds are allowed: from 1 to 8, 8 passes and 9 throws. The empty case is tested first,
  // so *number is never read without a value.
  if (!number || *number < low || *number > high) {
    throw Error(words.name() + " needs a whole number of " + units + " from " +
                std::to_string(low) + " to " + std::to_string(high) +
                ", not \"" + text + "\"");
  }
  return *number;
}

}  // namespace profiles
