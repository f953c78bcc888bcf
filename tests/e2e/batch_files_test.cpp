// The files of pdprofile --range: a profile past the file size limit fails
// with nothing left behind, and a writable profile in a folder that takes
// no new file is written in place, as the dialogue writes it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_folder.h"

namespace {

using test_support::ScratchFolder;

TEST(BatchFiles, AProfilePastTheFileSizeLimitFailsAndLeavesNoTemporaryFile) {
  ScratchFolder folder;
  folder.write("s", "100 5\n200 8\n");
  // SIGXFSZ as a shell's ulimit -f leaves it: not ignored.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::chdir(folder.path().c_str());
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_DFL);
    int err = ::open("err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, 2);
    int out = ::open("/dev/null", O_WRONLY);
    ::dup2(out, 1);
    ::execl(PDPROFILE_EXE, PDPROFILE_EXE, "--range", "0:4500", "s",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(folder.read("err"),
            "pdprofile: cannot write s.prob: File too large\n");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"err", "s"}));
}

TEST(BatchFiles, AWritableProfileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
  ScratchFolder folder;
  folder.make_folder("kept");
  folder.write("kept/s", "100 5\n200 8\n");
  folder.write("kept/s.prob", "old profile\n");
  folder.set_mode("kept/s.prob", 0666);
  folder.set_mode("kept", 0555);
  test_support::ChildSetup setup;
  setup.argv = {PDPROFILE_EXE, "--range", "0:300", "kept/s"};
  setup.folder = folder.path();
  setup.as_unprivileged = true;
  test_support::RunResult r = test_support::run_program(setup);
  folder.set_mode("kept", 0755);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "pdprofile: kept/s.prob is written in place, as its folder takes "
            "no new file: a failure now could leave it part written\n");
  // The very profile a folder that takes new files gets.
  folder.make_folder("free");
  folder.write("free/s", "100 5\n200 8\n");
  r = test_support::run_program({PDPROFILE_EXE, "--range", "0:300", "free/s"},
                                folder.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder.read("kept/s.prob"), folder.read("free/s.prob"));
}

}  // namespace
