// Fuzz target: free-form input statements on a file, against a model.
//
// A statement ends the whole process (exit 255 through the run-time report)
// when a value text fails the numeric check, when a repeat count holds a
// character other than a digit, and at end of file without the signal.
// The fuzzer keeps to inputs that do none of these:
//  - the unit is read with the end-of-file signal, and the run has the
//    relaxed numeric check (KORVEN_RT_FLAGS=-relaxed_input), under which any
//    value text made of digits, "+", "-", "." and "E" passes, and so does any
//    text led (after one sign) by N;
//  - the first input byte gives the number of items of every statement
//    (1 to 4); every other byte is one byte of the file. Bytes of the
//    alphabet  0-9 . E + - N , / * blank tab LF CR  stay as they are, and so
//    does any byte inside a value text that starts with N (binary bytes and
//    bytes above 127 reach the reader this way); elsewhere the bytes A0 and
//    A1 stand for 3000 zeros and 3000 blanks while the file is below 12000
//    bytes (files beyond the 8192-byte block, long records and long value
//    texts), and other bytes are mapped into the alphabet;
//  - an asterisk is kept only after a value text of digits alone (a repeat
//    count), an N only where it starts a value text, and a slash is not kept
//    right after a comma (blanks and record ends between them aside): after
//    a value that ended its record, such a comma separates and the slash
//    would start a value text of its own. What is not kept becomes a blank.
// Properties, for every statement until end of file and one statement after
// it:
//  - the status and every item agree with a model of the statement that
//    works on the file cut into records (LF, CR LF and a lone CR each end
//    one, the text after the last of them is a last record) and each record
//    into value texts, repeat counts, commas and slashes. Items are filled with
//    a sentinel before each statement: a null, an item after a slash or after
//    end of file keeps the sentinel's bit pattern; an item given a value holds
//    the conversion of the model's value text, so the items of one repeat count
//    are equal and no value comes from the discarded rest of a record or
//    from beyond the data;
//  - no statement crashes, reads or writes outside its buffers (sanitizers
//    and the library's bounds assertions), or hangs (the fuzzer's timeout);
//    the number of statements is bounded by the number of records.
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numeric_parse.h"
#include "record_io.h"

