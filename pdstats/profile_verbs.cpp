/*
 * Runs compare, peaks and map: each loads the profiles, finds their samples through
 * samples_of_files, hands both to the statistics library and turns the result into CSV text.
 * Tables and pictures go back to the caller as strings, and only notes are printed here. The
 * samples are matched through pointers into the loaded profiles, so the profiles must stay in
 * place until that call returns. read_named_files takes the same route to the samples but returns
 * the profiles and samples themselves.
 */
#include "pdstats/profile_verbs.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "pdstats/csv.h"
#include "statistics/compare.h"
#include "statistics/map.h"
#include "statistics/pair_metrics.h"
#include "statistics/parallel.h"
#include "statistics/peak_table.h"
#include "statistics/profile_set.h"
#include "statistics/sample_source.h"
#include "writing/tool_run.h"

namespace pdstats {

namespace {

// Standard error keeps the notes out of a table that may be going to standard output.
void tell(const suite::Notes& notes) {
  for (const suite::Note& note : notes)
    std::fprintf(stderr, "%s\n", writing::one_line(note.text).c_str());
}

// The pointers reach into `set`, so they hold only while it lives and its profiles are neither
// added to nor removed.
std::vector<const profiles::Profile*> profiles_of(
    const statistics::ProfileSet& set) {
  std::vector<const profiles::Profile*> profiles;
  for (const profiles::Profile& p : set.profiles) profiles.push_back(&p);
  return profiles;
}

std::string method(const statistics::TestResult& t) {
  return t.exact ? "exact" : "asymptotic";
}

// The long table, each block of pairs written as the library hands it on:
// its rows made on every core, a profile's pairs at a time, then joined in
// their order.
std::string pairs_table(const statistics::ProfileSet& set,
                        const statistics::ProfileSamples& samples) {
  // Quoted once here, since a name recurs in the row of every pair its profile is in.
  std::vector<std::string> names;
  for (const std::string& name : set.names) names.push_back(csv_text(name));
  const bool with_tests = samples.any();
  std::string out;
  std::vector<std::string> rows_of;
  auto write_block = [&](const std::vector<statistics::ComparePair>& block) {
    // Marks where each run of pairs with the same first profile starts, with the block's end as a
    // last entry. First profiles 0, 0, 0, 1, 1, 2 give {0, 3, 5, 6}: three groups, of pairs 0 to
    // 2, 3 to 4, and 5.
    std::vector<std::size_t> begin{0};
    for (std::size_t k = 1; k < block.size(); ++k)
      if (block[k].a != block[k - 1].a) begin.push_back(k);
    begin.push_back(block.size());
    rows_of.assign(begin.size() - 1, std::string());
    // Each task writes only its own entry of rows_of and just reads names and block, so no lock is
    // needed; joining by group index afterwards makes the text independent of which task ends
    // first.
    statistics::parallel_for(rows_of.size(), [&](std::size_t g) {
      std::string& rows = rows_of[g];
      for (std::size_t k = begin[g]; k < begin[g + 1]; ++k) {
        const statistics::ComparePair& p = block[k];
        std::vector<std::string> row{names[p.a],
                                     names[p.b],
                                     csv_number(p.similarity),
                                     csv_number(p.likeness),
                                     csv_number(p.r2),
                                     csv_number(p.mass_a),
                                     csv_number(p.mass_b)};
        if (with_tests) {
          // Empty cells where a sample is missing: read as missing values.
          if (const auto& t = p.tests) {
            // p.wasserstein is read without a check of its own: this relies on it being set
            // whenever tests is.
            for (const std::string& cell :
                 {std::to_string(t->n_a), std::to_string(t->n_b),
                  csv_number(t->ks.statistic), csv_number(t->ks.p),
                  method(t->ks), csv_number(t->kuiper.statistic),
                  csv_number(t->kuiper.p), method(t->kuiper),
                  csv_number(p.wasserstein->w1), csv_number(p.wasserstein->w2)})
              row.push_back(cell);
          } else {
            // Ten is the number of cells pushed above and of columns the header gains with tests;
            // the three must change together, so that each row keeps 17 fields.
            row.resize(row.size() + 10);
          }
        }
        rows += csv_row(row);
      }
    });
    std::size_t size = out.size();
    for (const std::string& rows : rows_of) size += rows.size();
    if (size > out.capacity()) {
      // Room for the rest of the table at this block's length a pair, so
      // that the table is not copied at every doubling.
      const std::size_t n = set.size(), done = block.back().a + 1;
      // The pairs among the profiles after the block's last first profile, which counts on a block
      // ending with all of that profile's pairs. With 5 profiles and a block ending at profile 1,
      // done is 2 and 3 * 2 / 2 = 3 pairs are left.
      const std::size_t left = (n - done) * (n - done - 1) / 2;
      // The last term is slack of one more block. With 100 bytes in out, a block of 7 pairs in 700
      // bytes and 3 pairs left, this reserves 800 + 300 + 700 = 1800.
      out.reserve(size + left * (size - out.size()) / block.size() +
                  (size - out.size()));
    }
    for (const std::string& rows : rows_of) out += rows;
  };
  std::vector<std::string> header{"a",  "b",      "similarity", "likeness",
                                  "r2", "mass_a", "mass_b"};
  if (with_tests) {
    for (const char* h :
         {"n_a", "n_b", "ks_d", "ks_p", "ks_p_method", "kuiper_v", "kuiper_p",
          "kuiper_p_method", "w1", "w2"})
      header.push_back(h);
  }
  // The header has to be in out before compare_pairs runs, because write_block appends to it.
  out = csv_row(header);
  statistics::compare_pairs(set, samples, write_block);
  return out;
}

std::string matrix_table(const statistics::CompareResult& r) {
  // The empty first cell stands above the column of row names, so n profiles give n + 1 columns.
  std::vector<std::string> header{""};
  for (const std::string& name : r.names) header.push_back(csv_text(name));
  std::string out = csv_row(header);
  for (std::size_t i = 0; i < r.names.size(); ++i) {
    std::vector<std::string> row{csv_text(r.names[i])};
    for (std::size_t j = 0; j < r.names.size(); ++j) {
      row.push_back(csv_number(r.matrix(static_cast<Eigen::Index>(i),
                                        static_cast<Eigen::Index>(j))));
    }
    out += csv_row(row);
  }
  return out;
}

}  // namespace

statistics::ProfileSamples samples_of_files(
    const pdstats::CommandLine& cl,
    const std::vector<const profiles::Profile*>& profiles,
    const char* left_out) {
  statistics::SampleChoice choice{cl.files, cl.samples, cl.no_samples,
                                  left_out};
  // Declared outside the try so that notes added before a failure are still there to tell; the
  // exception then goes on unchanged.
  suite::Notes notes;
  try {
    statistics::ProfileSamples samples =
        statistics::load_fitting_samples(choice, profiles, notes);
    tell(notes);
    return samples;
  } catch (...) {
    tell(notes);
    throw;
  }
}

NamedFiles read_named_files(const pdstats::CommandLine& cl,
                            const std::vector<std::string>& paths) {
  statistics::refuse_mixed_profile_kinds(paths);
  const std::vector<std::string> names = profiles::distinct_names(paths);
  NamedFiles files;
  // Sized beforehand so that each parallel task fills its own slot and the vector never grows
  // under them.
  files.profiles.resize(paths.size());
  statistics::parallel_for(paths.size(), [&](std::size_t i) {
    files.profiles[i] = samples::read_named_profile(paths[i], names[i]);
  });
  // samples_of_files takes its profile files from cl.files, so a copy carries `paths` there and
  // keeps the other options.
  pdstats::CommandLine all = cl;
  all.files = paths;
  std::vector<const profiles::Profile*> made;
  made.reserve(files.profiles.size());
  for (const samples::NamedProfile& p : files.profiles)
    made.push_back(&p.profile);
  statistics::ProfileSamples found = samples_of_files(all, made, nullptr);
  // A profile without a sample adds an empty entry, so that samples[i] belongs to profiles[i].
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::optional<samples::NamedSample> sample;
    if (found.pairs[i])
      sample = samples::NamedSample{names[i], found.files[i],
                                    std::move(*found.pairs[i])};
    files.samples.push_back(std::move(sample));
  }
  return files;
}

