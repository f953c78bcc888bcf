#include "profiles/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
#include <utility>

namespace profiles {

namespace {

// A failed system call, carried to the one place that words the message.
struct SystemError {
  int code;
};

constexpr std::string_view kTempPrefix = ".pdtool-";
constexpr std::string_view kJournalPrefix = ".pdtool-journal-";
constexpr std::string_view kSuperPrefix = ".pdtool-super-";
constexpr const char* kLockName = ".pdtool.lock";
constexpr std::string_view kJournalHead = "pdtool journal 1";
constexpr std::string_view kSuperHead = "pdtool super journal 1";
// Temporary files older than this are left by no run that still works.
constexpr std::time_t kStaleSeconds = 24 * 60 * 60;
// Content is written in pieces this large, asking `stop` between them.
constexpr std::size_t kPiece = std::size_t{1} << 20;

using Note = std::function<void(const std::string&)>;

void tell(const Note& note, const std::string& text) {
  if (note) {
    note(text);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

// Who writes: the temporary files of a run carry it, so that the sweep
// tells a live run's files from a dead one's.
struct Writer {
  std::string pid, ns, host;
};

Writer this_writer() {
  Writer w;
  w.pid = std::to_string(::getpid());
  char link[64];
  ssize_t n = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
  for (ssize_t i = 0; i < n; ++i) {
    if (link[i] >= '0' && link[i] <= '9') w.ns += link[i];
  }
  if (w.ns.empty()) w.ns = "0";
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  for (const char* c = host; *c != '\0' && w.host.size() < 64; ++c) {
    bool plain = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') ||
                 (*c >= '0' && *c <= '9') || *c == '.' || *c == '-';
    w.host += plain ? *c : '_';
  }
  if (w.host.empty()) w.host = "_";
  return w;
}

std::string random_letters() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, 0) !=
      static_cast<ssize_t>(sizeof bytes)) {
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

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd, o.fd);
    return *this;
  }
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // Closes, telling whether everything written reached the file.
  int close() {
    int result = ::close(std::exchange(fd, -1));
    return result == 0 || errno == EINTR ? 0 : errno;
  }
};

// A new file of a unique name `folder` + `prefix` + letters + `suffix`,
// its bits `mode` less the umask.
std::pair<std::string, Fd> new_unique_file(const std::string& folder,
                                           const std::string& prefix,
                                           const std::string& suffix,
                                           mode_t mode = 0600) {
  for (int tries = 0;; ++tries) {
    std::string name = folder;
    name += prefix;
    name += random_letters();
    name += suffix;
    int fd = ::open(name.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) return {name, Fd(fd)};
    if (errno != EEXIST || tries > 100) throw SystemError{errno};
  }
}

// The temporary file of a run beside its target: ".pdtool-PID-NS-XXXXXX-HOST".
std::pair<std::string, Fd> new_temp_file(const std::string& folder,
                                         const Writer& w, mode_t mode) {
  return new_unique_file(folder,
                         std::string(kTempPrefix) + w.pid + "-" + w.ns + "-",
                         "-" + w.host, mode);
}

void write_all(int fd, std::string_view content,
               const std::function<bool()>& stop) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    if (stop && stop()) throw WriteStopped("stopped");
    ssize_t put = ::write(fd, p, std::min(left, kPiece));
    if (put < 0) {
      if (errno == EINTR) continue;
      throw SystemError{errno};
    }
    p += put;
    left -= static_cast<std::size_t>(put);
  }
}

// A pipe, a terminal or /dev/stdout cannot be replaced by a rename (and
// must not be: renaming over a device node would remove it): it is written
// straight into.
void write_to_stream(const std::string& path, std::string_view content,
                     const std::function<bool()>& stop) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.fd < 0) throw SystemError{errno};
  write_all(fd.fd, content, stop);
  if (int e = fd.close()) throw SystemError{e};
}

