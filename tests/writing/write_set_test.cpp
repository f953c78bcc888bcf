// Sets of outputs written all or none: checks before the first rename, a
// run killed between renames undone by the next, runs and threads writing
// at once never mixing a set nor replacing a file that appeared, the sweep
// leaving what is alive, and the files that are written in place.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "scratch_folder.h"
#include "suite/error.h"
#include "writing/atomic_file.h"
#include "writing/output_guard.h"
#include "writing/tool_run.h"

namespace {

using test_support::ScratchFolder;
using writing::OutputFile;
using writing::WriteOptions;

std::string this_namespace() {
  char link[64] = {};
  std::string ns;
  ssize_t n = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
  for (ssize_t i = 0; i < n; ++i) {
    if (link[i] >= '0' && link[i] <= '9') ns += link[i];
  }
  return ns;
}

std::string this_host() {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return host;
}

// The files of the folder the writer keeps for itself while it works.
std::vector<std::string> leftovers(const ScratchFolder& folder) {
  std::vector<std::string> found;
  for (const std::string& name : folder.names()) {
    if (name.rfind(".pdtool", 0) == 0) found.push_back(name);
  }
  return found;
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

struct Notes {
  std::vector<std::string> said;
  std::function<void(const std::string&)> sink() {
    return [this](const std::string& text) { said.push_back(text); };
  }
  std::string all() const {
    std::string out;
    for (const std::string& s : said) out += s + "\n";
    return out;
  }
};

TEST(WriteSet, EveryCheckThatCanFailComesBeforeTheFirstRename) {
  ScratchFolder folder;
  folder.write("a.svg", "old a");
  folder.make_folder("b.csv");
  struct Case {
    const char* what;
    std::string second;
  } cases[] = {
      {"a later target that is a folder", folder.file("b.csv")},
      {"a folder that is not there", folder.file("none/c.csv")},
      {"a name too long", folder.file(std::string(300, 'n'))},
      {"the first file again", folder.file("./a.svg")},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(writing::write_files_atomically(
                     {{folder.file("a.svg"), "new a"}, {c.second, "new"}}),
                 suite::Error)
        << c.what;
    EXPECT_EQ(folder.read("a.svg"), "old a") << c.what;
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.svg", "b.csv"}))
        << c.what;
  }
}

// A run killed after its first rename leaves a journal; the next write into
// the folder (or recover_unfinished_writes) puts back the old files, takes
// away the new one, and says so.
TEST(WriteSet, ARunKilledBetweenRenamesIsUndoneByTheNextRun) {
  for (bool by_recovery : {false, true}) {
    ScratchFolder folder;
    folder.write("a.kde", "old a");
    folder.write("a.kde.settings", "old record");
    int status = in_child([&] {
      WriteOptions options;
      options.before_rename = [](std::size_t n) {
        if (n == 2) ::raise(SIGKILL);
      };
      writing::write_files_atomically({{folder.file("a.kde"), "new a"},
                                       {folder.file("a.kde.settings"), "new"},
                                       {folder.file("b.kde"), "new b"}},
                                      options);
      return 0;
    });
    ASSERT_EQ(status, 128 + SIGKILL);
    // Two of the three were renamed: the set is half made.
    EXPECT_EQ(folder.read("a.kde"), "new a");
    EXPECT_FALSE(leftovers(folder).empty());
    Notes notes;
    WriteOptions options;
    options.note = notes.sink();
    if (by_recovery) {
      writing::recover_unfinished_writes(folder.path(), notes.sink());
    } else {
      writing::write_files_atomically({{folder.file("other.csv"), "x"}},
                                      options);
    }
    EXPECT_EQ(folder.read("a.kde"), "old a");
    EXPECT_EQ(folder.read("a.kde.settings"), "old record");
    EXPECT_FALSE(folder.exists("b.kde"));
    EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
    EXPECT_NE(notes.all().find("undid the unfinished write of 2 files in " +
                               folder.path() + "/ left by process "),
              std::string::npos)
        << notes.all();
  }
}

TEST(WriteSet, ASetOverTwoFoldersKilledBetweenRenamesIsUndoneInBoth) {
  ScratchFolder folder;
  folder.make_folder("kdes");
  folder.write("table.csv", "old table");
  folder.write("kdes/s.kde", "old kde");
  int status = in_child([&] {
    WriteOptions options;
    options.before_rename = [](std::size_t n) {
      if (n == 1) ::raise(SIGKILL);
    };
    writing::write_files_atomically({{folder.file("kdes/s.kde"), "new kde"},
                                     {folder.file("table.csv"), "new table"}},
                                    options);
    return 0;
  });
  ASSERT_EQ(status, 128 + SIGKILL);
  Notes notes;
  writing::recover_unfinished_writes(folder.file("kdes"), notes.sink());
  writing::recover_unfinished_writes(folder.path(), notes.sink());
  EXPECT_EQ(folder.read("kdes/s.kde"), "old kde");
  EXPECT_EQ(folder.read("table.csv"), "old table");
  EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"kdes", "table.csv"}));
  EXPECT_EQ(notes.said.size(), 1u) << notes.all();
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

