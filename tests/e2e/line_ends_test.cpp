// Input line ends, end to end: samples and typed answers ended by LF, CR LF
// or CR alone read the same, whatever line ends the options choose for
// output.
#include <string>

#include "e2e/console_text.h"
#include "e2e/tool_runner.h"

namespace e2e {
namespace {

// Every LF of the text replaced by the given line end.
std::string ended_by(const std::string& text, const std::string& end) {
  std::string result;
  for (char c : text) {
    if (c == '\n') {
      result += end;
    } else {
      result += c;
    }
  }
  return result;
}

std::string shown(const std::string& end) {
  return end == "\n" ? "LF" : end == "\r" ? "CR" : "CR LF";
}

TEST(LineEnds, EveryInputLineEndReadsTheSameUnderEveryOption) {
  const std::string sample = "10.0 2.0\n12.5 1.5\n";
  const std::string answers = "run1\n0\n20\nstop\n";
  const std::string console = banner +
                              pass(lines({" input:   10.0000  2.00000",
                                          " input:   12.5000  1.50000"})) +
                              name_prompt + finished;
  struct Output {
    const char* flags;
    const char* end;  // of every output record
  };
  const Output outputs[] = {{"", "\n"}, {"-maceol", "\r"}, {"-doseol", "\n"}};
  const char* input_ends[] = {"\n", "\r\n", "\r"};
  for (const Output& output : outputs) {
    for (const char* sample_end : input_ends) {
      for (const char* answer_end : input_ends) {
        Workdir dir;
        dir.write("run1", ended_by(sample, sample_end));
        RunOptions options;
        options.env = {{"KORVEN_RT_FLAGS", output.flags}};
        ToolRun run = dir.run(ended_by(answers, answer_end), options);
        const std::string what = std::string("flags '") + output.flags +
                                 "', sample ends " + shown(sample_end) +
                                 ", answers end " + shown(answer_end);
        EXPECT_SAME_TEXT(run.out, ended_by(console, output.end), what);
        EXPECT_EQ(run.err, "") << what;
        EXPECT_EQ(run.status, 0) << what;
        EXPECT_SAME_TEXT(dir.read("run1.prob"),
                         ended_by(Workdir::fixture("run1.prob"), output.end),
                         what);
      }
    }
  }
}

}  // namespace
}  // namespace e2e
