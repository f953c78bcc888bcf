/*
 * Turns three-column text into a Profile and derives display names and neighbouring paths from
 * file paths. Whether text comes whole or from a descriptor, it passes through ProfileRows: feed
 * cuts it into lines, take_row checks and stores one row, and finish takes a last line that has no
 * line end and moves the profile out. Between calls, partial_ and after_cr_ carry what a piece
 * left open, so the pieces' bounds do not change how a line is read. The naming functions work on
 * path strings, and sample_file_beside also asks the file system.
 */
#include "profiles/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "profiles/field_number.h"
#include "suite/error.h"

namespace profiles {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The offending line, quoted for a one-line message: control bytes shown as
// '?', long lines cut.
std::string quote_line(const char* begin, const char* end) {
  constexpr std::size_t kMax = 60;
  std::string text;
  for (const char* p = begin; p < end && text.size() < kMax; ++p) {
    // Without the cast, a byte from 0x80 up could be negative where char is signed and would test
    // as below 0x20, turning UTF-8 text into '?'.
    unsigned char c = static_cast<unsigned char>(*p);
    text += (c < 0x20 || c == 0x7f) ? '?' : *p;
  }
  if (static_cast<std::size_t>(end - begin) > kMax) text += "...";
  return "\"" + text + "\"";
}

[[noreturn]] void bad_line(const std::string& name, std::size_t line_no,
                           const char* line, const char* eol) {
  // A line of nothing but blanks is reported as empty, since quoting it would show nothing useful.
  const char* p = line;
  while (p < eol && is_blank(*p)) ++p;
  std::string found = p == eol ? "an empty line" : quote_line(line, eol);
  throw suite::Error(name + ":" + std::to_string(line_no) +
                     ": expected three numbers, found " + found);
}

[[noreturn]] void long_line(const std::string& name, std::size_t line_no) {
  throw suite::Error(name + ":" + std::to_string(line_no) +
                     ": line longer than " + suite::kLongestLineText);
}

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// The first CR or LF in [p, end), or end.
const char* first_line_end(const char* p, const char* end) {
  while (p < end && !is_line_end(*p)) ++p;
  return p;
}

// Just past the last CR or LF in [p, end), or p when there is none.
const char* past_last_line_end(const char* p, const char* end) {
  const char* q = end;
  while (q > p && !is_line_end(q[-1])) --q;
  return q;
}

}  // namespace

// Both strings stay the caller's and must outlive this object. Rows are appended to whatever they
// already hold, and a null pointer turns that output off.
ProfileRows::ProfileRows(std::string name, std::string* x_column,
                         std::string* row_texts)
    : x_column_(x_column), row_texts_(row_texts) {
  profile_.name = std::move(name);
}

void ProfileRows::reserve_for(std::size_t bytes) {
  // A capacity hint, not a limit: 4000 bytes reserve 101 rows. The cap keeps a huge file from
  // claiming memory for rows that take_row would refuse anyway.
  std::size_t rows = std::min(bytes / 40 + 1, suite::kMostRows);
  profile_.x.reserve(rows);
  profile_.density.reserve(rows);
  profile_.cumulative.reserve(rows);
}

[[noreturn]] void ProfileRows::refuse_line(const char* line,
                                           const char* stop) const {
  // `stop` may lie many lines ahead, so the message's line is first cut at its own end.
  const char* eol = first_line_end(line, stop);
  // A long line is that, whatever else it holds.
  if (static_cast<std::size_t>(eol - line) > suite::kLongestLine)
    long_line(profile_.name, line_no_);
  bad_line(profile_.name, line_no_, line, eol);
}

