#include "writing/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

#include "writing/file_steps.h"
#include "writing/file_workers.h"
#include "writing/folder_lock.h"
#include "writing/write_journal.h"

namespace writing {

namespace {

using writing::absolute_folder;
using writing::exists;
using writing::Fd;
using writing::file_workers_for;
using writing::folder_names;
using writing::folder_of;
using writing::FolderLock;
using writing::Journal;
using writing::kJournalPrefix;
using writing::kSuperPrefix;
using writing::kWriterPrefix;
using writing::make_folders;
using writing::name_of;
using writing::new_unique_file;
using writing::random_letters;
using writing::recover_folder;
using writing::run_file_steps;
using writing::StepFailure;
using writing::StopAsk;
using writing::sync_folder;
using writing::SystemError;
using writing::target_of;
using writing::tell;
using writing::write_all;
using writing::write_in_place;
using writing::write_to_stream;

constexpr std::string_view kTempPrefix = kWriterPrefix;
// Temporary files older than this are left by no run that still works.
constexpr std::time_t kStaleSeconds = 24 * 60 * 60;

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

// The temporary file of a run beside its target: ".pdtool-PID-NS-XXXXXX-HOST".
std::pair<std::string, Fd> new_temp_file(const std::string& folder,
                                         const Writer& w, mode_t mode) {
  return new_unique_file(folder,
                         std::string(kTempPrefix) + w.pid + "-" + w.ns + "-",
                         "-" + w.host, mode);
}

// Temporary files of runs that are gone: those of this host and namespace
// whose process is gone, and, while the folder's lock is held (no other
// run works in it), any older than a day.
void remove_stale_temps(const std::string& folder,
                        const std::vector<std::string>& names, const Writer& me,
                        bool locked) {
  std::time_t now = std::time(nullptr);
  for (const std::string& name : names) {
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
      throw suite::Error("cannot write " +
                         (at_ ? at_->file->path : files_[0].path) + ": " +
                         std::strerror(e.code));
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
        throw suite::Error("will not write over " + e.file->path +
                           ", which exists");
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
        throw suite::Error("cannot write " + e.file->path +
                           " twice in one run");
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
      // The folder read once for both.
      std::vector<std::string> names = folder_names(f.path, kWriterPrefix);
      if (f.lock->held()) recover_folder(f.path, names, options_.note);
      remove_stale_temps(f.path, names, me_, f.lock->held());
    }
  }

  // Each file renamed into place written into its temporary file; a large
  // set on several threads, each file whole on one.
  void stage() {
    std::vector<Entry*> staged;
    std::size_t bytes = 0;
    for (Entry& e : entries_) {
      if (e.kind != Entry::Kind::Rename) continue;
      staged.push_back(&e);
      bytes += e.file->content.size();
    }
    workers_ = file_workers_for(staged.size(), bytes);
    StepFailure failed =
        run_file_steps(staged.size(), workers_, options_.stop,
                       [&](std::size_t k, const StopAsk& stop) {
                         stage_one(*staged[k], stop);
                       });
    if (failed.failure) {
      at_ = staged[failed.at];
      std::rethrow_exception(failed.failure);
    }
    for (const Entry& e : entries_) {
      if (e.kind == Entry::Kind::InPlace) {
        tell(options_.note, e.file->path + " is written in place, as " +
                                e.in_place_why +
                                ": a failure now could leave it part written");
      }
    }
  }

  // One file's temporary file, on any of the staging threads: it touches
  // its own entry alone.
  void stage_one(Entry& e, const StopAsk& stop) const {
    if (stop && stop()) throw WriteStopped("stopped");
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
        return;
      }
      throw;
    }
    e.temp = temp.first;
    Fd& fd = temp.second;
    // A replaced file keeps its bits.
    if (e.existed && ::fchmod(fd.fd, e.mode) != 0) throw SystemError{errno};
    write_all(fd.fd, e.file->content, stop);
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0) throw SystemError{errno};
    e.temp_ino = st.st_ino;
    if (options_.flush_to_disk && entries_.size() <= kFewFiles &&
        ::fsync(fd.fd) != 0)
      throw SystemError{errno};
    if (int failed = fd.close()) throw SystemError{failed};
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

  // The journal of the files renamed into one folder
  // (writing/write_journal.h words it).
  std::string journal_text(std::size_t folder, const std::string& super) {
    Journal journal;
    journal.writer = me_.pid + "@" + me_.host;
    journal.super = super;
    for (const Entry& e : entries_) {
      if (e.kind != Entry::Kind::Rename || e.folder != folder) continue;
      journal.items.push_back({name_of(e.target), name_of(e.temp),
                               !e.backup.empty() ? name_of(e.backup)
                               : e.had_old       ? std::string("?")
                                                 : std::string(),
                               e.temp_ino});
    }
    return writing::journal_text(journal);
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
        auto [path, fd] =
            new_unique_file(folders_[0].path, std::string(kSuperPrefix), "");
        super_ = path;
        journals_.push_back(path);
        std::vector<std::string> children;
        for (Folder& f : folders_) {
          f.journal = f.path + std::string(kJournalPrefix) + random_letters();
          children.push_back(absolute_folder(f.path) + name_of(f.journal));
        }
        write_all(fd.fd, writing::super_journal_text(children), {});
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
    // The old files' last names removed, which frees their room: for a
    // large set, on the threads that staged it.
    run_file_steps(entries_.size(), workers_, {},
                   [&](std::size_t k, const StopAsk&) {
                     Entry& e = entries_[k];
                     if (!e.temp.empty()) ::unlink(e.temp.c_str());
                     if (!e.backup.empty()) ::unlink(e.backup.c_str());
                     e.temp.clear();
                     e.backup.clear();
                   });
  }

  [[noreturn]] static void appeared(const Entry& e) {
    throw suite::Error("will not write over " + e.file->path +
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
  std::size_t workers_ = 1;  // the threads that stage the set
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
}  // namespace writing