namespace {

constexpr int32_t kUnit = 10;
constexpr uint32_t kSentinel = 0x7FA5A5A5u;  // a signalling NaN no text gives
constexpr size_t kLongRun = 3000;
constexpr size_t kLongFile = 12000;  // no more long runs beyond this size
std::string file_path;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool ends_value(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '/' || c == '*' ||
         c == '\n' || c == '\r';
}

// A value text led, after one sign, by N: the check passes it whatever follows.
bool n_word(const std::string& v) {
  const size_t lead = !v.empty() && (v[0] == '+' || v[0] == '-') ? 1 : 0;
  return v.size() > lead && v[lead] == 'N';
}
bool all_digits(const std::string& v) {
  if (v.empty()) return false;
  for (char c : v) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// The file text for the fuzz bytes.
std::string make_file(const uint8_t* data, size_t size) {
  static constexpr std::string_view kAlphabet = "0123456789.E+-N,/* \t\n\r";
  std::string file;
  std::string value;   // the value text being written
  char last_mark = 0;  // last byte other than blank, tab, LF and CR
  for (size_t i = 0; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    const bool in_alphabet = kAlphabet.find(c) != std::string_view::npos;
    const bool long_run = data[i] == 0xA0 || data[i] == 0xA1;
    if (long_run && !n_word(value) && file.size() < kLongFile) {
      // Long runs, so that records and values cross blocks and buffer steps.
      const char fill = data[i] == 0xA0 ? '0' : ' ';
      file.append(kLongRun, fill);
      if (fill == '0') {
        value.append(kLongRun, fill);
        last_mark = fill;
      } else {
        value.clear();
      }
      continue;
    }
    if (!in_alphabet && !n_word(value))
      c = kAlphabet[data[i] % kAlphabet.size()];
    if (c == '*' && !all_digits(value)) c = ' ';
    if (c == 'N' &&
        !(value.empty() || value == "+" || value == "-" || n_word(value))) {
      c = ' ';
    }
    if (c == '/' && last_mark == ',') c = ' ';
    file += c;
    if (ends_value(c)) {
      value.clear();
    } else {
      value += c;
    }
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') last_mark = c;
  }
  return file;
}

// One piece of a record: a value text, a repeat count, a comma or a slash.
struct Piece {
  enum Kind { Value, Repeat, Comma, Slash } kind;
  std::string text;   // of a value
  int64_t count = 0;  // of a repeat, capped far above any item count
};
using Record = std::vector<Piece>;

std::vector<Record> cut_records(const std::string& file) {
  std::vector<Record> records;
  size_t start = 0;
  while (start < file.size()) {
    size_t end = file.find_first_of("\r\n", start);
    if (end == std::string::npos) end = file.size();
    std::string line = file.substr(start, end - start);
    start = end + 1;
    // The LF of a CR LF ends nothing of its own.
    if (end < file.size() && file[end] == '\r' && start < file.size() &&
        file[start] == '\n') {
      ++start;
    }
    Record rec;
    for (size_t i = 0; i < line.size();) {
      const char c = line[i];
      if (c == ' ' || c == '\t') {
        ++i;
      } else if (c == ',' || c == '/') {
        rec.push_back({c == ',' ? Piece::Comma : Piece::Slash, {}});
        ++i;
      } else {
        size_t stop = i;
        while (stop < line.size() && !ends_value(line[stop])) ++stop;
        Piece p{Piece::Value, line.substr(i, stop - i)};
        if (stop < line.size() && line[stop] == '*') {
          p.kind = Piece::Repeat;
          for (char d : p.text)
            p.count = std::min<int64_t>(p.count * 10 + (d - '0'), 1000);
          ++stop;
        }
        rec.push_back(p);
        i = stop;
      }
    }
    records.push_back(rec);
  }
  return records;
}

// The statements of the model: which items get which value text.
class Model {
 public:
  explicit Model(std::vector<Record> records) : records_(std::move(records)) {}

  // One statement; items[i] is the value text the item gets, or nothing.
  int statement(int count, std::vector<std::optional<std::string>>& items) {
    items.assign(size_t(count), std::nullopt);
    if (next_ >= records_.size()) return rio::kReadEndOfFile;
    rec_ = next_;
    pos_ = 0;
    mark_ = false;
    repeat_ = 0;
    std::string value;
    int status = rio::kReadOk;
    for (int i = 0; i < count; ++i) {
      if (--repeat_ <= 0 && !scan(value)) {
        status = rio::kReadEndOfFile;
        next_ = records_.size();
        break;
      }
      if (!value.empty()) items[size_t(i)] = value;
    }
    if (status == rio::kReadOk) next_ = rec_ + 1;
    return status;
  }

  size_t records() const { return records_.size(); }

 private:
  // Moves to the next piece, over record ends; false at end of file.
  bool next_piece() {
    while (pos_ == records_[rec_].size()) {
      if (rec_ + 1 == records_.size()) return false;
      ++rec_;
      pos_ = 0;
    }
    return true;
  }

  bool scan(std::string& value) {
    value.clear();
    for (;;) {
      if (!next_piece()) return false;
      const Record& r = records_[rec_];
      if (r[pos_].kind == Piece::Slash) return true;  // left for later items
      if (r[pos_].kind == Piece::Comma) {
        ++pos_;
        if (!mark_) return true;
        // The comma separates the value that ended the previous record.
        mark_ = false;
        if (!next_piece()) return false;
        if (records_[rec_][pos_].kind == Piece::Comma) {
          ++pos_;
          return true;
        }
      }
      const Record& v = records_[rec_];
      const Piece& p = v[pos_++];
      if (p.kind == Piece::Repeat) {
        repeat_ = p.count;
        continue;
      }
      value = p.text;
      if (pos_ == v.size()) {
        mark_ = true;
      } else if (v[pos_].kind == Piece::Comma) {
        ++pos_;
      }
      return true;
    }
  }

  std::vector<Record> records_;
  size_t next_ = 0;  // record the next statement starts with
  size_t rec_ = 0, pos_ = 0;
  bool mark_ = false;
  int64_t repeat_ = 0;
};

int read_statement(float* v, int count) {
  switch (count) {
    case 1:
      return rio::read_free_form(kUnit, {v}, true);
    case 2:
      return rio::read_free_form(kUnit, {v, v + 1}, true);
    case 3:
      return rio::read_free_form(kUnit, {v, v + 1, v + 2}, true);
    default:
      return rio::read_free_form(kUnit, {v, v + 1, v + 2, v + 3}, true);
  }
}

[[noreturn]] void fail(const std::string& file, int statement, int item,
                       const char* what) {
  std::fprintf(stderr, "property failed: %s (statement %d, item %d)\nfile: \"",
               what, statement, item);
  for (unsigned char c : file) {
    if (c == '\n') {
      std::fputs("\\n", stderr);
    } else if (c >= 32 && c < 127 && c != '\\') {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", c);
    }
  }
  std::fputs("\"\n", stderr);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("KORVEN_RT_FLAGS", "-relaxed_input", 1);
  ::unsetenv("TABSIZE");
  char pattern[] = "/tmp/fuzz-reader-XXXXXX";
  const int fd = ::mkstemp(pattern);
  if (fd < 0) std::abort();
  ::close(fd);
  // The name stays reserved for this process; the file lives for one input.
  file_path = pattern;
  ::unlink(pattern);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int count = 1 + data[0] % 4;
  const std::string file = make_file(data + 1, size - 1);
  {
    const int fd =
        ::open(file_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 ||
        ::write(fd, file.data(), file.size()) != ssize_t(file.size())) {
      std::abort();
    }
    ::close(fd);
  }

  Model model(cut_records(file));
  rio::open_unit(kUnit, file_path, "OLD");
  std::vector<std::optional<std::string>> expected;
  // Statements until end of file, then one more, which meets it at once.
  bool seen_end = false;
  for (int s = 0;; ++s) {
    // Every statement but the last takes at least one record.
    if (size_t(s) > model.records() + 1)
      fail(file, s, -1, "too many statements");
    const int want = model.statement(count, expected);
    float items[4];
    for (float& f : items) f = std::bit_cast<float>(kSentinel);
    const int status = read_statement(items, count);
    if (status != want) fail(file, s, -1, "status");
    for (int i = 0; i < count; ++i) {
      uint32_t bits = kSentinel;
      if (expected[size_t(i)]) {
        bits = std::bit_cast<uint32_t>(
            static_cast<float>(textio::_ascii_dbl(*expected[size_t(i)])));
      }
      if (std::bit_cast<uint32_t>(items[i]) != bits) {
        fail(file, s, i,
             expected[size_t(i)] ? "value" : "null changed the item");
      }
    }
    if (status == rio::kReadEndOfFile) {
      if (seen_end) break;
      seen_end = true;
    }
  }
  rio::close_unit(kUnit);
  ::unlink(file_path.c_str());
  return 0;
}
