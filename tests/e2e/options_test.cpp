// The environment settings, end to end: the option string, UMASK and TABSIZE.
#include <string>
#include <vector>

#include "e2e/console_text.h"
#include "e2e/tool_runner.h"

namespace e2e {
namespace {

// Passes settings to the tool through its environment and compares console, error text and profile
// with those of a plain run. The option string goes in by way of with_flags, while UMASK and
// TABSIZE are set directly. ended_by, framed and without_lead_zeros turn plain text into what an
// option should produce, so the long expected texts exist once. -printstop, which writes STOP to
// standard error at the end, also serves as a marker that the string was read that far.
RunOptions with_flags(const std::string& value) {
  RunOptions options;
  options.env = {{"KORVEN_RT_FLAGS", value}};
  return options;
}

// Every LF of the text replaced by the given line end.
std::string ended_by(const std::string& text, char end) {
  std::string result = text;
  for (char& c : result) {
    if (c == '\n') c = end;
  }
  return result;
}

// Each LF-ended line of the text framed as a carriage-control record.
std::string framed(const std::string& text, char before, char after) {
  // The LF of each line is dropped, not kept inside the frame: the line abc with LF before and CR
  // after becomes LF, abc, CR.
  std::string result;
  for (const std::string& line : split_lines(text)) {
    result += before + line + after;
  }
  return result;
}

const std::string worked_sample = "10.0 2.0\n12.5 1.5\n";
const std::string worked_input = "run1\n0\n20\nstop\n";
const std::string worked_console =
    banner +
    pass(lines({" input:   10.0000  2.00000", " input:   12.5000  1.50000"})) +
    name_prompt + finished;
const std::string stop_only_console = banner + name_prompt + finished;

TEST(Options, OptionStringIsReadUpToTheFirstUnknownWord) {
  const std::string warning = "Warning: unknown runtime option ";
  struct Case {
    std::string flags;
    std::string err;
  };
  // An unknown word costs a warning and the rest of the string, not the run: the status stays 0.
  // Options before that word keep their effect, so STOP still follows the warning. The console
  // text, still ended by LF, shows that the -maceol after bogus was not applied.
  const Case cases[] = {
      {"-printstop", " STOP \n"},
      {"", ""},
      // Blanks and tabs after a name are skipped.
      {"-printstop \t \t-unixeol", " STOP \n"},
      // The whole rest is shown, and -maceol after it takes no effect.
      {"-printstop bogus -maceol", warning + "bogus -maceol\n STOP \n"},
      // No blank is skipped before the first option.
      {" -printstop", warning + " -printstop\n"},
      // The character after a name is not examined.
      {"-printstopxyz", warning + "xyz\n STOP \n"},
      {"-Printstop", warning + "-Printstop\n"},
  };
  for (const Case& c : cases) {
    Workdir dir;
    ToolRun run = dir.run("stop\n", with_flags(c.flags));
    EXPECT_EQ(run.err, c.err) << '"' << c.flags << '"';
    EXPECT_EQ(run.out, stop_only_console) << '"' << c.flags << '"';
    EXPECT_EQ(run.status, 0) << '"' << c.flags << '"';
  }
}

// An unknown name would end the reading with a warning, and the -printstop after it would be lost.
// The exact text STOP therefore proves both that the name was known and that it drew no warning.
TEST(Options, EveryOptionNameIsRecognised) {
  const char* names[] = {
      "-defaultcarriage",  "-fileprompt",    "-vaxnames",      "-unixnames",
      "-bigendian",        "-littleendian",  "-noleadzero",    "-reclen32",
      "-printstop",        "-nounit9",       "-connectunit9",  "-maceol",
      "-doseol",           "-unixeol",       "-hex_uppercase", "-relaxed_input",
      "-strict_nan_input", "-grouped_input",
  };
  for (const char* name : names) {
    Workdir dir;
    // The stop line shows that reading went on past the name.
    ToolRun run =
        dir.run("stop\n", with_flags(std::string(name) + " -printstop"));
    EXPECT_EQ(run.err, " STOP \n") << name;
    EXPECT_EQ(run.status, 0) << name;
  }
}

// Where two line-end options are given the later one wins, so -maceol followed by -unixeol or
// -doseol gives the plain LF output again.
TEST(Options, SettingsWithoutEffectOnTheToolChangeNothing) {
  const char* flag_sets[] = {
      "-vaxnames", "-unixnames",       "-vaxnames -unixnames", "-connectunit9",
      "-nounit9",  "-fileprompt",      "-bigendian",           "-littleendian",
      "-reclen32", "-hex_uppercase",   "-grouped_input",       "-doseol",
      "-unixeol",  "-maceol -unixeol", "-maceol -doseol",
  };
  for (const char* flags : flag_sets) {
    Workdir dir;
    dir.write("run1", worked_sample);
    ToolRun run = dir.run(worked_input, with_flags(flags));
    EXPECT_SAME_TEXT(run.out, worked_console, flags);
    EXPECT_EQ(run.err, "") << flags;
    EXPECT_EQ(run.status, 0) << flags;
    EXPECT_SAME_TEXT(dir.read("run1.prob"), Workdir::fixture("run1.prob"),
                     flags);
  }
}

TEST(Options, MacLineEndsUseCarriageReturnAlone) {
  // In the last two sets -maceol comes after another line-end option and has to override it.
  const char* flag_sets[] = {"-maceol", "-unixeol -maceol", "-doseol -maceol"};
  for (const char* flags : flag_sets) {
    Workdir dir;
    dir.write("run1", ended_by(worked_sample, '\r'));
    ToolRun run = dir.run(ended_by(worked_input, '\r'), with_flags(flags));
    EXPECT_EQ(run.out, ended_by(worked_console, '\r')) << flags;
    EXPECT_EQ(run.err, "") << flags;
    EXPECT_EQ(run.status, 0) << flags;
    EXPECT_EQ(dir.read("run1.prob"),
              ended_by(Workdir::fixture("run1.prob"), '\r'))
        << flags;
  }
}

TEST(Options, MacLineEndsStillReadLfEndedInputLineByLine) {
  // The option chooses the line ends of output only.
  Workdir dir;
  dir.write("run1", worked_sample);
  ToolRun run = dir.run(worked_input, with_flags("-maceol"));
  EXPECT_EQ(run.out, ended_by(worked_console, '\r'));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.read("run1.prob"),
            ended_by(Workdir::fixture("run1.prob"), '\r'));
}

TEST(Options, DefaultCarriageFramesEveryConsoleLine) {
  struct Case {
    std::string flags;
    char line_end;  // of the input, the sample and the profile
    char before;
    char after;
  };
  // The frame puts the line end in use before the text and the other character after it: LF and CR
  // by default, CR and LF under -maceol. A reader that splits the output at line ends will
  // therefore find the first one ahead of the first line.
  const Case cases[] = {
      {"-defaultcarriage", '\n', '\n', '\r'},
      {"-defaultcarriage -maceol", '\r', '\r', '\n'},
  };
  for (const Case& c : cases) {
    Workdir dir;
    dir.write("run1", ended_by(worked_sample, c.line_end));
    ToolRun run =
        dir.run(ended_by(worked_input, c.line_end), with_flags(c.flags));
    EXPECT_EQ(run.out, framed(worked_console, c.before, c.after)) << c.flags;
    EXPECT_EQ(run.err, "") << c.flags;
    EXPECT_EQ(run.status, 0) << c.flags;
    // Files are no console: their records stay as they are.
    EXPECT_EQ(dir.read("run1.prob"),
              ended_by(Workdir::fixture("run1.prob"), c.line_end))
        << c.flags;
  }
}

// The text as -noleadzero should show it: every fixed-form number below 1
// loses the zero after its lead-in.
std::string without_lead_zeros(const std::string& text) {
  // A zero is dropped only if it follows a blank or a minus sign and has the point right behind
  // it. So -0.250000 becomes -.250000, while 10.0000 keeps its zeros and 1.000000E-02 stays whole,
  // as the option leaves exponent form alone.
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    bool lead_in = i > 0 && (text[i - 1] == ' ' || text[i - 1] == '-');
    if (lead_in && text.compare(i, 2, "0.") == 0) continue;
    result += text[i];
  }
  return result;
}

