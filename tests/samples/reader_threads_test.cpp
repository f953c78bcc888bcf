// The sample reader on several threads at once: each file read through a
// unit of the reader's own gives exactly what one thread reading the files
// one after another gets (floats, lines, names, failures), and leaves the
// units of the table, such as the dialogue's, as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "record_io.h"
#include "samples/sample_file.h"
#include "samples/sample_table.h"
#include "scratch_folder.h"

namespace {

using samples::SampleKinds;
using samples::SamplePairs;

// What a read gives, as one text: floats by their bits, so that a -0 or a
// last bit apart is told; or the failure's words.
std::string outcome(const std::string& path) {
  try {
    SamplePairs p = samples::read_sample_file(path, SampleKinds::PairsOrValues,
                                              samples::GrainNames::Kept);
    std::string out = p.values_only ? "values-only\n" : "pairs\n";
    for (std::size_t i = 0; i < p.value.size(); ++i) {
      uint32_t v = 0, e = 0;
      std::memcpy(&v, &p.value[i], sizeof v);
      if (!p.values_only) std::memcpy(&e, &p.error[i], sizeof e);
      out += std::to_string(v) + " " + std::to_string(e) + " " +
             std::to_string(p.line[i]) + " " + std::string(p.label_of(i)) +
             "\n";
    }
    return out;
  } catch (const samples::SampleReadError& failure) {
    return "failure " + std::string(failure.what()) + " | " +
           failure.diagnosis();
  }
}

// Samples that take the reader's every path: plain pairs of many lines,
// grain names, tabs, CR LF line ends, a pair split over two lines, values
// alone, a header where pdprofile stops, a number it refuses after pairs.
std::vector<std::string> sample_texts() {
  std::string many, named, tabs;
  for (int i = 0; i < 3000; ++i) {
    std::string n = std::to_string(i);
    many.append(std::to_string(100 + i))
        .append(".")
        .append(n.substr(n.size() - 1));
    many.append(" ").append(std::to_string(1 + i % 17)).append(".25\n");
    named.append(std::to_string(200 + i))
        .append(" 3.5 Z")
        .append(n)
        .append("\n");
    tabs.append("\t").append(n).append("\t0.").append(
        std::to_string(1 + i % 9));
    tabs.append("\r\n");
  }
  return {many,
          named,
          tabs,
          "10.0\n2.0\n12.5 1.5\n1.25E1 125-2\n",
          "values-only\n412.3\n418.9 Z02\n1e3\n",
          "Sample_ID,Grain,BestAge,BestAge_err\nS01,Z01,412.3,6.1\n",
          many + "12.5 1.5x\n",
          "3*1.0\n4,,5\n/\n"};
}

TEST(ReaderThreads, EightThreadsReadWhatOneThreadReads) {
  test_support::ScratchFolder folder;
  std::vector<std::string> texts = sample_texts();
  std::vector<std::string> paths, alone;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string name = std::string("s").append(std::to_string(i));
    folder.write(name, texts[i]);
    paths.push_back(folder.file(name));
    alone.push_back(outcome(paths.back()));
  }
  // Each thread reads its file again and again while the others read
  // theirs, so that their statements interleave.
  constexpr int kRounds = 20;
  std::vector<std::vector<std::string>> seen(paths.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < paths.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) seen[t].push_back(outcome(paths[t]));
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < paths.size(); ++t) {
    for (int r = 0; r < kRounds; ++r) {
      ASSERT_EQ(seen[t][r], alone[t]) << "file s" << t << ", round " << r;
    }
  }
  // The failing ones failed as they fail alone.
  EXPECT_EQ(alone[5].rfind("failure ", 0), 0u);
  EXPECT_EQ(alone[6].rfind("failure ", 0), 0u);
}

TEST(ReaderThreads, AReadLeavesTheDialoguesUnitWhereItWas) {
  test_support::ScratchFolder folder;
  folder.write("dialogue", "1 2\n3 4\n");
  folder.write("other", "5 6\n");
  rio::set_failures_throw(true);
  rio::open_unit(samples::kSampleUnit, folder.file("dialogue"), "OLD",
                 rio::Action::Read);
  float v = 0, e = 0;
  ASSERT_EQ(rio::read_free_form(samples::kSampleUnit, {&v, &e}, true),
            rio::kReadOk);
  SamplePairs other = samples::read_sample_file(folder.file("other"));
  ASSERT_EQ(other.value.size(), 1u);
  EXPECT_EQ(other.value[0], 5.0f);
  // The unit of the table goes on with its own file's next pair.
  ASSERT_EQ(rio::read_free_form(samples::kSampleUnit, {&v, &e}, true),
            rio::kReadOk);
  EXPECT_EQ(v, 3.0f);
  EXPECT_EQ(e, 4.0f);
  EXPECT_EQ(rio::last_record_place(samples::kSampleUnit).line, 2);
  rio::close_unit(samples::kSampleUnit);
}

}  // namespace
