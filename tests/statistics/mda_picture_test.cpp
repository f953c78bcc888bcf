// mda's picture: ages labelled to the decimal their interval warrants, the
// age axis's title with its unit, a title above the panels, and labels in
// colours that read on white.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "figure/palette.h"
#include "scratch_folder.h"
#include "statistics/mda_request.h"
#include "statistics/mda_svg.h"

namespace statistics {
namespace {

MdaResult interval(double age, double lo, double hi) {
  MdaResult r;
  r.found = true;
  r.age = age;
  r.lo = lo;
  r.hi = hi;
  return r;
}

TEST(MdaPicture, AgesToOneSignificantDigitOfTheInterval) {
  struct Case {
    double age, lo, hi;
    const char* label;
  } cases[] = {
      {48.71, 48.42, 49.02, "\u03C4  48.7 (48.4\u201349.0)"},  // width 0.6
      {48.713, 48.69, 48.74, "\u03C4  48.71 (48.69\u201348.74)"},
      {101.2345, 101.231, 101.238, "\u03C4  101.234 (101.231\u2013101.238)"},
      {48.7, 48.22, 49.18, "\u03C4  49 (48\u201349)"},       // 0.96 is 1
      {48.7, 48.4, 49.33, "\u03C4  48.7 (48.4\u201349.3)"},  // 0.93 is 0.9
      {250.4, 238.2, 262.9, "\u03C4  250 (238\u2013263)"},   // whole units
      {1850.6, 1700.2, 2001.9, "\u03C4  1851 (1700\u20132002)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mda_age_label(MdaMethod::Tau, interval(c.age, c.lo, c.hi), 0),
              c.label)
        << c.age << " " << c.lo << " " << c.hi;
  // No interval, or one of no width: the caller's decimals.
  MdaResult single;
  single.found = true;
  single.age = 48.713;
  EXPECT_EQ(mda_age_label(MdaMethod::Ysg, single, 1), "YSG  48.7");
  EXPECT_EQ(mda_age_label(MdaMethod::Ysg, interval(48.713, 48.713, 48.713), 2),
            "YSG  48.71 (48.71\u201348.71)");
}

MdaReport picture(const MdaPictureText& text) {
  MdaRequest request;
  samples::NamedSample s{"POR-2", "a", {}};
  for (double age :
       {48.2, 48.5, 48.6, 48.9, 49.1, 49.3, 52.0, 60.0, 75.0, 90.0, 120.0}) {
    s.pairs.value.push_back(static_cast<float>(age));
    s.pairs.error.push_back(0.4f);
    s.pairs.line.push_back(static_cast<int64_t>(s.pairs.line.size()) + 1);
  }
  request.samples = {s};
  request.options.methods = {MdaMethod::Ysg, MdaMethod::Yc2s3, MdaMethod::Tau};
  request.options.picture = true;
  request.options.picture_text = text;
  return mda(request);
}

TEST(MdaPicture, AxisTitleWithItsUnitATitleAndReadableLabels) {
  MdaReport plain = picture({});
  EXPECT_NE(plain.svg.find(">Age (Ma)</text>"), std::string::npos);
  EXPECT_EQ(plain.height, mda_picture_height(1));
  // Labels in the methods' text colours, never the pale line colours that
  // fail on white.
  for (MdaMethod m : {MdaMethod::Yc2s3, MdaMethod::Tau}) {
    const auto i = static_cast<std::size_t>(m);
    EXPECT_NE(
        plain.svg.find(std::string("fill=\"") + figure::text_colour(i) + "\">"),
        std::string::npos)
        << mda_method_name(m);
  }
  // The weighted means of grains known to +-0.4: tenths, not whole Ma.
  EXPECT_EQ(plain.svg.find(">\u03C4  49 ("), std::string::npos);

  MdaReport titled = picture({"Depositional age (Ma)", "POR-2, Eocene"});
  EXPECT_NE(titled.svg.find(">Depositional age (Ma)</text>"),
            std::string::npos);
  EXPECT_EQ(titled.svg.find(">Age (Ma)</text>"), std::string::npos);
  EXPECT_NE(titled.svg.find(">POR-2, Eocene</text>"), std::string::npos);
  // The title takes a band of its own: the picture grows, the panel keeps
  // its size.
  EXPECT_GT(titled.height, plain.height);
  EXPECT_NE(titled.svg.find("height=\"" + std::to_string(titled.height)),
            std::string::npos);
}

TEST(MdaPicture, PdstatsTakesTheTitlesForMdaAndMapOnly) {
  test_support::ScratchFolder folder;
  folder.write("a", "100 10\n105 1\n300 5\n");
  auto run = [&](std::vector<std::string> args) {
    test_support::ChildSetup setup;
    setup.argv = {PDSTATS_EXE};
    setup.argv.insert(setup.argv.end(), args.begin(), args.end());
    setup.folder = folder.path();
    return test_support::run_program(setup);
  };
  test_support::RunResult r =
      run({"mda", "a", "-o", "t.csv", "--plot", "p.svg", "--title", "Sample a",
           "--ylabel", "Depositional age (Ma)"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = folder.read("p.svg");
  EXPECT_NE(svg.find(">Sample a</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Depositional age (Ma)</text>"), std::string::npos);
  // Another verb has no picture to title, nor mda without one.
  r = run({"check", "a", "--title", "x"});
  EXPECT_NE(r.status, 0);
  r = run({"mda", "a", "--ylabel", "Ma"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "pdstats: mda's --title and --ylabel title the picture: give "
            "--plot\n");
}

}  // namespace
}  // namespace statistics
