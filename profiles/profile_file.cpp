#include "profiles/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "profiles/error.h"
#include "profiles/field_number.h"

namespace profiles {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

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
                           const char* line, const char* end) {
  const char* eol = line;
  while (eol < end && *eol != '\n' && *eol != '\r') ++eol;
  const char* p = line;
  while (p < eol && is_blank(*p)) ++p;
  std::string found = p == eol ? "an empty line" : quote_line(line, eol);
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
    const char* const line = p;
    // Step 1: each field read as it is met, up to the line end.
    double values[3];
    int count = 0;
    while (true) {
      while (p < end && is_blank(*p)) ++p;
      if (p == end || *p == '\n' || *p == '\r') break;
      Field field = read_field(p, end);
      if (count == 3 || !field.number) bad_line(name, line_no, line, end);
      values[count++] = *field.number;
      p = field.end;
    }
    if (count != 3) bad_line(name, line_no, line, end);
    profile.x.push_back(values[0]);
    profile.density.push_back(values[1]);
    profile.cumulative.push_back(values[2]);

    // Step 2: past the line end, CR LF being one.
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

bool name_ends_with(const std::string& path, std::string_view ending) {
  std::size_t slash = path.find_last_of('/');
  std::size_t file = slash == std::string::npos ? 0 : slash + 1;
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
        out[i] += paths[i].substr(stems[i].size());
        break;
      }
    }
  }
  // The very same path twice: numbered in order.
  for (std::size_t i = 0; i < out.size(); ++i) {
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
  if (sample.size() == path.size()) return {};
  struct stat st {};
  if (::stat(sample.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return sample;
}

}  // namespace profiles
