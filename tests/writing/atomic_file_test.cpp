// Output files replaced whole: the old file's permissions and links kept,
// several outputs written all or none, stale temporary files cleared.
#include "writing/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "scratch_folder.h"
#include "suite/error.h"

namespace {

using test_support::ScratchFolder;

// A temporary file's name as a process of this host and PID namespace
// names it.
std::string temp_name(const std::string& pid, const std::string& letters) {
  char link[64] = {};
  std::string ns;
  ssize_t n = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
  for (ssize_t i = 0; i < n; ++i) {
    if (link[i] >= '0' && link[i] <= '9') ns += link[i];
  }
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return ".pdtool-" + pid + "-" + ns + "-" + letters + "-" + host;
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(AtomicFile, AReplacedFileKeepsItsPermissionsAndItsLinks) {
  ScratchFolder folder;
  folder.write("table.csv", "old");
  ::chmod(folder.file("table.csv").c_str(), 0600);
  ASSERT_EQ(::symlink("table.csv", folder.file("link.csv").c_str()), 0);
  writing::write_file_atomically(folder.file("link.csv"), "new");
  EXPECT_EQ(folder.read("table.csv"), "new");
  EXPECT_EQ(mode_of(folder.file("table.csv")), 0600u);
  struct stat st {};
  ASSERT_EQ(::lstat(folder.file("link.csv").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(AtomicFile, ALinkToAFileStillToBeMadeMakesThatFile) {
  ScratchFolder folder;
  ASSERT_EQ(::symlink("made.csv", folder.file("link.csv").c_str()), 0);
  writing::write_file_atomically(folder.file("link.csv"), "new");
  EXPECT_EQ(folder.read("made.csv"), "new");
  struct stat st {};
  ASSERT_EQ(::lstat(folder.file("link.csv").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(AtomicFile, SeveralFilesAreWrittenAllOrNone) {
  ScratchFolder folder;
  folder.write("a.svg", "old a");
  EXPECT_THROW(writing::write_files_atomically(
                   {{folder.file("a.svg"), "new a"},
                    {folder.file("missing/b.csv"), "new b"}}),
               suite::Error);
  EXPECT_EQ(folder.read("a.svg"), "old a");
  writing::write_files_atomically(
      {{folder.file("a.svg"), "new a"}, {folder.file("b.csv"), "new b"}});
  EXPECT_EQ(folder.read("a.svg"), "new a");
  EXPECT_EQ(folder.read("b.csv"), "new b");
}

TEST(AtomicFile, TemporaryFilesOfGoneRunsAreRemovedOthersKept) {
  ScratchFolder folder;
  // Named as this host and namespace name them: no process has a number
  // this large, and this test's parent runs.
  std::string gone = temp_name("999999999", "abcdef");
  std::string alive = temp_name(std::to_string(::getppid()), "abcdef");
  std::string other = ".pdtool-notours";
  for (const std::string& name : {gone, alive, other}) folder.write(name, "x");
  writing::write_file_atomically(folder.file("out.csv"), "new");
  EXPECT_FALSE(folder.exists(gone));
  EXPECT_TRUE(folder.exists(alive));
  EXPECT_TRUE(folder.exists(other));
}

}  // namespace