// A file that cannot be replaced by a rename written over in place: the
// room taken first where the file system can tell, so that a full disk
// fails before the old text is touched; the rest cut off after.
void write_in_place(const std::string& target, std::string_view content,
                    bool flush) {
  Fd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.fd < 0) throw SystemError{errno};
  if (!content.empty()) {
    int e = ::posix_fallocate(fd.fd, 0, static_cast<off_t>(content.size()));
    if (e != 0 && e != EOPNOTSUPP && e != EINVAL) throw SystemError{e};
  }
  write_all(fd.fd, content, {});
  if (::ftruncate(fd.fd, static_cast<off_t>(content.size())) != 0)
    throw SystemError{errno};
  if (flush && ::fsync(fd.fd) != 0) throw SystemError{errno};
  if (int e = fd.close()) throw SystemError{e};
}

std::string folder_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string name_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names, through any chain of links: the file a link
// names is replaced, the link stays, also when that file is still to be
// made. A pipe or a device is written through the path as given (the links
// of /dev/stdout lead to no name).
std::string target_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return path;
    std::unique_ptr<char, void (*)(void*)> real(
        ::realpath(path.c_str(), nullptr), std::free);
    return real ? std::string(real.get()) : path;
  }
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      return target;
    }
    char link[PATH_MAX + 1];
    ssize_t n = ::readlink(target.c_str(), link, PATH_MAX);
    if (n <= 0) throw SystemError{errno};
    std::string_view to(link, static_cast<std::size_t>(n));
    std::size_t slash = target.find_last_of('/');
    if (to.front() == '/' || slash == std::string::npos) {
      target.assign(to);
    } else {
      target.resize(slash + 1);
      target.append(to);
    }
  }
  throw SystemError{ELOOP};
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void sync_folder(const std::string& folder) {
  Fd fd(::open(folder.empty() ? "." : folder.c_str(),
               O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.fd >= 0 && ::fsync(fd.fd) != 0 && errno != EINVAL) {
    throw SystemError{errno};
  }
}

// Names in journals: every byte that could end or split a line, and the
// escape itself, as %XX.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F || c == '%') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(
          std::strtol(std::string(text.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  while (!line.empty()) {
    std::size_t space = line.find(' ');
    out.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return out;
}

std::optional<std::string> file_text(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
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
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name.substr(0, prefix.size()) == prefix) names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A folder's lock, held while a run writes into it: runs writing into one
// folder take turns. An open file description's lock, so that threads of
// one process take turns as processes do. The lock file is there only
// while a run holds it: the run removes it before letting go, and a run
// that got the lock of a file already removed tries again.
class FolderLock {
 public:
  // Waits for the lock of `folder` ("" or ending in '/'); a folder that
  // takes no new file is not locked.
  FolderLock(const std::string& folder, const std::function<bool()>& stop,
             const Note& note)
      : path_(folder + kLockName) {
#ifdef F_OFD_SETLKW
    const int wait = F_OFD_SETLKW, try_once = F_OFD_SETLK;
#else
    const int wait = F_SETLKW, try_once = F_SETLK;
#endif
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
      fd_ = Fd(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                      0666));
      if (fd_.fd < 0) return;
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      int result = ::fcntl(fd_.fd, stop ? try_once : wait, &lock);
      if (result == 0) {
        struct stat held {
        }, named{};
        if (::fstat(fd_.fd, &held) == 0 &&
            ::lstat(path_.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
          held_ = true;
          return;
        }
        continue;  // removed by the run that had it
      }
      if (errno == EINTR || errno == EAGAIN || errno == EACCES) {
        if (stop && stop()) throw WriteStopped("stopped");
        if (errno != EINTR) {
          std::this_thread::sleep_for(pause);
          pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
        continue;
      }
      tell(note, "cannot lock " + path_ + " (" + std::strerror(errno) +
                     "): written without waiting for other runs");
      return;
    }
  }
  ~FolderLock() {
    if (held_) ::unlink(path_.c_str());
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held() const { return held_; }

 private:
  std::string path_;
  Fd fd_;
  bool held_ = false;
};

// Temporary files of runs that are gone: those of this host and namespace
// whose process is gone, and, while the folder's lock is held (no other
// run works in it), any older than a day.
void remove_stale_temps(const std::string& folder, const Writer& me,
                        bool locked) {
  std::time_t now = std::time(nullptr);
  for (const std::string& name : folder_names(folder, kTempPrefix)) {
    if (name.rfind(kJournalPrefix, 0) == 0 || name.rfind(kSuperPrefix, 0) == 0)
      continue;
    std::string path = folder + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // PID-NS-XXXXXX-HOST, and for a backup ~old after it.
    std::vector<std::string_view> fields;
    std::string_view r = std::string_view(name).substr(kTempPrefix.size());
    for (int k = 0; k < 3 && !r.empty(); ++k) {
      std::size_t dash = r.find('-');
      if (dash == std::string_view::npos) break;
      fields.push_back(r.substr(0, dash));
      r.remove_prefix(dash + 1);
    }
    bool ours_to_judge = false;
    if (fields.size() == 3) {
      std::string_view host = r.substr(0, r.find('~'));
      ours_to_judge = host == me.host && fields[1] == me.ns && me.ns != "0" &&
                      fields[0] != me.pid && !fields[0].empty() &&
                      fields[0].size() < 10 &&
                      std::all_of(fields[0].begin(), fields[0].end(),
                                  [](char c) { return c >= '0' && c <= '9'; });
    }
    bool gone = false;
    if (ours_to_judge) {
      long pid = std::strtol(std::string(fields[0]).c_str(), nullptr, 10);
      gone =
          pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    }
    bool old = locked && now - st.st_mtime > kStaleSeconds;
    if (gone || old) ::unlink(path.c_str());
  }
}

// One output on its way.
struct Entry {
  enum class Kind { Rename, Stream, InPlace };
  const OutputFile* file = nullptr;
  std::string target;  // the file replaced
  std::size_t folder = 0;
  Kind kind = Kind::Rename;
  bool existed = false;
  mode_t mode = 0;
  std::string temp;      // the new content, beside the target
  std::string backup;    // a link to the old file, for undoing the set
  bool had_old = false;  // there was an old file when the renames began
  ino_t temp_ino = 0;
  bool applied = false;
  std::string in_place_why;
};

struct Folder {
  std::string path;  // "" or ending in '/'
  dev_t dev = 0;
  ino_t ino = 0;
  std::unique_ptr<FolderLock> lock;
  std::string journal;
};

// A journal read back: the set of one run in one folder.
struct Journal {
  bool whole = false;
  std::string writer;
  std::string super;  // empty for none
  struct Item {
    std::string target, temp, backup;  // backup "?": an old file not kept
    ino_t ino = 0;
  };
  std::vector<Item> items;
};

Journal parse_journal(const std::string& text) {
  Journal j;
  std::size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;  // a line cut short: not whole
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (first) {
      if (line != kJournalHead) return j;
      first = false;
      continue;
    }
    std::vector<std::string_view> w = words(line);
    if (w.empty()) continue;
    if (w[0] == "end") {
      j.whole = true;
      return j;
    }
    if (w[0] == "writer" && w.size() == 2) j.writer = unescaped(w[1]);
    if (w[0] == "super" && w.size() == 2 && w[1] != "-")
      j.super = unescaped(w[1]);
    if (w[0] == "file" && w.size() == 5) {
      Journal::Item item{unescaped(w[1]), unescaped(w[2]),
                         w[3] == "-" ? "" : unescaped(w[3]),
                         static_cast<ino_t>(std::strtoull(
                             std::string(w[4]).c_str(), nullptr, 10))};
      j.items.push_back(std::move(item));
    }
  }
  return j;
}

std::vector<std::string> super_children(const std::string& text) {
  std::vector<std::string> children;
  if (text.rfind(std::string(kSuperHead) + "\n", 0) != 0) return children;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    std::vector<std::string_view> w =
        words(std::string_view(text.data() + at, end - at));
    if (w.size() == 2 && w[0] == "child") children.push_back(unescaped(w[1]));
    at = end + 1;
  }
  return children;
}

bool applied_item(const std::string& folder, const Journal::Item& item) {
  struct stat st {};
  return ::lstat((folder + item.target).c_str(), &st) == 0 &&
         st.st_ino == item.ino;
}

// The journals in a locked folder: a set whose commit was made (its super
// journal gone) is only tidied; any other is undone.
void recover_folder(const std::string& folder, const Note& note) {
  for (const std::string& name : folder_names(folder, kJournalPrefix)) {
    std::string path = folder + name;
    std::optional<std::string> text = file_text(path);
    if (!text) continue;
    Journal j = parse_journal(*text);
    bool committed = j.whole && !j.super.empty() && !exists(j.super);
    // Where an old file could not be kept (a file system without hard
    // links) the set cannot be undone: it is completed instead.
    bool forward =
        std::any_of(j.items.begin(), j.items.end(),
                    [](const Journal::Item& i) { return i.backup == "?"; });
    std::size_t undone = 0, completed = 0;
    if (j.whole && !committed) {
      for (const Journal::Item& item : j.items) {
        std::string target = folder + item.target;
        bool applied = applied_item(folder, item);
        if (forward) {
          if (!applied && exists(folder + item.temp) &&
              ::rename((folder + item.temp).c_str(), target.c_str()) == 0)
            ++completed;
          continue;
        }
        if (!applied) continue;
        if (!item.backup.empty() && exists(folder + item.backup)) {
          ::rename((folder + item.backup).c_str(), target.c_str());
        } else if (item.backup.empty()) {
          ::unlink(target.c_str());
        }
        ++undone;
      }
    }
    for (const Journal::Item& item : j.items) {
      ::unlink((folder + item.temp).c_str());
      if (!item.backup.empty() && item.backup != "?")
        ::unlink((folder + item.backup).c_str());
    }
    ::unlink(path.c_str());
    if (!j.super.empty()) {
      std::optional<std::string> super = file_text(j.super);
      bool others = false;
      for (const std::string& child : super_children(super.value_or(""))) {
        others = others || exists(child);
      }
      if (super && !others) ::unlink(j.super.c_str());
    }
    if (completed > 0) {
      tell(note, "completed the unfinished write of " +
                     std::to_string(completed) +
                     (completed == 1 ? " file" : " files") + " in " +
                     (folder.empty() ? std::string("./") : folder) +
                     " left by process " + j.writer +
                     " (its old files could not be kept to undo it)");
    }
    if (undone > 0) {
      tell(note, "undid the unfinished write of " + std::to_string(undone) +
                     (undone == 1 ? " file" : " files") + " in " +
                     (folder.empty() ? std::string("./") : folder) +
                     " left by process " + j.writer +
                     ": they are as they were before it");
    }
  }
  // A super journal whose children were never made, or are all gone.
  for (const std::string& name : folder_names(folder, kSuperPrefix)) {
    std::optional<std::string> text = file_text(folder + name);
    if (!text) continue;
    bool others = false;
    for (const std::string& child : super_children(*text)) {
      others = others || exists(child);
    }
    if (!others) ::unlink((folder + name).c_str());
  }
}

std::string absolute_folder(const std::string& folder) {
  std::unique_ptr<char, void (*)(void*)> real(
      ::realpath(folder.empty() ? "." : folder.c_str(), nullptr), std::free);
  std::string out = real ? std::string(real.get()) : folder;
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

// The folders made for -d DIR, in the order made.
std::vector<std::string> make_folders(const std::string& folder) {
  std::vector<std::string> made;
  std::string path;
  std::size_t at = 0;
  while (at <= folder.size()) {
    std::size_t slash = folder.find('/', at);
    if (slash == std::string::npos) slash = folder.size();
    path = folder.substr(0, slash);
    at = slash + 1;
    if (path.empty() || path == "." || path == "..") continue;
    if (::mkdir(path.c_str(), 0777) == 0) {
      made.push_back(path);
    } else if (errno != EEXIST) {
      for (auto it = made.rbegin(); it != made.rend(); ++it)
        ::rmdir(it->c_str());
      throw Error("cannot make the folder " + path + ": " +
                  std::strerror(errno));
    }
  }
  return made;
}

class SetWriter {
 public:
  SetWriter(const std::vector<OutputFile>& files, const WriteOptions& options)
      : files_(files), options_(options), me_(this_writer()) {}

  void write() {
    try {
      if (!options_.make_folder.empty())
        made_ = make_folders(options_.make_folder);
      plan();
      lock_and_tidy();
      stage();
      if (options_.flush_to_disk) flush_staged();
      for (Entry& e : entries_) {
        if (e.kind == Entry::Kind::Stream) {
          at_ = &e;
          write_to_stream(e.target, e.file->content, options_.stop);
        }
      }
      for (Entry& e : entries_) {
        if (e.kind == Entry::Kind::InPlace) {
          at_ = &e;
          write_in_place(e.target, e.file->content, options_.flush_to_disk);
        }
      }
      if (options_.stop && options_.stop()) throw WriteStopped("stopped");
      commit();
    } catch (const SystemError& e) {
      undo();
      throw Error("cannot write " + (at_ ? at_->file->path : files_[0].path) +
                  ": " + std::strerror(e.code));
    } catch (const WriteStopped&) {
      undo();
      throw WriteStopped("stopped before " +
                         (at_ ? at_->file->path : files_[0].path) +
                         " was written: nothing was changed");
    } catch (...) {
      undo();
      throw;
    }
    for (const std::string& folder : made_) {
      tell(options_.note, "made the folder " + folder);
    }
  }

 private:
  void plan() {
    entries_.resize(files_.size());
    std::map<std::pair<dev_t, ino_t>, std::size_t> folder_at;
    // What a folder's checks found, looked up: an import writes thousands
    // of files into one.
    struct Facts {
      int failed = 0;
      struct stat st {};
      long most = 0;  // the longest name it takes
    };
    std::map<std::string, Facts> facts;
    std::set<std::string> targets;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      Entry& e = entries_[i];
      e.file = &files_[i];
      at_ = &e;
      e.target = target_of(e.file->path);
      struct stat st {};
      e.existed = ::stat(e.target.c_str(), &st) == 0;
      if (e.existed && S_ISDIR(st.st_mode)) throw SystemError{EISDIR};
      if (e.existed && !S_ISREG(st.st_mode)) {
        e.kind = Entry::Kind::Stream;
        continue;
      }
      if (e.existed && !e.file->replace) {
        throw Error("will not write over " + e.file->path + ", which exists");
      }
      std::string folder = folder_of(e.target);
      auto [known, first] = facts.try_emplace(folder);
      Facts& f = known->second;
      if (first) {
        const char* at = folder.empty() ? "." : folder.c_str();
        if (::stat(at, &f.st) != 0) {
          f.failed = errno;
        } else if (!S_ISDIR(f.st.st_mode)) {
          f.failed = ENOTDIR;
        } else {
          f.most = ::pathconf(at, _PC_NAME_MAX);
        }
      }
      if (f.failed != 0) throw SystemError{f.failed};
      const struct stat& fs = f.st;
      if (f.most > 0 &&
          name_of(e.target).size() > static_cast<std::size_t>(f.most))
        throw SystemError{ENAMETOOLONG};
      std::string whole = std::to_string(fs.st_dev) + ":" +
                          std::to_string(fs.st_ino) + "/" + name_of(e.target);
      if (!targets.insert(whole).second) {
        throw Error("cannot write " + e.file->path + " twice in one run");
      }
      e.mode = e.existed ? st.st_mode & 07777 : 0;
      if (e.existed && st.st_nlink > 1) {
        e.kind = Entry::Kind::InPlace;
        e.in_place_why = "a rename would part its hard links";
      }
      // A folder with the sticky bit lets only the file's owner (or the
      // folder's) replace it: found now, not at the rename.
      uid_t me = ::geteuid();
      if (e.existed && e.kind == Entry::Kind::Rename &&
          (fs.st_mode & S_ISVTX) != 0 && me != 0 && st.st_uid != me &&
          fs.st_uid != me) {
        if (::access(e.target.c_str(), W_OK) != 0) throw SystemError{EPERM};
        e.kind = Entry::Kind::InPlace;
        e.in_place_why = "its folder lets only its owner replace it";
      }
      auto [where, fresh] = folder_at.emplace(
          std::make_pair(fs.st_dev, fs.st_ino), folders_.size());
      if (fresh) {
        folders_.push_back({folder, fs.st_dev, fs.st_ino, nullptr, {}});
      }
      e.folder = where->second;
    }
    at_ = nullptr;
  }

  // Each folder locked, in one order for every run, so that no two wait
  // for each other; then the journals of runs that ended early undone and
  // the temporary files of gone runs removed.
  void lock_and_tidy() {
    std::vector<std::size_t> order(folders_.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return std::tie(folders_[a].dev, folders_[a].ino) <
             std::tie(folders_[b].dev, folders_[b].ino);
    });
    for (std::size_t k : order) {
      Folder& f = folders_[k];
      f.lock =
          std::make_unique<FolderLock>(f.path, options_.stop, options_.note);
      if (f.lock->held()) recover_folder(f.path, options_.note);
      remove_stale_temps(f.path, me_, f.lock->held());
    }
  }

  void stage() {
    for (Entry& e : entries_) {
      if (e.kind != Entry::Kind::Rename) continue;
      at_ = &e;
      if (options_.stop && options_.stop()) throw WriteStopped("stopped");
      const std::string& folder = folders_[e.folder].path;
      std::pair<std::string, Fd> temp;
      // A new file gets the bits asked for less the umask (the umask is
      // the process's: it is never changed, so threads may write at once).
      try {
        temp = new_temp_file(
            folder, me_,
            e.existed ? 0600 : static_cast<mode_t>(e.file->new_file_mode));
      } catch (const SystemError& failed) {
        // A folder that takes no new file: a file there that may be
        // written is written in place, as the dialogue writes it.
        if ((failed.code == EACCES || failed.code == EPERM) && e.existed &&
            ::access(e.target.c_str(), W_OK) == 0) {
          e.kind = Entry::Kind::InPlace;
          e.in_place_why = "its folder takes no new file";
          continue;
        }
        throw;
      }
      e.temp = temp.first;
      Fd& fd = temp.second;
      // A replaced file keeps its bits.
      if (e.existed && ::fchmod(fd.fd, e.mode) != 0) throw SystemError{errno};
      write_all(fd.fd, e.file->content, options_.stop);
      struct stat st {};
      if (::fstat(fd.fd, &st) != 0) throw SystemError{errno};
      e.temp_ino = st.st_ino;
      if (options_.flush_to_disk && entries_.size() <= kFewFiles &&
          ::fsync(fd.fd) != 0)
        throw SystemError{errno};
      if (int failed = fd.close()) throw SystemError{failed};
    }
    at_ = nullptr;
    for (const Entry& e : entries_) {
      if (e.kind == Entry::Kind::InPlace) {
        tell(options_.note, e.file->path + " is written in place, as " +
                                e.in_place_why +
                                ": a failure now could leave it part written");
      }
    }
  }

  // Many files reach the disk together, a file system at a time.
  void flush_staged() {
    if (entries_.size() <= kFewFiles) return;
    std::set<dev_t> done;
    for (const Folder& f : folders_) {
      if (!done.insert(f.dev).second) continue;
      Fd fd(::open(f.path.empty() ? "." : f.path.c_str(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (fd.fd >= 0 && ::syncfs(fd.fd) != 0) throw SystemError{errno};
    }
  }

  // A folder's journal, one line each, names %XX-escaped (escaped()):
  //   pdtool journal 1
  //   writer PID@HOST
  //   super PATH          (the set's super journal, or "-" for none)
  //   file TARGET TEMP BACKUP INODE
  //   ...
  //   end
  // TARGET, TEMP and BACKUP (a link to the old file, "-" for a new one,
  // "?" for an old one the file system could not link: the set is then
  // completed, not undone) are names in the folder; INODE is the temporary
  // file's, which the target has once renamed. A journal without its "end" was
  // cut short before any rename. A super journal is "pdtool super journal 1", a
  // line "child PATH" for each folder's journal, and "end".
  std::string journal_text(std::size_t folder, const std::string& super) {
    std::string text(kJournalHead);
    text += "\nwriter " + escaped(me_.pid + "@" + me_.host) + "\nsuper " +
            (super.empty() ? std::string("-") : escaped(super)) + "\n";
    for (const Entry& e : entries_) {
      if (e.kind != Entry::Kind::Rename || e.folder != folder) continue;
      text += "file " + escaped(name_of(e.target)) + " " +
              escaped(name_of(e.temp)) + " " +
              (!e.backup.empty() ? escaped(name_of(e.backup))
               : e.had_old       ? std::string("?")
                                 : std::string("-")) +
              " " + std::to_string(e.temp_ino) + "\n";
    }
    return text + "end\n";
  }

  std::string new_journal(const std::string& folder, std::string_view prefix,
                          const std::string& text) {
    auto [path, fd] = new_unique_file(folder, std::string(prefix), "");
    journals_.push_back(path);
    write_all(fd.fd, text, {});
    if (options_.flush_to_disk && ::fsync(fd.fd) != 0) throw SystemError{errno};
    if (int failed = fd.close()) throw SystemError{failed};
    return path;
  }

  void commit() {
    std::vector<Entry*> renamed;
    for (Entry& e : entries_) {
      if (e.kind == Entry::Kind::Rename) renamed.push_back(&e);
    }
    if (renamed.empty()) return;
    // New files first, since they may fail; then the replacements.
    std::stable_partition(renamed.begin(), renamed.end(),
                          [](const Entry* e) { return !e->file->replace; });
    for (Entry* e : renamed) {
      at_ = e;
      if (!e->file->replace && exists(e->target)) appeared(*e);
    }
    bool journal = renamed.size() > 1;
    if (journal) {
      // The old files kept under other names until the set is made, so
      // that a run ended between renames can be undone.
      for (Entry* e : renamed) {
        at_ = e;
        if (!exists(e->target)) continue;
        e->had_old = true;
        std::string backup = e->temp + "~old";
        if (::link(e->target.c_str(), backup.c_str()) == 0) {
          e->backup = backup;
        } else if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK &&
                   errno != ENOSYS) {
          throw SystemError{errno};
        }
      }
      std::string super;
      if (folders_.size() > 1) {
        std::string text(kSuperHead);
        text += "\n";
        auto [path, fd] =
            new_unique_file(folders_[0].path, std::string(kSuperPrefix), "");
        super_ = path;
        journals_.push_back(path);
        for (Folder& f : folders_) {
          f.journal = f.path + std::string(kJournalPrefix) + random_letters();
          text += "child " +
                  escaped(absolute_folder(f.path) + name_of(f.journal)) + "\n";
        }
        text += "end\n";
        write_all(fd.fd, text, {});
        if (options_.flush_to_disk && ::fsync(fd.fd) != 0)
          throw SystemError{errno};
        if (int failed = fd.close()) throw SystemError{failed};
        super = absolute_folder(folders_[0].path) + name_of(path);
      }
      for (std::size_t k = 0; k < folders_.size(); ++k) {
        Folder& f = folders_[k];
        std::string text = journal_text(k, super);
        if (f.journal.empty()) {
          f.journal = new_journal(f.path, kJournalPrefix, text);
          continue;
        }
        Fd fd(::open(f.journal.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                     0600));
        if (fd.fd < 0) throw SystemError{errno};
        journals_.push_back(f.journal);
        write_all(fd.fd, text, {});
        if (options_.flush_to_disk && ::fsync(fd.fd) != 0)
          throw SystemError{errno};
        if (int failed = fd.close()) throw SystemError{failed};
      }
      if (options_.flush_to_disk) {
        for (const Folder& f : folders_) sync_folder(f.path);
      }
    }
    for (std::size_t n = 0; n < renamed.size(); ++n) {
      Entry* e = renamed[n];
      at_ = e;
      if (options_.before_rename) options_.before_rename(n);
      if (!e->file->replace) {
        if (::link(e->temp.c_str(), e->target.c_str()) != 0) {
          if (errno == EEXIST) appeared(*e);
          // A file system without hard links: a rename that will not
          // replace, or, where there is none, one after a last look.
          if (::renameat2(AT_FDCWD, e->temp.c_str(), AT_FDCWD,
                          e->target.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) appeared(*e);
            if (errno != EINVAL && errno != ENOSYS) throw SystemError{errno};
            if (exists(e->target)) appeared(*e);
            if (::rename(e->temp.c_str(), e->target.c_str()) != 0)
              throw SystemError{errno};
          }
        }
      } else if (::rename(e->temp.c_str(), e->target.c_str()) != 0) {
        throw SystemError{errno};
      }
      e->applied = true;
    }
    at_ = nullptr;
    if (options_.flush_to_disk) {
      for (const Folder& f : folders_) sync_folder(f.path);
    }
    // The set is made once its super journal, or its one journal, is gone.
    if (!super_.empty()) {
      ::unlink(super_.c_str());
    }
    for (const std::string& j : journals_) ::unlink(j.c_str());
    journals_.clear();
    for (Entry& e : entries_) {
      if (!e.temp.empty()) ::unlink(e.temp.c_str());
      if (!e.backup.empty()) ::unlink(e.backup.c_str());
      e.temp.clear();
      e.backup.clear();
    }
  }

  [[noreturn]] static void appeared(const Entry& e) {
    throw Error("will not write over " + e.file->path +
                ", which was made while this run worked");
  }

  // Everything the write did, taken back: the renamed files' old ones
  // restored (or the new ones removed), the temporary files and journals
  // removed, the folders made removed.
  void undo() noexcept {
    for (Entry& e : entries_) {
      if (e.applied) {
        struct stat st {};
        bool ours =
            ::lstat(e.target.c_str(), &st) == 0 && st.st_ino == e.temp_ino;
        if (ours && !e.backup.empty()) {
          ::rename(e.backup.c_str(), e.target.c_str());
        } else if (ours && !e.had_old) {
          ::unlink(e.target.c_str());
        }
      }
      if (!e.temp.empty()) ::unlink(e.temp.c_str());
      if (!e.backup.empty()) ::unlink(e.backup.c_str());
    }
    for (auto it = journals_.rbegin(); it != journals_.rend(); ++it)
      ::unlink(it->c_str());
    folders_.clear();
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      ::rmdir(it->c_str());
  }

  // Up to this many files, each is flushed to disk on its own; more reach
  // it together.
  static constexpr std::size_t kFewFiles = 8;

  const std::vector<OutputFile>& files_;
  const WriteOptions& options_;
  Writer me_;
  std::vector<Entry> entries_;
  std::vector<Folder> folders_;
  std::vector<std::string> made_;
  std::vector<std::string> journals_;
  std::string super_;
  const Entry* at_ = nullptr;
};

}  // namespace

void write_files_atomically(const std::vector<OutputFile>& files,
                            const WriteOptions& options) {
  if (files.empty()) return;
  SetWriter(files, options).write();
}

void write_files_atomically(const std::vector<OutputFile>& files,
                            bool flush_to_disk) {
  WriteOptions options;
  options.flush_to_disk = flush_to_disk;
  write_files_atomically(files, options);
}

void write_file_atomically(const std::string& path, std::string_view content,
                           bool flush_to_disk, unsigned new_file_mode) {
  write_files_atomically({{path, std::string(content), new_file_mode}},
                         flush_to_disk);
}

void recover_unfinished_writes(const std::string& folder, const Note& note) {
  std::string f = folder.empty() || folder == "." ? "" : folder;
  if (!f.empty() && f.back() != '/') f += '/';
  FolderLock lock(f, {}, note);
  if (lock.held()) recover_folder(f, note);
}

}  // namespace profiles
