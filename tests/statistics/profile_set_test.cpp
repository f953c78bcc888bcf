// Masses on the grid pdprofile walked: a sample well inside its range has
// mass 1 on every range, its similarity with itself is that mass and two
// samples apart have no likeness, whatever the grid's float steps do.
#include "statistics/profile_set.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "child_process.h"
#include "profiles/peaks.h"
#include "scratch_folder.h"
#include "statistics/profile_metrics.h"

namespace statistics {
namespace {

using test_support::ScratchFolder;

// pdprofile's profiles of the samples over the range as typed; their paths.
std::vector<std::string> profiled(const ScratchFolder& folder,
                                  const std::vector<std::string>& samples,
                                  const std::string& xmin,
                                  const std::string& xmax) {
  test_support::ChildSetup setup;
  setup.argv = {PDPROFILE_EXE};
  setup.folder = folder.path();
  std::string dialogue;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::string name(1, static_cast<char>('a' + i));
    folder.write(name, samples[i]);
    dialogue.append(name).append("\n").append(xmin).append("\n");
    dialogue.append(xmax).append("\n");
    paths.push_back(folder.file(name + ".prob"));
  }
  setup.input = dialogue + "stop\n";
  EXPECT_EQ(test_support::run_program(setup).status, 0);
  return paths;
}

struct Range {
  const char* why;
  const char* xmin;
  const char* xmax;
  std::string inside, apart;  // two samples well inside the range
};

TEST(ProfileSet, MassesOnTheWalkedGridAreOneOnEveryRange) {
  const Range cases[] = {
      {"0 to 20", "0", "20", "10 1\n11 0.8\n", "2 0.3\n"},
      {"0 to 400", "0", "400", "200 20\n", "60 5\n"},
      {"0 to 401", "0", "401", "200 20\n", "60 5\n"},
      // From 4096 on the walk's float steps are shorter than the grid's
      // step: the second sample lies across that x and above it. With the
      // grid's step for every row its mass would be 1.0005, and with each
      // row's step forward 0.999995.
      {"0 to 4500", "0", "4500", "2250 50\n1800 40\n", "4096 10\n4300 30\n"},
      {"100 to 4000", "100", "4000", "2000 50\n", "3500 40\n"},
  };
  ScratchFolder folder;
  for (const Range& c : cases) {
    SCOPED_TRACE(c.why);
    ProfileSet set =
        load_profile_set(profiled(folder, {c.inside, c.apart}, c.xmin, c.xmax));
    ASSERT_EQ(set.window_mass.size(), 2u);
    EXPECT_NEAR(set.window_mass[0], 1, 1e-6);
    EXPECT_NEAR(set.window_mass[1], 1, 1e-6);
    ProfileMetrics m = profile_metrics(set);
    EXPECT_NEAR(m.similarity(0, 0), 1, 1e-6);
    EXPECT_NEAR(m.likeness(0, 1), 0, 1e-6);
    // The peaks' shares are of the same masses.
    double shares = 0;
    for (const profiles::Peak& p :
         profiles::find_peaks(set.profiles[0], {.min_height = 0, .min_gap = 0},
                              std::nullopt, set.row_width))
      shares += p.share;
    EXPECT_NEAR(shares, set.window_mass[0], 1e-12);
  }
}

TEST(ProfileSet, AColumnNoWalkWritesTakesItsMeanStep) {
  ScratchFolder folder;
  folder.write("hand.prob", "0 0.25 0\n0.5 0.5 0\n1 0.25 0\n");
  ProfileSet set = load_profile_set({folder.file("hand.prob")});
  EXPECT_EQ(set.row_width, std::vector<double>(3, 0.5));
  EXPECT_DOUBLE_EQ(set.window_mass[0], 0.5);
}

}  // namespace
}  // namespace statistics
