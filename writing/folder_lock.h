// The lock of a folder that a run writes into (writing/atomic_file.h), so
// that runs writing into one folder take turns. Internal to the profiles
// library.
#pragma once

#include <functional>
#include <string>

#include "writing/file_steps.h"

namespace writing {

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
             const Note& note);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held() const { return held_; }

 private:
  std::string path_;
  Fd fd_;
  bool held_ = false;
};

}  // namespace writing
