// The journal of a set of files being written (writing/atomic_file.h):
// its text, written before the renames, and the recovery of the sets that
// runs ended before they finished left in a folder, undone or completed.
// Internal to the profiles library.
//
// A folder's journal, one line each, names %XX-escaped:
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
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "writing/file_steps.h"

namespace writing {

// Every file of the writer's own in a folder but its lock begins so.
constexpr std::string_view kWriterPrefix = ".pdtool-";
constexpr std::string_view kJournalPrefix = ".pdtool-journal-";
constexpr std::string_view kSuperPrefix = ".pdtool-super-";

// A journal: the set of one run in one folder. Backup "" is a new file.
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

// A folder's journal of `journal.items` (`whole` is not asked: the text
// always ends in "end").
std::string journal_text(const Journal& journal);

// A super journal naming the journals of its folders, from the root.
std::string super_journal_text(const std::vector<std::string>& children);

// The journals in a locked folder: a set whose commit was made (its super
// journal gone) is only tidied; any other is undone, each told to `note`.
void recover_folder(const std::string& folder, const Note& note);

// The same, from the folder's names that begin with kWriterPrefix, read
// once (a folder of thousands of profiles takes a while to read) by a
// writer that then sweeps the same names.
void recover_folder(const std::string& folder,
                    const std::vector<std::string>& names, const Note& note);

}  // namespace writing
