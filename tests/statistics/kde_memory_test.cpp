// kde called in memory: the very files and table of pdstats kde on the same
// samples, the caller's names in the rows and messages, and the grid of a
// profile in memory found by the one range search, the ambiguous x columns
// included.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/profile_engine.h"
#include "samples/kde.h"
#include "samples/kde_file.h"
#include "samples/kde_grid_of.h"
#include "samples/named_inputs.h"
#include "samples/profile_grid.h"
#include "samples/table_import.h"
#include "scratch_folder.h"
#include "shell_run.h"
#include "statistics/profile_set.h"
#include "statistics/sample_source.h"
#include "suite/error.h"

namespace samples {
namespace {

using test_support::ScratchFolder;

// Draws n values around mean with a spread of a tenth of it and gives each the same error, mean /
// 50: for a mean of 900 the spread is 90 and the error 18. The generator is taken by reference, so
// a second call goes on where the first stopped, and the order of the calls decides what each
// sample holds.
std::string sample_text(std::mt19937_64& rng, int n, double mean) {
  std::normal_distribution<double> d(mean, mean / 10);
  std::string text;
  char line[64];
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "%.6g %.3g\n", d(rng), mean / 50);
    text += line;
  }
  return text;
}

// Splits at each comma and knows no quotes, so it serves only tables whose cells hold no comma
// themselves.
std::vector<std::vector<std::string>> csv_cells(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(csv);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
    // getline gives no cell after a last comma, so an empty last column would be lost: "x,1,"
    // yields two cells from the loop and the third one here.
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    rows.push_back(cells);
  }
  return rows;
}

// The one name serves as both name and label until a test sets the label apart. Value and error
// are taken as given, so the caller must pass them with equal lengths.
samples::NamedSample pairs_named(const std::string& name,
                                 std::vector<float> value,
                                 std::vector<float> error) {
  samples::NamedSample s{name, name, {}};
  // Lines are numbered from 1, as in a file. The loop needs value.size(), so it has to run before
  // value is moved away.
  for (std::size_t i = 0; i < value.size(); ++i)
    s.pairs.line.push_back(static_cast<int64_t>(i) + 1);
  s.pairs.value = std::move(value);
  s.pairs.error = std::move(error);
  return s;
}