// A set on a file system that keeps no old file under a second name (no
// hard links) cannot be undone: the next run completes it, from the
// journal as a run writes it.
TEST(WriteSet, AJournalWithoutTheOldFilesIsCompleted) {
  ScratchFolder folder;
  folder.write(".pdtool-1-2-aaaaaa-h", "new a");
  std::string a_inode =
      std::to_string(inode_of(folder.file(".pdtool-1-2-aaaaaa-h")));
  ASSERT_EQ(::rename(folder.file(".pdtool-1-2-aaaaaa-h").c_str(),
                     folder.file("a b").c_str()),
            0);
  folder.write("c", "old c");
  folder.write(".pdtool-1-2-cccccc-h", "new c");
  std::string c_inode =
      std::to_string(inode_of(folder.file(".pdtool-1-2-cccccc-h")));
  folder.write(".pdtool-journal-abcdef",
               "pdtool journal 1\nwriter 1@h\nsuper -\n"
               "file a%20b .pdtool-1-2-aaaaaa-h ? " +
                   a_inode +
                   "\n"
                   "file c .pdtool-1-2-cccccc-h ? " +
                   c_inode + "\nend\n");
  Notes notes;
  writing::recover_unfinished_writes(folder.path(), notes.sink());
  EXPECT_EQ(folder.read("a b"), "new a");
  EXPECT_EQ(folder.read("c"), "new c");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"a b", "c"}));
  EXPECT_EQ(notes.all(), "completed the unfinished write of 1 file in " +
                             folder.path() +
                             "/ left by process 1@h (its old files could not "
                             "be kept to undo it)\n");
}

// Runs that write one set at once take turns: every round ends with the
// whole set of one of them.
TEST(WriteSet, ConcurrentRunsNeverLeaveAMixedSet) {
  ScratchFolder folder;
  constexpr int kRuns = 6;
  for (int round = 0; round < 3; ++round) {
    std::vector<pid_t> children;
    for (int run = 0; run < kRuns; ++run) {
      pid_t pid = ::fork();
      if (pid == 0) {
        std::string tag = std::to_string(run);
        writing::write_files_atomically({{folder.file("a.kde"), tag},
                                         {folder.file("a.kde.settings"), tag},
                                         {folder.file("b.kde"), tag}},
                                        false);
        ::_exit(0);
      }
      children.push_back(pid);
    }
    for (pid_t pid : children) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string tag = folder.read("a.kde");
    EXPECT_EQ(folder.read("a.kde.settings"), tag);
    EXPECT_EQ(folder.read("b.kde"), tag);
    EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
  }
}

