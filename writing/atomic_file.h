// Output files written whole or not at all, so that a failed run never
// leaves half a file behind; a run with several outputs writes all or none.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "suite/error.h"

namespace writing {

// One output of a run and what goes into it.
struct OutputFile {
  std::string path;
  std::string content;
  // The permission bits asked for when the file is new; the umask applies.
  unsigned new_file_mode = 0666;
  // False: the file must not exist, and one that anyone makes while the
  // run works is never replaced (the write fails, nothing changed).
  bool replace = true;
};

// How a write goes.
struct WriteOptions {
  // Every file on the disk, and the renames, before the write returns: the
  // set survives a power cut once written.
  bool flush_to_disk = true;
  // A folder made, with its missing parents, for the files (-d DIR); made
  // ones are removed again when the write fails.
  std::string make_folder;
  // Asked while the files are prepared: true ends the write with every
  // temporary file removed and nothing changed (WriteStopped is thrown).
  // Once the renames begin they are all made.
  std::function<bool()> stop;
  // Told, one line each, what a reader of the files needs to know: a folder
  // made, a file written in place, an earlier run's write undone. Standard
  // error when none is given.
  std::function<void(const std::string&)> note;
  // Called before each rename of the set with its number, from 0; for tests
  // of a run that ends between renames.
  std::function<void(std::size_t)> before_rename;
};

// A write ended by WriteOptions::stop, nothing changed.
class WriteStopped : public suite::Error {
 public:
  using Error::Error;
};

// Writes every file all or nothing:
// - every check that can fail is made first: each folder exists (or is the
//   one to make) and takes the name, no target is a folder, no file is
//   given twice;
// - each file is written into a temporary file in its folder (on the disk,
//   with flush_to_disk) while the run holds the folder's lock, so that runs
//   writing into one folder take turns and a set is never mixed;
// - then a journal of the set is made, the files are renamed over their
//   targets (a file that must not be replaced is linked, so that one made
//   meanwhile is found), and the journal is removed. A run killed between
//   renames leaves the journal: the next write into that folder, or
//   recover_unfinished_writes, undoes its set and says so (the old files
//   are kept under second names, ".pdtool-...~old" hard links, until the
//   set is made; where the file system has no hard links the set is
//   completed instead).
// A path that is a symbolic link has the file it names replaced (the link
// stays, even when its file does not exist yet); a file replaced keeps its
// permission bits, a new one gets new_file_mode less the umask. An existing
// pipe or device (such as /dev/stdout) is written straight into, after
// every other file is staged. Two kinds of file are written in place, as
// the dialogue writes them, and said so: one of several hard links (a
// rename would part them), a writable file in a folder that takes no new
// file, and another's in a folder with the sticky bit. On failure every
// temporary file is removed and every old file is left as it was;
// suite::Error says why.
//
// The temporary files are named ".pdtool-PID-NAMESPACE-XXXXXX-HOST" after
// the process that writes them (its PID namespace as the number of
// /proc/self/ns/pid, 0 where unknown); the lock is an fcntl lock of the
// file ".pdtool.lock" of the folder, there only while a run holds it; the
// journals are ".pdtool-journal-XXXXXX" (and, for a set over several
// folders, ".pdtool-super-XXXXXX" in the first, whose removal makes the
// set). The next write into a folder removes the temporary files of
// processes of this host and namespace that are gone, and, holding its
// lock, any older than a day.
//
// A large set is staged on several threads, each file whole on one (a
// failure is then the first failing file's, as one thread would meet it;
// `stop` is asked on the calling thread alone); the threads take no
// signal. Safe from any number of threads at once; installs no signal
// handler.
void write_files_atomically(const std::vector<OutputFile>& files,
                            const WriteOptions& options = {});
void write_files_atomically(const std::vector<OutputFile>& files,
                            bool flush_to_disk);

// The same for one file.
void write_file_atomically(const std::string& path, std::string_view content,
                           bool flush_to_disk = true,
                           unsigned new_file_mode = 0666);

// Undoes the writes that runs ended before they finished left in `folder`
// (their journals), under the folder's lock, each told to `note` (standard
// error when none). Nothing is done where the folder takes no new file.
void recover_unfinished_writes(
    const std::string& folder,
    const std::function<void(const std::string&)>& note = {});

// The same for the folder of each of `files` that is a regular file (a
// stream's, such as /dev/stdin's, is left alone), each folder once.
void recover_unfinished_writes_beside(
    const std::vector<std::string>& files,
    const std::function<void(const std::string&)>& note = {});

}  // namespace writing