TEST(Options, NoLeadZeroOnlyInFixedForm) {
  const std::string sample = "0.5 0.25\n-0.25 1.5\n0.01 1\n";
  Workdir plain;
  plain.write("z", sample);
  ToolRun before = plain.run("z\n-1\n1\nstop\n");
  Workdir dir;
  dir.write("z", sample);
  ToolRun run = dir.run("z\n-1\n1\nstop\n", with_flags("-noleadzero"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_SAME_TEXT(run.out,
                   banner +
                       pass(lines({" input:   .500000  .250000",
                                   " input:  -.250000  1.50000",
                                   " input:   1.000000E-02  1.00000"})) +
                       name_prompt + finished,
                   "stdout");
  std::string profile = dir.read("z.prob");
  std::vector<std::string> rows = split_lines(profile);
  ASSERT_EQ(rows.size(), 2048u);
  EXPECT_EQ(rows[1024].substr(0, 10), "   .000000");
  // Deriving the expected text from a plain run covers all 2048 rows, not just the few numbers
  // written out above.
  EXPECT_SAME_TEXT(profile, without_lead_zeros(plain.read("z.prob")), "z.prob");
  // Guards the comparison before it, which would also pass if neither the option nor the helper
  // changed anything.
  EXPECT_NE(profile, plain.read("z.prob"));
}

TEST(Options, NumericInputChecks) {
  // An empty echo can mark failure because a pair that is read does print a line.
  const std::string failed = "";
  struct Case {
    const char* flags;
    const char* pair;
    std::string echo;  // or failed
  };
  // By default a second exponent is an error; -relaxed_input takes the number up to the character
  // that does not fit, so 1E5E3 reads as 100000 and 1.2.3 as 1.2. It does not accept 0x1A or 1.5f.
  // Without -strict_nan_input a word like Nothing passes as NaN; with it the word must be a full
  // name such as nan, Inf or INFINITY, in either case and with a sign if wanted.
  const Case cases[] = {
      {"", "1E5E3 1", failed},
      {"-relaxed_input", "1E5E3 1", " input:   100000.  1.00000"},
      {"-relaxed_input", "1.2.3 1", " input:   1.20000  1.00000"},
      {"-relaxed_input", "0x1A 1", failed},
      {"-relaxed_input", "1.5f 1", failed},
      {"", "Nothing 1", " input:   NaN  1.00000"},
      {"-strict_nan_input", "Nothing 1", failed},
      {"-strict_nan_input", "N 1", failed},
      {"-strict_nan_input", "nan 1", " input:   NaN  1.00000"},
      {"-strict_nan_input", "-Inf 1", " input:  -INF  1.00000"},
      {"-strict_nan_input", "INFINITY 1", " input:   INF  1.00000"},
  };
  for (const Case& c : cases) {
    std::string what = std::string(c.flags) + " [" + c.pair + "]";
    Workdir dir;
    dir.write("s", std::string(c.pair) + "\n");
    ToolRun run = dir.run("s\n0\n2\nstop\n", with_flags(c.flags));
    if (c.echo == failed) {
      EXPECT_EQ(run.out, banner + name_prompt + range_prompts) << what;
      EXPECT_EQ(run.err, lines({"? QORVATH Runtime Error:",
                                "? Illegal character in numeric input",
                                "? READ(UNIT=10,..."}))
          << what;
      EXPECT_EQ(run.status, 255) << what;
    } else {
      EXPECT_EQ(run.out, banner + pass(c.echo + "\n") + name_prompt + finished)
          << what;
      EXPECT_EQ(run.status, 0) << what << run.err;
    }
  }
}

TEST(Options, UmaskGivesThePermissionBitsOfNewFiles) {
  struct Case {
    const char* value;
    mode_t process_mask;
    mode_t bits;
  };
  // Unlike the shell's umask, the value names the bits to grant, and the process mask then takes
  // its share: 644 under 077 gives 0600. Reading stops at the first character that is no octal
  // digit, so 68 counts as 6 and abc as 0. A profile with no bits at all is still written, because
  // permissions are checked when a file is opened and not at each write.
  const Case cases[] = {
      {"600", 022, 0600},
      {"644", 022, 0644},
      {"644", 077, 0600},
      {"0640", 0, 0640},
      {"68", 0, 06},  // octal digits up to the first other
                      // character
      {"abc", 0, 0},
  };
  for (const Case& c : cases) {
    Workdir dir;
    dir.write("s", "1 1\n");
    RunOptions options;
    options.env = {{"UMASK", c.value}};
    options.umask = c.process_mask;
    ToolRun run = dir.run("s\n0\n2\nstop\n", options);
    ASSERT_EQ(run.status, 0) << c.value << run.err;
    EXPECT_EQ(dir.mode("s.prob"), c.bits) << c.value;
  }
}

TEST(Options, TabSizeWidensTabsInTheSampleName) {
  struct Case {
    const char* value;  // nullptr: TABSIZE not set
    std::string name;   // what "a<TAB>b" becomes
  };
  // A tab fills up to the next multiple of the size. After the one letter a that takes 7 blanks at
  // the default of 8, 3 blanks at 4 and 1 blank at 2, which is what 2x is read as. Size 0 leaves
  // the tab in the name.
  const Case cases[] = {
      {nullptr, "a       b"}, {"4", "a   b"}, {"0", "a\tb"},
      {"-3", "a       b"},  // a negative size is ignored
      {"2x", "a b"},
  };
  for (const Case& c : cases) {
    std::string what = c.value == nullptr ? "unset" : c.value;
    Workdir dir;
    // The sample is stored under the widened name alone, so a wrong width makes the run fail at
    // the OPEN.
    dir.write(c.name, "1 1\n");
    RunOptions options;
    if (c.value != nullptr) options.env = {{"TABSIZE", c.value}};
    ToolRun run = dir.run("a\tb\n0\n2\nstop\n", options);
    EXPECT_EQ(run.status, 0) << what << run.err;
    EXPECT_TRUE(dir.exists(c.name + ".prob")) << what;
  }
}

}  // namespace
}  // namespace e2e
