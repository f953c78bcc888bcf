// The calls the Python package makes, from eight threads at once as a
// notebook's thread pool makes them: kde and mda over sample files (the
// record interface's units held one call at a time, as the package holds
// them), a picture rendered and written, a sample file written. Each
// thread must get what it gets alone; the sanitizer build runs it too.
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "figure/picture_render.h"
#include "samples/kde.h"
#include "samples/sample_file.h"
#include "samples/table_import.h"
#include "scratch_folder.h"
#include "statistics/mda_request.h"
#include "statistics/sample_source.h"
#include "writing/atomic_file.h"

namespace statistics {
namespace {

constexpr int kThreads = 8;

samples::TableSample ages(unsigned seed) {
  std::mt19937 bits(seed);
  std::normal_distribution<float> spread(1, 0.05f);
  const float centres[] = {300, 1100, 1800};
  samples::TableSample s;
  for (int i = 0; i < 120; ++i) {
    float v = centres[i % 3] * spread(bits);
    s.value.push_back(v);
    s.error.push_back(v * 0.02f);
  }
  return s;
}

struct Results {
  std::string kde, mda, picture, sample;
  bool operator==(const Results&) const = default;
};

std::mutex units;

// A sample file as the package reads a path it is given.
samples::NamedSample named(const std::string& path) {
  return {path, path,
          read_sample_or_fail(path, samples::SampleKinds::PairsOrValues,
                              samples::GrainNames::Kept)};
}

// "s3"; built so, GCC 12 sees no overlap in a concatenation of literals.
std::string numbered(const char* stem, int k) {
  std::string name = stem;
  name += std::to_string(k);
  return name;
}

Results calls(const test_support::ScratchFolder& folder, int k) {
  std::string own = folder.file(numbered("own", k));
  std::string other = folder.file(numbered("s", kThreads - 1 - k));
  std::string mine = folder.file(numbered("s", k));
  Results r;
  {
    std::lock_guard<std::mutex> held(units);
    samples::KdeRequest kde_request;
    kde_request.samples = {named(mine), named(other)};
    kde_request.grid = {samples::KdeGrid::Kind::Points, 0, 4000, 0,
                        samples::kDefaultKdePoints};
    for (const samples::KdeOfSample& k : samples::kde(kde_request).kdes)
      r.kde += k.text + k.record;
    MdaRequest mda_request;
    mda_request.samples = {named(mine)};
    mda_request.options.methods = {MdaMethod::Ysg, MdaMethod::Yc2s3,
                                   MdaMethod::Mla};
    for (const MdaRow& row : mda(mda_request).rows) {
      char age[32];
      std::snprintf(age, sizeof age, "%.17g ", row.age);
      r.mda += age + mda_lines_text(row.lines) + "\n";
    }
  }
  char svg[160];
  std::snprintf(svg, sizeof svg,
                "<svg xmlns='http://www.w3.org/2000/svg' width='40' "
                "height='20'><rect width='%d' height='10'/></svg>",
                10 + k);
  writing::write_file_atomically(
      own + ".png",
      figure::render_picture(svg, figure::PictureFormat::Png, 40, 20, 96));
  r.picture = folder.read(numbered("own", k) + ".png");
  writing::write_file_atomically(own, samples::sample_file_text(ages(k)));
  r.sample = folder.read(numbered("own", k));
  return r;
}

TEST(Threads, EightAtOnceGetWhatEachGetsAlone) {
  test_support::ScratchFolder folder;
  for (int k = 0; k < kThreads; ++k) {
    folder.write(numbered("s", k), samples::sample_file_text(ages(100 + k)));
  }
  std::vector<Results> alone, together(kThreads);
  for (int k = 0; k < kThreads; ++k) alone.push_back(calls(folder, k));
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k) {
    threads.emplace_back([&, k] {
      for (int round = 0; round < 5; ++round) together[k] = calls(folder, k);
    });
  }
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < kThreads; ++k) EXPECT_TRUE(together[k] == alone[k]) << k;
}

}  // namespace
}  // namespace statistics
