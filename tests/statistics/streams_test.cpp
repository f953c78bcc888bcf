// Samples and profiles that are streams: every tool reads a FIFO, a
// process substitution and /dev/stdin to their end, and gives what it gives
// for the same bytes in a file; /dev/zero is refused at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "scratch_folder.h"
#include "statistics/shell_run.h"

namespace stats_test {
namespace {

using test_support::RunResult;
using test_support::ScratchFolder;

// A sample with something for check to tell on several of its lines: a
// pair split over two lines, three numbers on a line, a lone value.
const char kSample[] = "10 1\n12\n2\n1 15 1.5\n\n20 3\n7\n";

// The ways a stream of the file s reaches a tool: STREAM in a command is
// replaced by the name the tool is given, the command follows the prefix.
struct StreamForm {
  const char* name;
  const char* prefix;
  const char* stream;
};
const StreamForm kForms[] = {
    {"a FIFO", "mkfifo fifo; (cat s > fifo &); ", "fifo"},
    {"a process substitution", "", "<(cat s)"},
    {"/dev/stdin on a pipe", "cat s | ", "/dev/stdin"},
};

// The text with every `from` replaced by `to`.
std::string replaced(const std::string& text, const std::string& from,
                     const std::string& to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(from, start)) != std::string::npos;
       start = at + from.size()) {
    out += text.substr(start, at - start) + to;
  }
  return out + text.substr(start);
}

std::string with_stream(const std::string& command, const std::string& stream) {
  return replaced(command, "STREAM", stream);
}

struct StreamCase {
  const char* what;
  std::string command;  // run on the stream, and on the file s
  bool same_output;     // the same standard output as for the file
};

TEST(Streams, EveryToolReadsAStreamToItsEnd) {
  const StreamCase cases[] = {
      {"check", "$PDSTATS check STREAM | sed 's|^[^:]*:|S:|'", true},
      {"mda", "$PDSTATS mda STREAM | cut -d, -f2-", true},
      {"kde", "$PDSTATS kde --range 0:30 STREAM -d k | cut -d, -f3-", true},
      {"pdplot --samples --rug",
       "$PDPLOT s.prob --samples STREAM --rug -o p.svg && wc -c < p.svg", true},
      {"compare --samples",
       "$PDSTATS compare s.prob t.prob --samples STREAM t | cut -d, -f3-",
       true},
      {"peaks of a profile",
       "$PDSTATS peaks --no-samples STREAM | cut -d, -f2-", false},
  };
  for (const StreamCase& c : cases) {
    for (const StreamForm& form : kForms) {
      SCOPED_TRACE(std::string(c.what) + " of " + form.name);
      ScratchFolder folder;
      folder.write("s", kSample);
      folder.write("t", "11 1\n13 2\n");
      folder.make_folder("k");
      RunResult made = shell(
          folder, "printf 's\\n0\\n30\\nt\\n0\\n30\\nstop\\n' | $PDPROFILE");
      ASSERT_EQ(made.status, 0) << made.err;
      std::string command = c.command;
      // A profile is streamed from s.prob instead.
      if (!c.same_output) {
        std::string prefix = replaced(form.prefix, "cat s", "cat s.prob");
        std::string stream = replaced(form.stream, "cat s", "cat s.prob");
        RunResult run = shell(folder, prefix + with_stream(command, stream));
        ASSERT_FALSE(run.timed_out);
        RunResult file = shell(folder, with_stream(command, "s.prob"));
        EXPECT_EQ(run.out, file.out) << run.err;
        continue;
      }
      RunResult run =
          shell(folder, form.prefix + with_stream(command, form.stream));
      ASSERT_FALSE(run.timed_out);
      RunResult file = shell(folder, with_stream(command, "s"));
      EXPECT_FALSE(file.out.empty()) << file.err;
      EXPECT_EQ(run.out, file.out) << run.err;
    }
  }
}

