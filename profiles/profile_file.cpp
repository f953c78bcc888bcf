#include "profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "error.h"

namespace profiles {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The whole token must be one number. from_chars covers the fixed and
// exponent forms, "123456." and the NaN/INF spellings; values beyond the
// double range become infinities or zero, as strtod gives them.
bool parse_number(const char* begin, const char* end, double& out) {
  auto [ptr, ec] = std::from_chars(begin, end, out);
  if (ptr != end) return false;
  if (ec == std::errc::result_out_of_range) {
    out = std::strtod(std::string(begin, end).c_str(), nullptr);
    return true;
  }
  return ec == std::errc{};
}

// The offending line, quoted for a one-line message: control bytes shown as
// '?', long lines cut.
std::string quote_line(const char* begin, const char* end) {
  constexpr std::size_t kMax = 60;
  std::string text;
  for (const char* p = begin; p < end && text.size() < kMax; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    text += (c < 0x20 || c == 0x7f) ? '?' : *p;
  }
  if (static_cast<std::size_t>(end - begin) > kMax) text += "...";
  return "\"" + text + "\"";
}

[[noreturn]] void bad_line(const std::string& name, std::size_t line_no,
                           const char* begin, const char* end) {
  const char* p = begin;
  while (p < end && is_blank(*p)) ++p;
  std::string found = p == end ? "an empty line" : quote_line(begin, end);
  throw Error(name + ":" + std::to_string(line_no) +
              ": expected three numbers, found " + found);
}

}  // namespace

Profile parse_profile(std::string_view text, const std::string& name) {
  Profile profile;
  profile.name = name;
  // Rows are about 40 bytes; reserving avoids most regrowth.
  std::size_t guess = text.size() / 40 + 1;
  profile.x.reserve(guess);
  profile.density.reserve(guess);
  profile.cumulative.reserve(guess);

  const char* p = text.data();
  const char* const end = p + text.size();
  std::size_t line_no = 0;
  while (p < end) {
    ++line_no;
    const char* line = p;
    const char* eol = p;
    while (eol < end && *eol != '\n' && *eol != '\r') ++eol;

    double values[3];
    int count = 0;
    const char* q = line;
    while (true) {
      while (q < eol && is_blank(*q)) ++q;
      if (q == eol) break;
      const char* token = q;
      while (q < eol && !is_blank(*q)) ++q;
      if (count == 3 || !parse_number(token, q, values[count])) {
        bad_line(name, line_no, line, eol);
      }
      ++count;
    }
    if (count != 3) bad_line(name, line_no, line, eol);
    profile.x.push_back(values[0]);
    profile.density.push_back(values[1]);
    profile.cumulative.push_back(values[2]);

    p = eol;
    if (p < end) p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
  }
  return profile;
}

std::string read_file_text(const std::string& path) {
  auto fail = [&](int err) -> Error {
    return Error("cannot read " + path + ": " + std::strerror(err));
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw fail(errno);
  std::string text;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    text.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buffer[1 << 16];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      throw fail(err);
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

Profile read_profile(const std::string& path) {
  return parse_profile(read_file_text(path), path);
}

namespace {

constexpr std::string_view profile_ending = ".prob";

bool ends_in_profile_ending(const std::string& path) {
  return path.size() > profile_ending.size() &&
         path.compare(path.size() - profile_ending.size(),
                      profile_ending.size(), profile_ending) == 0;
}

}  // namespace

std::string sample_name(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  if (ends_in_profile_ending(file))
    file.resize(file.size() - profile_ending.size());
  return file;
}

std::string sample_file_beside(const std::string& path) {
  if (!ends_in_profile_ending(path)) return {};
  std::string sample = path.substr(0, path.size() - profile_ending.size());
  struct stat st {};
  if (::stat(sample.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return sample;
}

}  // namespace profiles
