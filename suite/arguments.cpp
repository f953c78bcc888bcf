/*
 * Walks a command line with a single cursor shared by all the reading methods. next_option files
 * plain words until it meets an option, then leaves the cursor on the word after it; the value
 * methods consume words from there. The caller must therefore take an option's values before
 * asking for the next option, or they are filed as files.
 */
#include "suite/arguments.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "suite/error.h"

namespace suite {

namespace {

bool is_option(const std::string& word) {
  return word.size() >= 2 && word[0] == '-';
}

bool is_profile_name(const std::string& word) {
  for (std::string_view ending : {".prob", ".kde"}) {
    if (word.size() > ending.size() &&
        word.compare(word.size() - ending.size(), ending.size(), ending) == 0)
      return true;
  }
  return false;
}

}  // namespace

// Keeps a reference, so the caller's vector must outlive this object.
Arguments::Arguments(const std::vector<std::string>& args, std::size_t first)
    : args_(args), i_(first) {}

bool Arguments::next_option(std::vector<std::string>& files) {
  for (; i_ < args_.size(); ++i_) {
    const std::string& arg = args_[i_];
    if (options_done_ || !is_option(arg)) {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done_ = true;
      continue;
    }
    std::size_t equals = arg.find('=');
    // Only a double dash splits at '=': "--a=b" gives name "--a" and value "b", while "-a=b" stays
    // whole as the name.
    has_inline_value_ = arg.rfind("--", 0) == 0 && equals != std::string::npos;
    name_ = has_inline_value_ ? arg.substr(0, equals) : arg;
    inline_value_ = has_inline_value_ ? arg.substr(equals + 1) : "";
    ++i_;
    return true;
  }
  return false;
}

std::string Arguments::value() {
  if (has_inline_value_) return inline_value_;
  // The next word is taken even if it starts with '-', so "-5" can be a value here, whereas
  // values() would stop at it.
  if (i_ >= args_.size()) throw Error(name_ + " needs a value");
  return args_[i_++];
}

std::vector<std::string> Arguments::values() {
  if (has_inline_value_) return {inline_value_};
  std::vector<std::string> words;
  while (i_ < args_.size() && !is_option(args_[i_]))
    words.push_back(args_[i_++]);
  return words;
}

std::vector<std::string> Arguments::file_names() {
  if (has_inline_value_) return split_list(inline_value_);
  // Only the first word is tested for a comma; if it has one, that word is the whole list.
  if (i_ < args_.size() && !is_option(args_[i_]) &&
      args_[i_].find(',') != std::string::npos) {
    return split_list(args_[i_++]);
  }
  std::vector<std::string> words;
  while (i_ < args_.size() && !is_option(args_[i_]) &&
         !is_profile_name(args_[i_])) {
    words.push_back(args_[i_++]);
  }
  return words;
}

std::vector<std::string> split_list(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = list.find(',', start);
    // At the last name comma is npos, and substr clips the oversized count to the end. An empty
    // list gives one empty name.
    names.push_back(list.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return names;
}

void Arguments::no_value() const {
  if (has_inline_value_) throw Error(name_ + " takes no value");
}

namespace {

template <class Number>
std::optional<Number> number_filling(std::string_view text) {
  Number value{};
  auto [ptr, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed: "12x" parses without an error but stops before the end.
  if (ec != std::errc{} || ptr != text.data() + text.size())
    return std::nullopt;
  return value;
}

}  // namespace

std::optional<int> whole_number(std::string_view text) {
  return number_filling<int>(text);
}

std::optional<double> finite_number(std::string_view text) {
  std::optional<double> value = number_filling<double>(text);
  // std::from_chars accepts "inf" and "nan" as doubles, so they are turned away here.
  if (value && !std::isfinite(*value)) return std::nullopt;
  return value;
}

}  // namespace suite