// Each case says the same request twice, as arguments of the command and as the grid and options
// they stand for. The command writes its files, kde returns its results, and the two are compared
// text for text.
TEST(KdeInMemory, IsTheCommandOnTheSameFiles) {
  struct Case {
    // The arguments and the two structs beside them must be kept in step by hand: a changed
    // argument needs the same change in grid or options.
    std::vector<std::string> args;  // beyond the samples
    KdeGrid grid;
    KdeOptions options;
  };
  // A bare --range is a grid by number of points, so the step stays 0. A grid by step is the
  // reverse, with a step of 2.5 and 0 points.
  const KdeGrid points{KdeGrid::Kind::Points, 0, 4000, 0,
                       samples::kDefaultKdePoints};
  const Case cases[] = {
      {{"--range", "0:4000"}, points, {}},
      {{"--range", "0:4000", "--bandwidth", "40", "--points", "4001"},
       {KdeGrid::Kind::Points, 0, 4000, 0, 4001},
       {KdeMethod::Fixed, 40, false, false}},
      {{"--range", "0:4000", "--adaptive", "--same-bandwidth", "--step", "2.5"},
       {KdeGrid::Kind::Step, 0, 4000, 2.5, 0},
       {KdeMethod::Adaptive, 0, true, false}},
      {{"--range", "1:4000", "--log"},
       {KdeGrid::Kind::Points, 1, 4000, 0, samples::kDefaultKdePoints},
       {KdeMethod::Botev, 0, false, true}},
  };
  // The cases share this folder and write the same file names, so the files must be read back
  // before the next case runs.
  ScratchFolder folder;
  std::mt19937_64 rng(11);
  folder.write("a", sample_text(rng, 80, 900));
  folder.write("b", sample_text(rng, 50, 1700));
  for (const Case& c : cases) {
    std::vector<std::string> args{"kde", "a", "b", "-o", "t.csv"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    test_support::RunResult run = stats_test::pdstats(folder, args);
    // Stops here on failure, since the files read below would otherwise be missing or left from
    // the case before.
    ASSERT_EQ(run.status, 0) << run.err;

    KdeRequest request;
    for (const char* name : {"a", "b"}) {
      // Read from the very file the command read, so both sides start from the same floats,
      // rounded by the text alike.
      request.samples.push_back(
          {name, name,
           statistics::read_sample_or_fail(
               folder.file(name), samples::SampleKinds::PairsOrValues)});
      // Goes in step with samples. Without it the record has no sample_file= line, as the next
      // test shows, and could not equal the command's record if that names the file.
      request.sample_files.emplace_back(name);
    }
    request.grid = c.grid;
    request.options = c.options;
    KdeResult result = kde(request);
    ASSERT_EQ(result.kdes.size(), 2u);
    auto table = csv_cells(folder.read("t.csv"));
    // A header and one row for each of the two samples, hence table[i + 1] for sample i below.
    ASSERT_EQ(table.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
      const std::string name = i == 0 ? "a" : "b";
      const KdeOfSample& k = result.kdes[i];
      EXPECT_EQ(k.name, name);
      // Compared inside EXPECT_TRUE so that a mismatch prints the case's last argument and not two
      // whole KDE files.
      EXPECT_TRUE(k.text == folder.read(name + ".kde")) << c.args.back();
      EXPECT_EQ(k.record, folder.read(name + ".kde.settings"));
      const KdeBandwidthRow& row = result.bandwidths[i];
      const std::vector<std::string>& cells = table[i + 1];
      // Three states: yes or no where the row says whether a root was found, and an empty cell
      // where it holds no answer.
      std::string root = row.root ? (*row.root ? "yes" : "no") : "";
      EXPECT_EQ(
          cells,
          (std::vector<std::string>{
              row.sample, name + ".kde", std::to_string(row.grains),
              std::to_string(row.outside), kde_method_name(row.method),
              row.log ? "log" : "linear", samples::float_text(row.bandwidth),
              root, samples::float_text(row.least_width),
              samples::float_text(row.greatest_width)}));
    }
    EXPECT_TRUE(result.notes.empty());
  }
}

TEST(KdeInMemory, NamesAndRefusalsAreTheCallers) {
  KdeRequest request;
  request.grid = {KdeGrid::Kind::Points, 0, 20, 0, 101};
  request.samples = {pairs_named("Río 3", {4, 6, 9, 11}, {1, 1, 1, 1})};
  // Set apart from the name, so the checks below can tell which of the two each output uses: the
  // name for the KDE and its row, the label for the record.
  request.samples[0].label = "the third";
  KdeResult result = kde(request);
  EXPECT_EQ(result.kdes[0].name, "Río 3");
  // The rows are kept unless asked not to be: the file's text is theirs.
  ASSERT_TRUE(result.kdes[0].rows);
  EXPECT_EQ(samples::kde_text(*result.kdes[0].rows), result.kdes[0].text);
  // The same request once more, with only this flag changed.
  request.keep_rows = false;
  EXPECT_FALSE(kde(request).kdes[0].rows);
  EXPECT_EQ(result.bandwidths[0].sample, "Río 3");
  // The record tells the sample by its label, and no file for it.
  EXPECT_NE(result.kdes[0].record.find("\nsample=the third\n"),
            std::string::npos);
  EXPECT_EQ(result.kdes[0].record.find("sample_file="), std::string::npos);

  // The message need only be the beginning of what kde throws. For "holed" and "below" it is just
  // the sample's name, so the rest of their wording is free.
  struct Refusal {
    std::vector<samples::NamedSample> samples;
    KdeOptions options;
    KdeGrid grid;
    const char* message;
  };
  const KdeGrid grid{KdeGrid::Kind::Points, 0, 20, 0, 101};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // In turn: a single grain, equal grains, a NaN among the values, a negative value on a log
  // scale, and a range of 20 down to 0. The equal grains ask for a shared bandwidth, but as the
  // only sample they have no other to take it from.
  const Refusal refusals[] = {
      {{pairs_named("one", {5}, {1})},
       {},
       grid,
       "one: Botev's bandwidth needs two different values, and it has one "
       "grain; give --bandwidth H (or --same-bandwidth, to take the other "
       "samples')"},
      {{pairs_named("flat", {5, 5, 5}, {1, 1, 1})},
       {KdeMethod::Botev, 0, true, false},
       grid,
       "flat: Botev's bandwidth needs two different values, and its 3 grains "
       "are all equal"},
      {{pairs_named("holed", {5, nan}, {1, 1})}, {}, grid, "holed"},
      {{pairs_named("below", {-1, 5}, {1, 1})},
       {KdeMethod::Botev, 0, false, true},
       {KdeGrid::Kind::Points, 1, 20, 0, 101},
       "below"},
      {{pairs_named("any", {4, 6}, {1, 1})},
       {},
       {KdeGrid::Kind::Points, 20, 0, 0, 101},
       "a KDE's range needs LOW below HIGH, not 20:0"},
  };
  for (const Refusal& r : refusals) {
    KdeRequest refused;
    refused.samples = r.samples;
    refused.options = r.options;
    refused.grid = r.grid;
    try {
      kde(refused);
      // Reached only when kde returns without throwing.
      ADD_FAILURE() << r.message;
    } catch (const suite::Error& e) {
      // With a start position of 0, rfind can match only at index 0, so this asks whether the text
      // starts with the message and does not search all of it.
      EXPECT_EQ(std::string(e.what()).rfind(r.message, 0), 0u) << e.what();
    }
  }
}

// The profile pdprofile writes of these pairs over xmin:xmax, in memory.
samples::NamedProfile profile_of(const char* xmin, const char* xmax,
                                 std::vector<float> value) {
  // The bounds come as text and become floats here, the type the walk takes; the label below keeps
  // the text as it was given.
  engine::Grid grid = engine::walk_grid(std::stof(xmin), std::stof(xmax));
  std::vector<float> error(value.size(), 2.5f);
  return samples::profile_as_written(
      engine::compute_profile(grid, value.data(), error.data(), value.size()),
      "p", std::string("profile ") + xmin + ":" + xmax);
}

// The rule: of the ranges whose walk writes the x column text for text,
// those whose step the cumulative column fits, of the fewest digits, the
// nearest; where the cumulative column tells nothing, the fewest digits.
// kde --grid-of walks that range, and compare weighs its rows by it.
TEST(KdeGridOf, IsTheRangePdprofileWasGiven) {
  // The range expected stands apart from the range given because the two differ where the columns
  // cannot settle it, as in the last case.
  struct Case {
    const char* xmin;
    const char* xmax;
    std::vector<float> values;
    const char* low;  // the range found
    const char* high;
  };
  const std::vector<float> spread{5.5f, 9, 12, 26, 15, 18};
  const Case cases[] = {
      {"0", "20", {3, 9, 14, 17}, "0", "20"},
      {"-5", "5", {-1.5f, 0.25f, 2}, "-5", "5"},
      {"100", "10000", {150, 900, 9000}, "100", "10000"},
      {"0", "400.5", {50, 120}, "0", "400.5"},
      // xmax = 27.1827 writes the very same x column: the cumulative
      // column's step tells the two apart, either way.
      {"3.14159", "27.1828", spread, "3.14159", "27.1828"},
      {"3.14159", "27.1827", spread, "3.14159", "27.1827"},
      {"1.11111", "2.22222", {1.2f, 1.5f, 2}, "1.11111", "2.22222"},
      // Every density 0: nothing tells the step, the fewest digits win.
      {"3.14159", "27.1828", {1e6f}, "3.14159", "27.1827"},
  };
  for (const Case& c : cases) {
    samples::NamedProfile p = profile_of(c.xmin, c.xmax, c.values);
    KdeGrid grid = grid_of(p);
    EXPECT_EQ(grid.kind, KdeGrid::Kind::Walk);
    // The range found is held in doubles while the expected text is read as a float. A bound such
    // as 27.1828 has no exact float, so both sides are compared as floats.
    EXPECT_EQ(static_cast<float>(grid.low), std::stof(c.low)) << p.label;
    EXPECT_EQ(static_cast<float>(grid.high), std::stof(c.high)) << p.label;
    // The range found walks the column text for text.
    engine::Grid walked = engine::walk_grid(static_cast<float>(grid.low),
                                            static_cast<float>(grid.high));
    // x_column has a newline after each x, the last one too, so the walk is written out in that
    // form and compared as one string.
    std::string column;
    for (float x : walked.x) column += samples::written_x(x) + "\n";
    EXPECT_TRUE(column == p.x_column) << p.label;
    // compare weighs its rows on the same grid.
    EXPECT_EQ(statistics::row_widths_of(p.row_texts, p.profile),
              row_widths({static_cast<float>(grid.low),
                          static_cast<float>(grid.high)}))
        << p.label;
  }
}

// With grid_of set and no bounds given, the KDE takes the profile's own grid and request.grid need
// not be filled in.
TEST(KdeGridOf, IsTheGridOfTheKdeOfARequest) {
  KdeRequest request;
  request.samples = {pairs_named("s", {3, 9, 14}, {1, 1, 1})};
  request.grid_of = profile_of("0", "20", {3, 9, 14, 17});
  // A fixed bandwidth keeps Botev's search out of a test that is about the grid.
  request.options = {KdeMethod::Fixed, 1.5f, false, false};
  KdeResult result = kde(request);
  EXPECT_EQ(result.kdes[0].rows->grid.x, engine::walk_grid(0, 20).x);
  // Bounds given are checked against the profile's x column.
  request.grid_of_bounds = true;
  // The profile was walked over 0:20, so a walk over 0:21 gives another x column and is refused.
  request.grid = {KdeGrid::Kind::Walk, 0, 21, 0, 0};
  EXPECT_THROW(kde(request), suite::Error);
  // The 0:21 grid is still in the request, but with the flag off it raises no error, and a request
  // without samples gives an empty list.
  request.samples.clear();
  request.grid_of_bounds = false;
  EXPECT_TRUE(kde(request).kdes.empty());
}

TEST(KdeGridOf, RefusesAColumnNoWalkWrites) {
  // Without bounds grid_of has to search for a range; with them it checks that one range alone.
  struct Case {
    std::string text;
    std::optional<std::pair<double, double>> bounds;
    const char* message;
  };
  samples::NamedProfile run = profile_of("0", "20", {3, 9});
  // In turn: a first x written 0 where pdprofile writes 0.000000, a single row, which shows no
  // step, steps of 1 and then 4, which are uneven, and a true profile of 0:20 checked against
  // 0:21.
  const Case cases[] = {
      {"0 0 0\n1 0 0\n", std::nullopt,
       "cannot take the grid of mine: its first x 0 is not as pdprofile "
       "writes a number; give --range LOW:HIGH with --points or --step"},
      {"0.000000 0 0\n", std::nullopt,
       "cannot take the grid of mine: it has fewer than two rows"},
      {"0.000000 0 0\n1.00000 0 0\n5.00000 0 0\n", std::nullopt,
       "cannot take the grid of mine: no walk of pdprofile's gives its x "
       "column"},
      {run.row_texts, std::make_pair(0.0, 21.0),
       "cannot take the grid of mine: pdprofile's walk over "
       "0.000000:21.0000 gives another x column"},
  };
  for (const Case& c : cases) {
    // The messages call the profile "mine", which is the label passed last, not the name "p".
    samples::NamedProfile p =
        samples::named_profile_of_text(c.text, "p", "mine");
    try {
      grid_of(p, c.bounds);
      ADD_FAILURE() << c.message;
    } catch (const suite::Error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
  // The profile refused with 0:21 above is accepted with its own bounds, which come back as the
  // range.
  KdeGrid given = grid_of(run, std::make_pair(0.0, 20.0));
  EXPECT_EQ(given.high, 20);
}

}  // namespace
}  // namespace samples
