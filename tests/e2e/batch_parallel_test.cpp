// pdprofile --range over hundreds of samples, profiled side by side in
// groups, a large sample alone: each profile the dialogue's bytes, one line
// a sample in the order given, and a failure anywhere (in a group, first
// in one, just after a large sample) leaves every earlier profile whole and
// every later sample's profile as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/tool_runner.h"

namespace e2e {
namespace {

constexpr int kSamples = 700;
// Beyond what a group holds: each is profiled alone.
constexpr int kLarge = 300;
constexpr int kAlsoLarge = 301;

std::string name_of(int k) {
  std::string name = "S";
  name += std::to_string(1000 + k);
  return name;
}

// Sample k: 1 to 37 pairs, or about 70,000 for the two
// large ones.
std::string sample_text(int k) {
  int pairs = 1 + k % 37;
  if (k == kLarge) pairs = 70000;
  if (k == kAlsoLarge) pairs = 66000;
  uint32_t state = 2654435761u * static_cast<uint32_t>(k + 1);
  std::string text;
  for (int j = 0; j < pairs; ++j) {
    state = state * 1664525u + 1013904223u;
    const uint32_t value = state >> 20;  // 0 to 4095, tenths
    text += std::to_string(value / 10);
    text += '.';
    text += std::to_string(value % 10);
    text += ' ';
    text += std::to_string(1 + value % 9);
    text += '\n';
  }
  return text;
}

void write_samples(const Workdir& dir) {
  for (int k = 0; k < kSamples; ++k) dir.write(name_of(k), sample_text(k));
}

std::vector<std::string> batch_args() {
  std::vector<std::string> args = {"--range", "0:300"};
  for (int k = 0; k < kSamples; ++k) args.push_back(name_of(k));
  return args;
}

// The batch's line for sample k, a record of the console.
std::string batch_line(int k) {
  const int pairs = k == kLarge ? 70000 : k == kAlsoLarge ? 66000 : 1 + k % 37;
  std::string line = " ";
  line += name_of(k);
  line += ": ";
  line += std::to_string(pairs);
  line += pairs == 1 ? " pair, " : " pairs, ";
  line += name_of(k);
  line += ".prob written";
  return line;
}

// The dialogue's profile of every sample, one run answering for all.
std::vector<std::string> run_dialogue() {
  Workdir dir;
  write_samples(dir);
  std::string answers;
  for (int k = 0; k < kSamples; ++k) answers += name_of(k) + "\n0\n300\n";
  ToolRun asked = dir.run(answers + "stop\n");
  EXPECT_EQ(asked.status, 0) << asked.err;
  std::vector<std::string> profiles;
  for (int k = 0; k < kSamples; ++k) {
    profiles.push_back(dir.read(name_of(k) + ".prob"));
  }
  return profiles;
}

const std::vector<std::string>& dialogues_profiles() {
  static const std::vector<std::string> profiles = run_dialogue();
  return profiles;
}

TEST(BatchParallel, ManyGroupsGiveTheDialoguesProfilesInOrder) {
  const std::vector<std::string>& expected = dialogues_profiles();
  Workdir dir;
  write_samples(dir);
  RunOptions options;
  options.args = batch_args();
  ToolRun run = dir.run("", options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::string lines;
  for (int k = 0; k < kSamples; ++k) {
    lines += batch_line(k) + "\n";
    EXPECT_SAME_TEXT(dir.read(name_of(k) + ".prob"), expected[k], name_of(k));
  }
  EXPECT_SAME_TEXT(run.out, lines, "standard output");
}

TEST(BatchParallel, AFailureLeavesEarlierProfilesWholeAndLaterOnesAsTheyWere) {
  const std::vector<std::string>& expected = dialogues_profiles();
  struct Failure {
    const char* why;
    int at;
    bool in_writing;  // its profile cannot be written, else it cannot be read
  };
  const Failure failures[] = {
      {"inside a group", 600, false},
      {"first of the second group", 256, false},
      {"the large sample", kLarge, false},
      {"just after a large sample", kAlsoLarge + 1, false},
      {"the last sample", kSamples - 1, false},
      {"a profile that is a folder, inside a group", 600, true},
      {"a profile that is a folder, first of a group", 256, true},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.why);
    Workdir dir;
    write_samples(dir);
    // Earlier profiles of the failed sample and of later ones.
    for (int k = f.at; k < kSamples; k += 7) {
      if (k == f.at && f.in_writing) {
        dir.make_folder(name_of(k) + ".prob");
      } else {
        dir.write(name_of(k) + ".prob", "an earlier profile\n");
      }
    }
    if (!f.in_writing) dir.write(name_of(f.at), "Age Err\n10 2\n");
    RunOptions options;
    options.args = batch_args();
    ToolRun run = dir.run("", options);
    EXPECT_EQ(run.status, 1);
    const std::string why =
        f.in_writing ? ".prob: Is a directory\n"
                     : ":1: \"Illegal character in numeric input\" at column "
                       "1 (\"Age\"): a header row: remove it\n";
    const std::string prefix = f.in_writing ? "cannot write " : "";
    EXPECT_EQ(run.err, "pdprofile: " + prefix + name_of(f.at) + why);
    std::string lines;
    for (int k = 0; k < f.at; ++k) {
      lines += batch_line(k) + "\n";
      EXPECT_SAME_TEXT(dir.read(name_of(k) + ".prob"), expected[k], name_of(k));
    }
    EXPECT_SAME_TEXT(run.out, lines, "standard output");
    for (int k = f.at + (f.in_writing ? 7 : 0); k < kSamples; k += 7) {
      EXPECT_EQ(dir.read(name_of(k) + ".prob"), "an earlier profile\n");
    }
    int profiles = 0;
    for (const std::string& name : dir.names()) {
      if (name.size() > 5 && name.substr(name.size() - 5) == ".prob") {
        ++profiles;
      }
    }
    EXPECT_EQ(profiles, f.at + (kSamples - f.at + 6) / 7);
  }
}

}  // namespace
}  // namespace e2e
