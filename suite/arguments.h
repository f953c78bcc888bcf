// The companion tools' command lines, word by word: files, options and
// their values, in the one form both tools accept.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace suite {

// Walks the arguments: a word not starting with '-' (or "-" itself, or any
// word after "--") is a file; "--name=value" and "--name value" give an
// option with its value, as does "-o value". Errors are suite::Error.
class Arguments {
 public:
  explicit Arguments(const std::vector<std::string>& args,
                     std::size_t first = 0);

  // The next option's name, filing every file met on the way; false at the
  // end.
  bool next_option(std::vector<std::string>& files);
  const std::string& name() const { return name_; }
  // The option's value: after '=' or the next word.
  std::string value();
  // Throws when the option was given a value after '='.
  void no_value() const;
  // The option's values: the one after '=', or every following word up to
  // the next option.
  std::vector<std::string> values();
  // The file names the option takes, for --samples: a comma list in one
  // word (an empty name stands for none), or else every following word up
  // to the next option or the first profile (a name ending in .prob or
  // .kde).
  std::vector<std::string> file_names();

 private:
  const std::vector<std::string>& args_;
  std::size_t i_;
  bool options_done_ = false;
  std::string name_, inline_value_;
  bool has_inline_value_ = false;
};

// The names of a comma list; "a,,b" has an empty one between.
std::vector<std::string> split_list(const std::string& list);

// Option values as numbers: the number filling the whole text, as
// std::from_chars reads it (no blanks, no '+'); none for any other text.
std::optional<int> whole_number(std::string_view text);
// ... and none for a NaN, an infinity or a value beyond the double range.
std::optional<double> finite_number(std::string_view text);

}  // namespace suite