const char* ProfileRows::take_row(const char* line, const char* stop) {
  // Counted before any check, so that an error thrown below names this line, counting from 1.
  ++line_no_;
  if (profile_.x.size() == suite::kMostRows) {
    throw suite::Error(profile_.name + ":" + std::to_string(line_no_) +
                       ": more than " + std::to_string(suite::kMostRows) +
                       " rows: not a profile (pdprofile writes 2048 or 16384)");
  }
  // Each field read as it is met, up to the line end: no field reaches
  // past one.
  double values[3];
  int count = 0;
  const char* x_begin = nullptr;
  const char* x_end = nullptr;
  const char* p = line;
  while (true) {
    while (p < stop && is_blank(*p)) ++p;
    if (p == stop || is_line_end(*p)) break;
    Field field = read_field(p, stop);
    // A fourth field is refused here, which also keeps the store into values[3] from running past
    // the array.
    if (count == 3 || !field.number) refuse_line(line, stop);
    if (count == 0) {
      // These point into the caller's bytes, so the text of x is copied out before this call
      // returns.
      x_begin = p;
      x_end = field.end;
    }
    values[count++] = *field.number;
    p = field.end;
  }
  // Two numbers on the first line: a value and its error, a sample.
  if (count == 2 && profile_.x.empty()) {
    // An empty x column does mean the first line: an earlier one would have stored a row or
    // thrown.
    throw suite::Error(profile_.name +
                       " is a sample (a value and its error a line), "
                       "not a profile: make its profile with pdprofile --range "
                       "LOW:HIGH " +
                       profile_.name);
  }
  if (count != 3) refuse_line(line, stop);
  // p now stands at the line end, so trailing blanks count too: three good numbers with too much
  // padding are still refused.
  if (static_cast<std::size_t>(p - line) > suite::kLongestLine)
    long_line(profile_.name, line_no_);
  // Stored after the last check that can refuse the line, so the three columns keep the same
  // length.
  profile_.x.push_back(values[0]);
  profile_.density.push_back(values[1]);
  profile_.cumulative.push_back(values[2]);
  if (x_column_ != nullptr) {
    x_column_->append(x_begin, x_end);
    *x_column_ += '\n';
  }
  if (row_texts_ != nullptr) {
    row_texts_->append(line, p);
    *row_texts_ += '\n';
  }
  return p;
}

void ProfileRows::feed(std::string_view bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  // An empty piece returns before after_cr_ is looked at, so a pending CR still waits for its LF.
  if (p == end) return;
  // Step 1: the LF of a CR LF split between two pieces, and the rest of a
  // line begun in earlier pieces.
  if (after_cr_) {
    // With "1 2 3\r" and then "\n4 5 6\n", the LF opening the second piece is skipped here;
    // otherwise it would be read as an empty line and refused.
    after_cr_ = false;
    if (*p == '\n') ++p;
  }
  if (!partial_.empty()) {
    const char* eol = first_line_end(p, end);
    // Tested before appending, so partial_ stays within kLongestLine even when no line end ever
    // comes. take_row has not counted this line yet, hence the + 1.
    if (partial_.size() + static_cast<std::size_t>(eol - p) >
        suite::kLongestLine)
      long_line(profile_.name, line_no_ + 1);
    partial_.append(p, eol);
    if (eol == end) return;
    // The row is parsed out of partial_ itself, which is why it is cleared only afterwards.
    take_row(partial_.data(), partial_.data() + partial_.size());
    partial_.clear();
    p = eol + 1;
    if (*eol == '\r' && p < end && *p == '\n') ++p;
    after_cr_ = *eol == '\r' && p == end;
  }
  // Step 2: the whole lines of the piece, in one pass, CR LF being one
  // line end.
  const char* const whole = past_last_line_end(p, end);
  while (p < whole) {
    p = take_row(p, whole);
    // The byte before `whole` is a line end, so take_row stops on one and *p can be read.
    if (*p++ == '\r' && p < whole && *p == '\n') ++p;
  }
  if (whole == end && whole[-1] == '\r') after_cr_ = true;
  // Step 3: the start of a line that ends in a later piece.
  if (static_cast<std::size_t>(end - whole) > suite::kLongestLine)
    long_line(profile_.name, line_no_ + 1);
  // Copied, because the caller may reuse its buffer for the next piece, as read_profile does.
  partial_.assign(whole, end);
}

Profile ProfileRows::finish() {
  // Text that ended in a line end leaves nothing here and adds no row. Leftover blanks do count as
  // a line and are refused.
  if (!partial_.empty()) {
    take_row(partial_.data(), partial_.data() + partial_.size());
    partial_.clear();
  }
  // The profile is moved out, so this is the last call to make on the object.
  return std::move(profile_);
}

Profile parse_profile(std::string_view text, const std::string& name) {
  ProfileRows rows(name);
  rows.reserve_for(text.size());
  rows.feed(text);
  return rows.finish();
}

Profile read_profile(const std::string& path, std::string* x_column,
                     std::string* row_texts) {
  auto fail = [&](int err) -> suite::Error {
    return suite::Error("cannot read " + path + ": " + std::strerror(err));
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw fail(errno);
  // The descriptor is closed however reading ends.
  struct Descriptor {
    // Declared as soon as the open has succeeded, so a throw from feed also closes the file.
    int fd;
    ~Descriptor() { ::close(fd); }
  } open_file{fd};
  ProfileRows rows(path, x_column, row_texts);
  struct stat st {};
  // Pipes and devices have no useful size and go without the hint, as does a failed fstat; reading
  // goes on either way.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    rows.reserve_for(static_cast<std::size_t>(st.st_size));
  }
  std::vector<char> buffer(std::size_t{1} << 16);
  while (true) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      // A signal arrived before any byte was read, so the read is simply tried again.
      if (errno == EINTR) continue;
      throw fail(errno);
    }
    rows.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
  return rows.finish();
}

