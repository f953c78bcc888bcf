/*
 * Factorises the sinks into end members and turns the result into text: a table of weights and, on
 * request, a table of the ranks and one profile per end member. This code writes no file itself;
 * run_endmembers hands back each path with its content in EndmembersOutput. The guard step and the
 * run both take the profile paths from member_paths, so the paths checked are the ones filled
 * later.
 */
#include "pdstats/endmembers_verb.h"

#include <optional>
#include <utility>

#include "pdstats/csv.h"
#include "pdstats/profile_verbs.h"
#include "profiles/profile_file.h"
#include "samples/named_inputs.h"
#include "samples/profile_text.h"
#include "statistics/endmembers.h"
#include "statistics/sample_source.h"

namespace pdstats {

namespace {

// Where the end members go: the folder, endmember_K, the sinks' ending.
std::vector<std::string> member_paths(const pdstats::CommandLine& cl) {
  // The first sink decides the ending for every end member, so files must not be empty here.
  const char* ending =
      profiles::profile_kind(cl.files.front()) == profiles::ProfileKind::Kde
          ? ".kde"
          : ".prob";
  std::vector<std::string> paths;
  // Numbering starts at 1 and runs to the last rank, whatever the first rank is: ranks 2 to 4 give
  // endmember_1 to endmember_4.
  for (std::size_t k = 1; k <= cl.endmember_ranks.second; ++k)
    paths.push_back(cl.models_folder + "/endmember_" + std::to_string(k) +
                    ending);
  return paths;
}

std::string ranks_table(const statistics::EndmemberResult& r) {
  std::string out = csv_row({"rank", "residual", "iterations", "r2_mean",
                             "r2_min", "v_mean", "v_max", "breakpoint"});
  for (const statistics::EndmemberRank& k : r.ranks) {
    out += csv_row({std::to_string(k.rank), csv_number(k.residual),
                    std::to_string(k.iterations), csv_number(k.r2_mean),
                    csv_number(k.r2_min), csv_number(k.v_mean),
                    csv_number(k.v_max), k.breakpoint ? "yes" : ""});
  }
  return out;
}

}  // namespace

void guard_endmembers_files(const pdstats::CommandLine& cl,
                            writing::OutputGuard& guard) {
  if (!cl.fit_output.empty())
    guard.check_output(cl.fit_output, "ranks table", "--fit");
  // Without a folder the run produces no profiles, so there are no paths to check.
  if (cl.models_folder.empty()) return;
  for (const std::string& path : member_paths(cl)) {
    bool kde = profiles::profile_kind(path) == profiles::ProfileKind::Kde;
    guard.check_output(
        path, "end member", "--endmembers",
        kde ? writing::OutputKind::Kde : writing::OutputKind::Profile);
  }
}

EndmembersOutput run_endmembers(const pdstats::CommandLine& cl) {
  // Step 1: the sinks and their samples, read as unmix reads them.
  NamedFiles read = read_named_files(cl, cl.files);
  statistics::EndmemberRequest request;
  request.sinks = std::move(read.profiles);
  request.samples = std::move(read.samples);
  request.options.first_rank = cl.endmember_ranks.first;
  request.options.last_rank = cl.endmember_ranks.second;
  request.options.starts = cl.endmember_starts;
  request.options.seed = cl.seed;

  // Step 2: the factorisation, its tables and its end members as profiles
  // on the sinks' grid (density the mass over the row's width).
  statistics::EndmemberResult result = statistics::endmembers(request);
  EndmembersOutput out;
  out.table = csv_row({"sink", "endmember", "weight"});
  for (const statistics::EndmemberWeight& w : result.weights) {
    out.table += csv_row(
        {csv_text(w.sink), std::to_string(w.endmember), csv_number(w.weight)});
  }
  if (!cl.fit_output.empty())
    out.files.push_back({cl.fit_output, ranks_table(result)});
  if (!cl.models_folder.empty()) {
    // The sinks were moved into request, and grid refers to the first of them there, so request
    // has to stay intact until the loop ends.
    const profiles::Profile& grid = request.sinks.front().profile;
    const std::vector<double> width =
        statistics::row_widths_of(request.sinks.front().row_texts, grid);
    const std::vector<std::string> paths = member_paths(cl);
    for (std::size_t k = 0; k < paths.size(); ++k) {
      std::vector<engine::ProfileRow> rows(grid.x.size());
      double cumulative = 0;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        double mass = result.members(static_cast<Eigen::Index>(i),
                                     static_cast<Eigen::Index>(k));
        cumulative += mass;
        // Mass counts as a fraction of 1: 0.2 over a width of 4 gives density 0.05 and adds 20 to
        // the cumulative percentage. A row without width gets density 0 instead of a division by
        // zero, and the cap keeps rounding from carrying the sum past 100.
        rows[i] = {static_cast<float>(grid.x[i]),
                   static_cast<float>(width[i] > 0 ? mass / width[i] : 0),
                   static_cast<float>(std::min(100.0, 100 * cumulative))};
      }
      out.files.push_back({paths[k], samples::profile_text(rows, '\n')});
    }
  }
  out.notes = std::move(result.notes);
  return out;
}

}  // namespace pdstats
