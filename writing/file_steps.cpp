/*
 * Opens, fills, flushes and lists files and folders by direct system calls, keeping no state
 * between calls. Content goes out through write_all, whether into a stream or over an old file,
 * while new_unique_file hands its open descriptor to the caller to fill. A failed write, flush or
 * close leaves as SystemError with its errno; exists, file_text and folder_names answer false,
 * nothing or an empty list instead, and make_folders words its own error. Local descriptors sit in
 * Fd, so a throw halfway still closes them.
 */
#include "writing/file_steps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "suite/error.h"
#include "writing/atomic_file.h"

namespace writing {

namespace {

// Content is written in pieces this large, asking `stop` between them.
constexpr std::size_t kPiece = std::size_t{1} << 20;

}  // namespace

void tell(const Note& note, const std::string& text) {
  if (note) {
    note(text);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

// Who writes: the temporary files of a run carry it, so that the sweep
// tells a live run's files from a dead one's.
std::string random_letters() {
  // The array also holds the closing NUL, hence the - 1 below: the remainder is taken by 62. A
  // byte of 255 gives 255 % 62 = 7, the letter H.
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, 0) !=
      static_cast<ssize_t>(sizeof bytes)) {
    // Without random bytes the clock seeds a sequence whose unsigned product simply wraps. Letters
    // that repeat do no harm to new_unique_file, which draws again when the name is taken.
    auto t = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(t);
      t = t * 6364136223846793005ULL + 1442695040888963407ULL;
    }
  }
  std::string out;
  for (unsigned char b : bytes) out += kLetters[b % (sizeof kLetters - 1)];
  return out;
}

std::pair<std::string, Fd> new_unique_file(const std::string& folder,
                                           const std::string& prefix,
                                           const std::string& suffix,
                                           mode_t mode) {
  for (int tries = 0;; ++tries) {
    std::string name = folder;
    name += prefix;
    name += random_letters();
    name += suffix;
    // O_EXCL makes the check for the name and its creation one step, so two runs that draw the
    // same letters cannot share a file.
    int fd = ::open(name.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) return {name, Fd(fd)};
    // Only a taken name is worth another draw; any other error, such as a missing folder, is
    // thrown at once. The bound ends the loop if names keep colliding.
    if (errno != EEXIST || tries > 100) throw SystemError{errno};
  }
}

void write_all(int fd, std::string_view content,
               const std::function<bool()>& stop) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    // Asked before each piece, the first included, so a stop can leave a partly written file for
    // the caller to remove. Empty content never gets here.
    if (stop && stop()) throw WriteStopped("stopped");
    ssize_t put = ::write(fd, p, std::min(left, kPiece));
    if (put < 0) {
      if (errno == EINTR) continue;
      throw SystemError{errno};
    }
    // A write may take less than it was offered; the rest goes out in the next round. 2.5 MiB
    // needs at least three rounds: 1, 1 and 0.5 MiB.
    p += put;
    left -= static_cast<std::size_t>(put);
  }
}

void write_to_stream(const std::string& path, std::string_view content,
                     const std::function<bool()>& stop) {
  // Without O_CREAT a path that has vanished is an error rather than a new regular file.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.fd < 0) throw SystemError{errno};
  write_all(fd.fd, content, stop);
  if (int e = fd.close()) throw SystemError{e};
}

void write_in_place(const std::string& target, std::string_view content,
                    bool flush) {
  // Opened without O_TRUNC, so the old text is still whole if taking the room fails.
  Fd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.fd < 0) throw SystemError{errno};
  // A length of zero is an error to posix_fallocate, so empty content skips it and leaves the
  // emptying to ftruncate.
  if (!content.empty()) {
    int e = ::posix_fallocate(fd.fd, 0, static_cast<off_t>(content.size()));
    // posix_fallocate returns its error instead of setting errno. These two values are passed over
    // because a file system that cannot reserve room may still take the write.
    if (e != 0 && e != EOPNOTSUPP && e != EINVAL) throw SystemError{e};
  }
  // No stop is passed: once the old text is being overwritten, a stop could only leave a mix of
  // old and new.
  write_all(fd.fd, content, {});
  // Cuts what is left of a longer old file: 4 bytes written over 10 leave 6 to drop. It has to
  // come before the fsync so that the new length is flushed too.
  if (::ftruncate(fd.fd, static_cast<off_t>(content.size())) != 0)
    throw SystemError{errno};
  if (flush && ::fsync(fd.fd) != 0) throw SystemError{errno};
  if (int e = fd.close()) throw SystemError{e};
}