std::string run_compare(const pdstats::CommandLine& cl) {
  statistics::ProfileSet set = statistics::load_profile_set(cl.files);
  statistics::ProfileSamples samples =
      samples_of_files(cl, profiles_of(set), statistics::kCompareWithoutSample);
  // Follows samples_of_files, which is given the profiles as they were loaded.
  statistics::keep_only_densities(set);
  if (!cl.matrix) return pairs_table(set, samples);
  return matrix_table(statistics::compare(set, samples, cl.matrix));
}

std::string run_peaks(const pdstats::CommandLine& cl) {
  // Peaks are per profile: the files need not share a grid.
  std::vector<statistics::ProfileSet> sets;
  // Each set is loaded from one file, which is why front() below is that file's profile.
  for (const std::string& file : cl.files)
    sets.push_back(statistics::load_profile_set({file}));
  std::vector<const profiles::Profile*> profiles;
  profiles.reserve(sets.size());
  for (const auto& set : sets) profiles.push_back(&set.profiles.front());
  statistics::ProfileSamples samples =
      samples_of_files(cl, profiles, statistics::kPeaksWithoutSample);
  statistics::PeaksResult result =
      statistics::find_peaks_table(sets, samples, cl.peak_options);

  std::vector<std::string> header{"sample", "x", "density", "share"};
  if (result.with_pairs) header.push_back("pairs");
  std::string out = csv_row(header);
  for (const statistics::PeakRow& peak : result.peaks) {
    std::vector<std::string> row{csv_text(result.names[peak.profile]),
                                 csv_number(peak.x), csv_number(peak.density),
                                 csv_number(peak.share)};
    if (peak.pairs) {
      row.push_back(std::to_string(*peak.pairs));
    } else if (result.with_pairs) {
      // Keeps the row at the header's five columns when other profiles have pairs but this one has
      // none.
      row.emplace_back();
    }
    out += csv_row(row);
  }
  return out;
}

