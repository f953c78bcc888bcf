/*
 * Turns the record of a set of file renames into text and back, and uses it to bring a folder to
 * one state after a run that stopped midway: all old files or all new ones. Recovery reads a
 * folder's journals, compares each target's inode with the one recorded, then undoes, completes or
 * only tidies the set. The super journal is the commit mark shared by the folders of one run:
 * while it exists their sets can be undone, and once it is gone they stand. The folder must be
 * locked, and its name empty or ending in a slash, as names are simply appended.
 */
#include "writing/write_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>

#include "writing/atomic_file.h"
#include "writing/file_steps.h"
#include "writing/folder_lock.h"

namespace writing {

namespace {

constexpr std::string_view kJournalHead = "pdtool journal 1";
constexpr std::string_view kSuperHead = "pdtool super journal 1";

// Names in journals: every byte that could end or split a line, and the
// escape itself, as %XX.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Unsigned, because a plain char may be signed: the bytes of "ü" would then be negative, pass
    // the test for <= 0x20 and be escaped wrongly.
    auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F || c == '%') {
      // Room for the percent sign, two digits and the closing null: a space gives "%20", a percent
      // sign "%25".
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
    // Both digits must be there: a "%4" at the end of the text is kept as it stands. In "a%20b"
    // the escape at 1 gives byte 32, and reading goes on at "b".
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

// The words are views into the line, so the text behind it must outlive them. Two spaces in a row
// give an empty word, which counts towards the number of fields.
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

// Without an "end" line `whole` stays false, but the items read until then are kept, so that
// recovery can still remove their temporaries.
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
  // An empty text, which stands for a super journal that could not be read, has no children. The
  // head is read again below, but its four words never pass for a child line.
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

// A rename keeps the inode, so the target has the recorded one only after its temporary took its
// place. lstat looks at the name itself, not at what a link there leads to.
bool applied_item(const std::string& folder, const Journal::Item& item) {
  struct stat st {};
  return ::lstat((folder + item.target).c_str(), &st) == 0 &&
         st.st_ino == item.ino;
}

}  // namespace

// A new file "a b" with temporary "t" and inode 7 gives the line "file a%20b t - 7".
std::string journal_text(const Journal& journal) {
  std::string text(kJournalHead);
  text += "\nwriter " + escaped(journal.writer) + "\nsuper " +
          (journal.super.empty() ? std::string("-") : escaped(journal.super)) +
          "\n";
  for (const Journal::Item& item : journal.items) {
    text += "file " + escaped(item.target) + " " + escaped(item.temp) + " " +
            (item.backup.empty() ? std::string("-") : escaped(item.backup)) +
            " " + std::to_string(item.ino) + "\n";
  }
  return text + "end\n";
}

std::string super_journal_text(const std::vector<std::string>& children) {
  std::string text(kSuperHead);
  text += "\n";
  for (const std::string& child : children) {
    text += "child " + escaped(child) + "\n";
  }
  return text + "end\n";
}

void recover_folder(const std::string& folder, const Note& note) {
  recover_folder(folder, folder_names(folder, kWriterPrefix), note);
}

void recover_folder(const std::string& folder,
                    const std::vector<std::string>& names, const Note& note) {
  for (const std::string& name : names) {
    if (name.rfind(kJournalPrefix, 0) != 0) continue;
    std::string path = folder + name;
    std::optional<std::string> text = file_text(path);
    if (!text) continue;
    Journal j = parse_journal(*text);
    // A set without a super journal never counts as committed: its journal still being there means
    // that it is unfinished.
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
        // Not renamed yet, or put back by an earlier recovery that was itself cut short: the old
        // file is in place and must not be touched.
        if (!applied) continue;
        if (!item.backup.empty() && exists(folder + item.backup)) {
          ::rename((folder + item.backup).c_str(), target.c_str());
        } else if (item.backup.empty()) {
          ::unlink(target.c_str());
        }
        ++undone;
      }
    }
    // The journal goes last: if recovery stops before that, the next one finds it and can go
    // through the same items again. For a committed set this drops only the links to the old
    // files.
    for (const Journal::Item& item : j.items) {
      ::unlink((folder + item.temp).c_str());
      if (!item.backup.empty() && item.backup != "?")
        ::unlink((folder + item.backup).c_str());
    }
    ::unlink(path.c_str());
    // The super journal may go only after the last child. With journals in folders A and B,
    // removing it once A is undone would make B look committed, and B would keep its new files.
    // This folder's own journal is already unlinked, so it does not count here.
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
  for (const std::string& name : names) {
    if (name.rfind(kSuperPrefix, 0) != 0) continue;
    std::optional<std::string> text = file_text(folder + name);
    if (!text) continue;
    bool others = false;
    for (const std::string& child : super_children(*text)) {
      others = others || exists(child);
    }
    if (!others) ::unlink((folder + name).c_str());
  }
}

}  // namespace writing

namespace writing {

void recover_unfinished_writes(const std::string& folder,
                               const writing::Note& note) {
  // "" and "." both become the empty prefix, and "out" becomes "out/".
  std::string f = folder.empty() || folder == "." ? "" : folder;
  if (!f.empty() && f.back() != '/') f += '/';
  writing::FolderLock lock(f, {}, note);
  // Without the lock nothing is touched: the journal of a writer still at work looks just like one
  // left behind.
  if (lock.held()) writing::recover_folder(f, note);
}

void recover_unfinished_writes_beside(const std::vector<std::string>& files,
                                      const writing::Note& note) {
  // A set, so that a folder holding many of the files is locked and recovered once.
  std::set<std::string> folders;
  for (const std::string& file : files) {
    // Only a regular file's folder: not /dev/ for a stream.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    folders.insert(writing::folder_of(file));
  }
  for (const std::string& folder : folders)
    recover_unfinished_writes(folder, note);
}

}  // namespace writing