// Without leave to replace, of runs writing the same new files exactly one
// writes them, whole, and the others fail with nothing written.
TEST(WriteSet, AFileThatAppearedMeanwhileIsNeverReplaced) {
  ScratchFolder folder;
  constexpr int kRuns = 6;
  std::vector<pid_t> children;
  for (int run = 0; run < kRuns; ++run) {
    pid_t pid = ::fork();
    if (pid == 0) {
      std::string tag = std::to_string(run);
      OutputFile x{folder.file("x"), tag}, y{folder.file("y"), tag};
      x.replace = y.replace = false;
      try {
        writing::write_files_atomically({x, y}, false);
      } catch (const suite::Error&) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  int written = 0;
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    written += WEXITSTATUS(status) == 0;
  }
  EXPECT_EQ(written, 1);
  EXPECT_EQ(folder.read("x"), folder.read("y"));

  // Made by another program while the run prepares its files.
  ScratchFolder other;
  OutputFile a{other.file("a"), "run"}, b{other.file("b"), "run"};
  a.replace = b.replace = false;
  WriteOptions options;
  options.stop = [&] {
    if (!other.exists("b")) other.write("b", "theirs");
    return false;
  };
  try {
    writing::write_files_atomically({a, b}, options);
    ADD_FAILURE() << "b replaced";
  } catch (const suite::Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "will not write over " + other.file("b") +
                  ", which was made while this run worked");
  }
  EXPECT_EQ(other.names(), std::vector<std::string>{"b"});
  EXPECT_EQ(other.read("b"), "theirs");
}