MapOutput run_map(const pdstats::CommandLine& cl) {
  statistics::ProfileSet set = statistics::load_profile_set(cl.files);
  // Only the KS and W2 distances are made of the samples.
  statistics::ProfileSamples samples;
  // For other metrics no sample is looked for and `samples` stays empty.
  if (statistics::is_sample_metric(cl.map_metric))
    samples = samples_of_files(cl, profiles_of(set), nullptr);
  statistics::keep_only_densities(set);
  statistics::MapRequest options;
  options.metric = cl.map_metric;
  options.nonmetric = cl.nonmetric;
  options.shepard = !cl.shepard_output.empty();
  options.map_text = {cl.picture_title, cl.picture_ylabel.value_or("")};
  options.shepard_text.title = cl.picture_title;
  statistics::MapResult map = statistics::map(set, samples, options);
  MapOutput out;
  out.csv = csv_row({"sample", "x", "y", "stress"});
  for (const statistics::MapPoint& p : map.points) {
    // The stress belongs to the whole map, so the same number stands in each row.
    out.csv += csv_row({csv_text(p.name), csv_number(p.x), csv_number(p.y),
                        csv_number(map.stress)});
  }
  out.svg = std::move(map.svg);
  out.shepard_svg = std::move(map.shepard_svg);
  return out;
}

}  // namespace pdstats