// The slash stays with the folder, so folder_of + name_of gives the path back: "a/b/c" splits into
// "a/b/" and "c", and "c" into "" and "c".
std::string folder_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string name_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string target_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    // A folder also comes back as given here, since only regular files are resolved.
    if (!S_ISREG(st.st_mode)) return path;
    std::unique_ptr<char, void (*)(void*)> real(
        ::realpath(path.c_str(), nullptr), std::free);
    return real ? std::string(real.get()) : path;
  }
  // stat failed, so the last name may not exist yet and realpath could not resolve it. The links
  // are followed by hand until a name that is missing or is no link.
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      return target;
    }
    char link[PATH_MAX + 1];
    ssize_t n = ::readlink(target.c_str(), link, PATH_MAX);
    if (n <= 0) throw SystemError{errno};
    // readlink adds no closing NUL, so the length must come from its result.
    std::string_view to(link, static_cast<std::size_t>(n));
    std::size_t slash = target.find_last_of('/');
    // A relative link counts from the folder that holds it: "out/cur" naming "v2" gives "out/v2".
    // An absolute one replaces the whole path.
    if (to.front() == '/' || slash == std::string::npos) {
      target.assign(to);
    } else {
      target.resize(slash + 1);
      target.append(to);
    }
  }
  // Forty links without an end are taken for a loop.
  throw SystemError{ELOOP};
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void sync_folder(const std::string& folder) {
  Fd fd(::open(folder.empty() ? "." : folder.c_str(),
               O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A folder that cannot be opened is passed over silently, as is EINVAL, which fsync gives where
  // it does not support folders. Other flush errors are thrown.
  if (fd.fd >= 0 && ::fsync(fd.fd) != 0 && errno != EINVAL) {
    throw SystemError{errno};
  }
}

std::optional<std::string> file_text(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  // An empty file gives an empty string, not nullopt, so callers can tell it from one that cannot
  // be read.
  if (fd.fd < 0) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

std::vector<std::string> folder_names(const std::string& folder,
                                      std::string_view prefix) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(
      ::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  // A folder that cannot be opened looks the same to the caller as one without a match.
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view name = entry->d_name;
    // The name is copied because the next readdir may overwrite the entry.
    if (name.substr(0, prefix.size()) == prefix) names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A folder's lock, held while a run writes into it: runs writing into one
// folder take turns. An open file description's lock, so that threads of
// one process take turns as processes do. The lock file is there only
std::string absolute_folder(const std::string& folder) {
  std::unique_ptr<char, void (*)(void*)> real(
      ::realpath(folder.empty() ? "." : folder.c_str(), nullptr), std::free);
  std::string out = real ? std::string(real.get()) : folder;
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

std::vector<std::string> make_folders(const std::string& folder) {
  std::vector<std::string> made;
  std::string path;
  std::size_t at = 0;
  while (at <= folder.size()) {
    std::size_t slash = folder.find('/', at);
    if (slash == std::string::npos) slash = folder.size();
    path = folder.substr(0, slash);
    at = slash + 1;
    // An absolute path starts with an empty prefix, which is skipped: "/x/y" tries "/x", then
    // "/x/y".
    if (path.empty() || path == "." || path == "..") continue;
    if (::mkdir(path.c_str(), 0777) == 0) {
      made.push_back(path);
    } else if (errno != EEXIST) {
      // Deepest first, because rmdir takes only empty folders: if "a/b/c" fails after "a" and
      // "a/b" were made, "a/b" goes before "a". Folders that were already there are not in the
      // list and stay.
      for (auto it = made.rbegin(); it != made.rend(); ++it)
        ::rmdir(it->c_str());
      throw suite::Error("cannot make the folder " + path + ": " +
                         std::strerror(errno));
    }
  }
  return made;
}

}  // namespace writing