// The dialogue and the batch read a FIFO named as a sample and write its
// profile, the same bytes as for the file.
TEST(Streams, PdprofileProfilesAFifo) {
  const std::pair<const char*, const char*> runs[] = {
      {"the dialogue", "printf 'NAME\\n0\\n30\\nstop\\n' | $PDPROFILE"},
      {"the batch", "$PDPROFILE --range 0:30 NAME"},
  };
  for (const auto& [what, command] : runs) {
    SCOPED_TRACE(what);
    ScratchFolder folder;
    folder.write("s", kSample);
    std::string from_file = replaced(command, "NAME", "s");
    std::string from_fifo = replaced(command, "NAME", "fifo");
    RunResult file = shell(folder, from_file);
    ASSERT_EQ(file.status, 0) << file.err;
    RunResult fifo =
        shell(folder, "mkfifo fifo; (cat s > fifo &); " + from_fifo);
    ASSERT_FALSE(fifo.timed_out);
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_EQ(folder.read("fifo.prob"), folder.read("s.prob"));
  }
}

// /dev/zero, a line that never ends, is refused by every tool once a
// megabyte of it is read, as a sample and as a profile.
TEST(Streams, DevZeroIsRefusedByEveryTool) {
  const std::string sample_line =
      "sample /dev/zero:1: line longer than 1 MB (pdstats check /dev/zero "
      "says more)\n";
  const std::string profile_line = "/dev/zero:1: line longer than 1 MB\n";
  const struct {
    const char* command;
    std::string err;
  } cases[] = {
      {"$PDPROFILE --range 0:5 /dev/zero",
       "pdprofile: /dev/zero:1: NUL bytes on a line longer than 1 MB: not a "
       "text file\n"},
      {"$PDSTATS check /dev/zero > /dev/null", ""},
      {"$PDSTATS kde --range 0:5 /dev/zero", "pdstats: " + sample_line},
      {"$PDSTATS mda /dev/zero", "pdstats: " + sample_line},
      {"$PDSTATS compare s.prob s.prob --samples /dev/zero,s",
       "pdstats: " + sample_line},
      {"$PDPLOT s.prob --samples=/dev/zero --rug -o z.svg",
       "pdplot: " + profile_line},
      {"$PDSTATS peaks /dev/zero", "pdstats: " + profile_line},
      {"$PDPLOT /dev/zero -o z.svg", "pdplot: " + profile_line},
      {"$PDSTATS kde --range 0:5 s --grid-of /dev/zero",
       "pdstats: " + profile_line},
  };
  ScratchFolder folder;
  folder.write("s", kSample);
  ASSERT_EQ(shell(folder, "printf 's\\n0\\n30\\nstop\\n' | $PDPROFILE").status,
            0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    RunResult run = shell(folder, c.command);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
}

// A profile from a FIFO is read once: its sample beside it is not taken,
// and one given is refused, since neither can be checked against it.
TEST(Streams, AProfileFromAFifoIsReadOnce) {
  const struct {
    const char* command;
    int status;
    std::string err;
  } cases[] = {
      {"$PDSTATS compare f.prob s.prob > /dev/null", 0,
       "pdstats: no sample is taken for f.prob, a pipe or a FIFO, which "
       "cannot be read again to check one against it: its n, KS and Kuiper "
       "columns stay empty; save the profile to a file to use its sample\n"},
      {"$PDSTATS compare f.prob s.prob --samples f,s", 1,
       "pdstats: f.prob is a pipe or a FIFO, which cannot be read again to "
       "check its sample f against it: save the profile to a file, or give "
       "--no-samples\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ScratchFolder folder;
    folder.write("s", kSample);
    folder.write("f", kSample);
    ASSERT_EQ(
        shell(folder, "printf 's\\n0\\n30\\nstop\\n' | $PDPROFILE").status, 0);
    RunResult run =
        shell(folder, std::string("mkfifo f.prob; (cat s.prob > f.prob &); ") +
                          c.command);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
}  // namespace stats_test