namespace {

bool name_ends_with(const std::string& path, std::string_view ending) {
  std::size_t slash = path.find_last_of('/');
  std::size_t file = slash == std::string::npos ? 0 : slash + 1;
  // Strictly longer: "data/.prob" has a file name of just the ending and does not match.
  return path.size() - file > ending.size() &&
         path.compare(path.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

ProfileKind profile_kind(const std::string& path) {
  if (name_ends_with(path, ".prob")) return ProfileKind::Prob;
  if (name_ends_with(path, ".kde")) return ProfileKind::Kde;
  return ProfileKind::Other;
}

std::string without_profile_ending(const std::string& path) {
  switch (profile_kind(path)) {
    case ProfileKind::Prob:
      // 5 and the 4 below are the lengths of ".prob" and ".kde", and must change with the endings
      // in profile_kind.
      return path.substr(0, path.size() - 5);
    case ProfileKind::Kde:
      return path.substr(0, path.size() - 4);
    case ProfileKind::Other:
      break;
  }
  return path;
}

std::string sample_name(const std::string& path) {
  std::string stem = without_profile_ending(path);
  std::size_t slash = stem.find_last_of('/');
  return slash == std::string::npos ? stem : stem.substr(slash + 1);
}

namespace {

// The last `parts` slash-separated parts of a path.
std::string last_parts(const std::string& path, std::size_t parts) {
  std::size_t at = path.size();
  for (std::size_t k = 0; k < parts; ++k) {
    // The search starts before the slash found last. For "a/b/c" and 2 parts, it finds the slash
    // at 3, then the one at 1, and gives "b/c".
    std::size_t slash = path.find_last_of('/', at == 0 ? 0 : at - 1);
    if (slash == std::string::npos || at == 0) return path;
    at = slash;
  }
  return path.substr(at + 1);
}

}  // namespace

std::vector<std::string> distinct_names(const std::vector<std::string>& paths) {
  std::vector<std::string> stems, names;
  for (const std::string& p : paths) {
    stems.push_back(without_profile_ending(p));
    names.push_back(sample_name(p));
  }
  std::vector<std::string> out = names;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Compared by the plain sample names, not by `out`, so names already lengthened do not affect
    // later ones.
    std::vector<std::size_t> namesakes;
    for (std::size_t j = 0; j < paths.size(); ++j) {
      if (j != i && names[j] == names[i]) namesakes.push_back(j);
    }
    if (namesakes.empty()) continue;
    // More parts until no namesake ends the same way; the whole path at
    // most.
    for (std::size_t parts = 2;; ++parts) {
      std::string end = last_parts(stems[i], parts);
      bool told_apart = std::none_of(
          namesakes.begin(), namesakes.end(),
          [&](std::size_t j) { return last_parts(stems[j], parts) == end; });
      // "a/x/s.prob" and "b/x/s.prob" both give "x/s" at two parts, then "a/x/s" and "b/x/s" at
      // three. Reaching the whole stem ends the loop even where equal stems can't be told apart.
      if (told_apart || end == stems[i]) {
        out[i] = end;
        break;
      }
    }
  }
  // A profile and a KDE of one sample: by their file names.
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (std::size_t j = 0; j < paths.size(); ++j) {
      if (stems[j] == stems[i] && paths[j] != paths[i]) {
        // Adds back the ending that was stripped, so the pair "s.prob" and "s.kde", both "s" until
        // now, differ again.
        out[i] += paths[i].substr(stems[i].size());
        break;
      }
    }
  }
  // The very same path twice: numbered in order.
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Counts earlier uses of the path, so the first keeps its bare name and the second gets "
    // (2)".
    int seen = 1;
    for (std::size_t j = 0; j < i; ++j) {
      if (paths[j] == paths[i]) ++seen;
    }
    if (seen > 1) out[i] += " (" + std::to_string(seen) + ")";
  }
  return out;
}

std::string kde_record_path(const std::string& kde_path) {
  return kde_path + ".settings";
}

std::string sample_file_beside(const std::string& path) {
  std::string sample = without_profile_ending(path);
  // An equal length means no ending was removed, and the path would otherwise be given as its own
  // sample.
  if (sample.size() == path.size()) return {};
  struct stat st {};
  // A folder of that name does not count, and any failure of stat is taken as no sample.
  if (::stat(sample.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return sample;
}

}  // namespace profiles
