// Large sets of outputs, staged on several threads at once: the same files
// and bits as one thread writes, and the same all or none when a file
// fails, when the run is stopped and when it ends between renames.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "scratch_folder.h"
#include "suite/error.h"
#include "writing/atomic_file.h"

namespace {

using test_support::ScratchFolder;
using writing::OutputFile;
using writing::WriteOptions;

// Files enough, and text enough, for the set to be staged on several
// threads: 96 profiles of 128 KiB.
constexpr int kFiles = 96;
constexpr std::size_t kBytes = std::size_t{128} << 10;

std::string name_of(int k) {
  std::string name = std::to_string(100 + k);
  name.insert(name.begin(), 'p');
  return name.append(".prob");
}

// Text that tells every file, and every place in it, apart.
std::string text_of(int k, std::size_t bytes, char tag) {
  std::string text(bytes, tag);
  for (std::size_t at = 0; at + 16 < bytes; at += 16) {
    std::string mark = std::to_string(k * 1000003 + static_cast<int>(at));
    text.replace(at + 1, mark.size(), mark);
    text[at + 15] = '\n';
  }
  return text;
}

std::vector<OutputFile> large_set(const ScratchFolder& folder, char tag) {
  std::vector<OutputFile> files;
  for (int k = 0; k < kFiles; ++k) {
    files.push_back({folder.file(name_of(k)), text_of(k, kBytes, tag), 0640});
  }
  return files;
}

// Every even file there before the run, its bits its own.
void old_files(const ScratchFolder& folder) {
  for (int k = 0; k < kFiles; k += 2) {
    folder.write(name_of(k), "old " + std::to_string(k));
    folder.set_mode(name_of(k), k % 4 == 0 ? 0604 : 0600);
  }
}

void expect_old_files(const ScratchFolder& folder) {
  std::vector<std::string> names;
  for (int k = 0; k < kFiles; k += 2) {
    names.push_back(name_of(k));
    EXPECT_TRUE(folder.read(name_of(k)) == "old " + std::to_string(k))
        << name_of(k);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(folder.names(), names);  // no new file, nothing of the writer's
}

int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// The threads of this process now.
int threads_now() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir))
      count += entry->d_name[0] != '.';
    ::closedir(dir);
  }
  return count;
}

// Runs `body` in a child process; its exit status, or 128 + its signal.
int in_child(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int status = 1;
    try {
      status = body();
    } catch (...) {
      status = 3;
    }
    ::_exit(status);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ParallelSet, StagedOnSeveralThreadsAsOneThreadWritesIt) {
  ScratchFolder folder;
  old_files(folder);
  std::vector<OutputFile> files = large_set(folder, 'a');
  // Asked on the calling thread before each file it stages and between its
  // pieces, and once after the last: fewer asks than that, or other
  // threads at work meanwhile, show that other threads staged files.
  int before = threads_now();
  int most = before;
  int asked = 0;
  WriteOptions options;
  options.stop = [&] {
    ++asked;
    most = std::max(most, threads_now());
    return false;
  };
  writing::write_files_atomically(files, options);
  if (usable_cpus() > 1) {
    EXPECT_TRUE(most > before || asked < 2 * kFiles + 1)
        << asked << " asks, " << most << " threads";
  }
  mode_t mask = ::umask(0);
  ::umask(mask);
  std::vector<std::string> names;
  for (int k = 0; k < kFiles; ++k) {
    names.push_back(name_of(k));
    EXPECT_EQ(folder.read(name_of(k)),
              files[static_cast<std::size_t>(k)].content)
        << name_of(k);
    // A replaced file keeps its bits; a new one has those asked for.
    mode_t bits = k % 2 != 0 ? 0640 & ~mask : k % 4 == 0 ? 0604 : 0600;
    EXPECT_EQ(folder.mode(name_of(k)), bits) << name_of(k);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(folder.names(), names);

  // Again over the set just made: each old file's room is given back.
  std::vector<OutputFile> again = large_set(folder, 'b');
  writing::write_files_atomically(again, false);
  for (int k = 0; k < kFiles; ++k) {
    EXPECT_EQ(folder.read(name_of(k)),
              again[static_cast<std::size_t>(k)].content);
  }
  EXPECT_EQ(folder.names(), names);
}

// A file that cannot be written (past the file size limit, as on a full
// disk) fails the set as the first such file would one thread taking them
// in turn, whichever thread meets it first.
TEST(ParallelSet, TheFirstFileThatFailsIsSaidAndNothingChanges) {
  ScratchFolder folder;
  old_files(folder);
  std::vector<OutputFile> files = large_set(folder, 'a');
  files[31].content = text_of(31, 3 * kBytes, 'x');
  files[40].content = text_of(40, 3 * kBytes, 'x');
  files[9].content = text_of(9, 3 * kBytes, 'x');
  for (int run = 0; run < 3; ++run) {
    int status = in_child([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{2 * kBytes, 2 * kBytes};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      try {
        writing::write_files_atomically(files, false);
      } catch (const suite::Error& e) {
        return std::string(e.what()) ==
                       "cannot write " + files[9].path + ": File too large"
                   ? 0
                   : 4;
      }
      return 5;
    });
    EXPECT_EQ(status, 0) << "run " << run;
    expect_old_files(folder);
  }
}

// A stop is asked on the calling thread alone (a caller's stop need not be
// safe from several threads), and ends the set with nothing changed,
// whichever file each thread was writing.
TEST(ParallelSet, AStopEndsTheSetWithNothingChanged) {
  ScratchFolder folder;
  old_files(folder);
  std::vector<OutputFile> files = large_set(folder, 'a');
  std::vector<std::thread::id> askers;
  WriteOptions options;
  options.stop = [&] {
    askers.push_back(std::this_thread::get_id());
    return true;
  };
  try {
    writing::write_files_atomically(files, options);
    ADD_FAILURE() << "the set was written";
  } catch (const writing::WriteStopped& e) {
    std::string said = e.what();
    EXPECT_EQ(said.rfind("stopped before " + folder.path() + "/p", 0), 0u)
        << said;
    EXPECT_NE(said.find(".prob was written: nothing was changed"),
              std::string::npos)
        << said;
  }
  EXPECT_FALSE(askers.empty());
  for (std::thread::id id : askers) EXPECT_EQ(id, std::this_thread::get_id());
  expect_old_files(folder);
}

// The journal names every file whichever thread staged it: a run ended
// between renames is undone whole.
TEST(ParallelSet, ARunEndedBetweenRenamesIsUndoneWhole) {
  ScratchFolder folder;
  old_files(folder);
  std::vector<OutputFile> files = large_set(folder, 'a');
  int status = in_child([&] {
    WriteOptions options;
    options.flush_to_disk = false;
    options.before_rename = [](std::size_t n) {
      if (n == kFiles / 2 + 3) ::raise(SIGKILL);
    };
    writing::write_files_atomically(files, options);
    return 0;
  });
  ASSERT_EQ(status, 128 + SIGKILL);
  std::string notes;
  writing::recover_unfinished_writes(
      folder.path(), [&](const std::string& note) { notes += note + "\n"; });
  EXPECT_NE(notes.find("undid the unfinished write of " +
                       std::to_string(kFiles / 2 + 3) + " files in "),
            std::string::npos)
      << notes;
  // The dead run's temporary files go with the next write into the folder.
  writing::write_files_atomically({{folder.file("p0.prob"), "x"}}, false);
  ::unlink(folder.file("p0.prob").c_str());
  expect_old_files(folder);
}

}  // namespace