// Threads of one process writing at once, into one folder and their own.
TEST(WriteSet, ThreadsWriteAtOnce) {
  ScratchFolder folder;
  constexpr int kThreads = 8;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    folder.make_folder("own" + std::to_string(t));
    threads.emplace_back([&, t] {
      std::string tag = std::to_string(t);
      for (int i = 0; i < 10; ++i) {
        try {
          writing::write_files_atomically(
              {{folder.file("shared.kde"), tag},
               {folder.file("shared.kde.settings"), tag},
               {folder.file("own" + tag + "/file"), tag + std::to_string(i)}},
              false);
        } catch (...) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(folder.read("shared.kde"), folder.read("shared.kde.settings"));
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(folder.read("own" + std::to_string(t) + "/file"),
              std::to_string(t) + "9");
  }
  EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
}

TEST(WriteSet, TheSweepRemovesOnlyWhatIsDead) {
  ScratchFolder folder;
  std::string ns = this_namespace(), host = this_host();
  auto temp = [](const std::string& pid, const std::string& ns,
                 const std::string& host) {
    return ".pdtool-" + pid + "-" + ns + "-abcdef-" + host;
  };
  struct Case {
    const char* what;
    std::string name;
    bool old;
    bool kept;
  } cases[] = {
      {"a gone process of this host", temp("999999999", ns, host), false,
       false},
      {"its backup", temp("999999999", ns, host) + "~old", false, false},
      {"a live process", temp(std::to_string(::getppid()), ns, host), false,
       true},
      {"another host's", temp("999999999", ns, "elsewhere"), false, true},
      {"another namespace's", temp("999999999", ns + "1", host), false, true},
      {"a name without host", ".pdtool-999999999-abcdef", false, true},
      {"another host's, two days old", temp("999999997", ns, "elsewhere"), true,
       false},
      {"a name without host, two days old", ".pdtool-999999998-abcdef", true,
       false},
  };
  for (const Case& c : cases) {
    folder.write(c.name, "x");
    if (c.old) {
      struct timeval two_days[2] = {};
      two_days[0].tv_sec = two_days[1].tv_sec = ::time(nullptr) - 2 * 86400;
      ::utimes(folder.file(c.name).c_str(), two_days);
    }
  }
  writing::write_file_atomically(folder.file("out.csv"), "new");
  for (const Case& c : cases) {
    EXPECT_EQ(folder.exists(c.name), c.kept) << c.what;
  }
}

TEST(WriteSet, AFileOfSeveralLinksIsWrittenInPlaceAndSaidSo) {
  ScratchFolder folder;
  folder.write("a.prob", "old");
  ASSERT_EQ(
      ::link(folder.file("a.prob").c_str(), folder.file("b.prob").c_str()), 0);
  Notes notes;
  WriteOptions options;
  options.note = notes.sink();
  writing::write_files_atomically({{folder.file("a.prob"), "new text"}},
                                  options);
  EXPECT_EQ(folder.read("b.prob"), "new text");
  EXPECT_EQ(notes.all(), folder.file("a.prob") +
                             " is written in place, as a rename would part "
                             "its hard links: a failure now could leave it "
                             "part written\n");
}

// In a folder with the sticky bit another's file may be written but not
// replaced: found before any rename, and written in place.
TEST(WriteSet, AnothersFileInAStickyFolderIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
  ScratchFolder folder;
  folder.make_folder("shared");
  folder.set_mode("shared", 01777);
  folder.write("shared/theirs", "old");
  folder.set_mode("shared/theirs", 0666);
  folder.set_mode(".", 0755);
  int status = in_child([&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
    Notes notes;
    WriteOptions options;
    options.note = notes.sink();
    writing::write_files_atomically({{folder.file("shared/theirs"), "new"},
                                     {folder.file("shared/mine"), "mine"}},
                                    options);
    return notes.all().find(
               "is written in place, as its folder lets only "
               "its owner replace it") != std::string::npos
               ? 0
               : 4;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(folder.read("shared/theirs"), "new");
  EXPECT_EQ(folder.read("shared/mine"), "mine");
}

// A tool's run: SIGINT between the renames is held until the set is
// whole, then ends the run as it would have.
TEST(WriteSet, AToolHoldsAStopSignalUntilItsSetIsWhole) {
  ScratchFolder folder;
  folder.write("b.kde", "old");
  folder.write("b.kde.settings", "old");
  int status = in_child([&] {
    writing::arrange_stop_signals("tool");
    WriteOptions options;
    options.before_rename = [](std::size_t n) {
      if (n == 0) ::raise(SIGINT);
    };
    writing::write_tool_files(
        {{folder.file("b.kde"), "new"}, {folder.file("b.kde.settings"), "new"}},
        options);
    return 0;
  });
  EXPECT_EQ(status, 128 + SIGINT);
  EXPECT_EQ(folder.read("b.kde"), "new");
  EXPECT_EQ(folder.read("b.kde.settings"), "new");
  EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
}

TEST(WriteSet, AStopLeavesEverythingAsItWas) {
  ScratchFolder folder;
  folder.write("a", "old");
  int asked = 0;
  WriteOptions options;
  options.stop = [&] { return ++asked > 1; };
  EXPECT_THROW(
      writing::write_files_atomically(
          {{folder.file("a"), "new"}, {folder.file("b"), "new"}}, options),
      writing::WriteStopped);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"a"});
  EXPECT_EQ(folder.read("a"), "old");
}

TEST(WriteSet, TheFolderToMakeIsMadeAndRemovedAgainOnFailure) {
  ScratchFolder folder;
  Notes notes;
  WriteOptions options;
  options.note = notes.sink();
  options.make_folder = folder.file("out/deeper");
  EXPECT_THROW(writing::write_files_atomically(
                   {{folder.file("out/deeper/a"), "a"},
                    {folder.file("out/deeper/" + std::string(300, 'n')), "b"}},
                   options),
               suite::Error);
  EXPECT_EQ(folder.names(), std::vector<std::string>{});
  writing::write_files_atomically({{folder.file("out/deeper/a"), "a"}},
                                  options);
  EXPECT_EQ(folder.read("out/deeper/a"), "a");
  EXPECT_EQ(notes.all(), "made the folder " + folder.file("out") +
                             "\nmade the folder " + folder.file("out/deeper") +
                             "\n");
}

// Names still to be made are one where the file system may take them for
// one: on this one (case-sensitive) a file made as S1 is not found as s1.
TEST(WriteSet, TheGuardComparesNamesToBeMadeAsTheFileSystemDoes) {
  ScratchFolder folder;
  EXPECT_FALSE(
      writing::same_file(folder.file("S1.kde"), folder.file("s1.kde")));
  EXPECT_TRUE(
      writing::same_file(folder.file("S1.kde"), folder.file("./S1.kde")));
  // In a folder still to be made nothing can be tried: they may be one.
  EXPECT_TRUE(
      writing::same_file(folder.file("new/S1.kde"), folder.file("new/s1.kde")));
  EXPECT_FALSE(
      writing::same_file(folder.file("new/S1.kde"), folder.file("new/S2.kde")));
}

}  // namespace
