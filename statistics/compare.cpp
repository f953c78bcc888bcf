#include "statistics/csv.h"
#include "statistics/pair_metrics.h"
#include "statistics/parallel.h"
#include "statistics/verbs.h"

namespace statistics {

namespace {

std::string method(const TestResult& t) {
  return t.exact ? "exact" : "asymptotic";
}

std::string long_table(const ProfileSet& set, const PairMetrics& m,
                       bool with_tests) {
  std::vector<std::string> header{"a",  "b",      "similarity", "likeness",
                                  "r2", "mass_a", "mass_b"};
  if (with_tests) {
    for (const char* h : {"n_a", "n_b", "ks_d", "ks_p", "ks_p_method",
                          "kuiper_v", "kuiper_p", "kuiper_p_method"})
      header.push_back(h);
  }
  // The rows of each profile's pairs made on every core, then joined in
  // their order.
  const std::size_t n = set.size();
  std::vector<std::string> rows_of(n);
  parallel_for(n, [&](std::size_t i) {
    std::string& rows = rows_of[i];
    for (std::size_t j = i + 1; j < n; ++j) {
      auto ii = static_cast<Eigen::Index>(i), jj = static_cast<Eigen::Index>(j);
      std::vector<std::string> row{csv_text(set.names[i]),
                                   csv_text(set.names[j]),
                                   csv_number(m.profile.similarity(ii, jj)),
                                   csv_number(m.profile.likeness(ii, jj)),
                                   csv_number(m.profile.r2(ii, jj)),
                                   csv_number(set.window_mass[i]),
                                   csv_number(set.window_mass[j])};
      if (with_tests) {
        // Empty cells where a sample is missing: read as missing values.
        if (const auto& t = m.tests[i][j]) {
          for (const std::string& cell :
               {std::to_string(t->n_a), std::to_string(t->n_b),
                csv_number(t->ks.statistic), csv_number(t->ks.p), method(t->ks),
                csv_number(t->kuiper.statistic), csv_number(t->kuiper.p),
                method(t->kuiper)})
            row.push_back(cell);
        } else {
          row.resize(row.size() + 8);
        }
      }
      rows += csv_row(row);
    }
  });
  std::string out = csv_row(header);
  std::size_t size = out.size();
  for (const std::string& rows : rows_of) size += rows.size();
  out.reserve(size);
  for (std::string& rows : rows_of) {
    out += rows;
    std::string().swap(rows);
  }
  return out;
}

std::string matrix_table(const ProfileSet& set, const Eigen::MatrixXd& values) {
  std::vector<std::string> header{""};
  for (const std::string& name : set.names) header.push_back(csv_text(name));
  std::string out = csv_row(header);
  for (std::size_t i = 0; i < set.size(); ++i) {
    std::vector<std::string> row{csv_text(set.names[i])};
    for (std::size_t j = 0; j < set.size(); ++j) {
      row.push_back(csv_number(
          values(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j))));
    }
    out += csv_row(row);
  }
  return out;
}

}  // namespace

std::string run_compare(const CommandLine& cl) {
  ProfileSet set = load_profile_set(cl.files);
  ProfileSamples samples = load_fitting_samples(cl, set);
  if (cl.matrix)
    return matrix_table(set, metric_matrix(set, samples, *cl.matrix));
  return long_table(set, pair_metrics(set, samples), samples.any());
}

}  // namespace statistics
