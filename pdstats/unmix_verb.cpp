/*
 * Gives source and sink profiles, with their samples, to the unmixing library and makes its
 * weights, fit measures and replicates into CSV tables and its models into profile text, all
 * returned in memory. The order set by all_profiles, sources before sinks, carries through
 * reading, splitting and naming. guard_unmix_files and run_unmix both take model paths from
 * model_paths, which keeps the paths checked the same as the paths written. run_unmix does not
 * call the guard, so the caller has to run it first.
 */
#include "pdstats/unmix_verb.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "pdstats/csv.h"
#include "pdstats/profile_verbs.h"
#include "profiles/profile_file.h"
#include "samples/named_inputs.h"
#include "samples/profile_text.h"
#include "statistics/parallel.h"
#include "statistics/profile_set.h"
#include "statistics/sample_source.h"
#include "statistics/unmix.h"

namespace pdstats {

namespace {

// Every profile of the run, the sources first: the order of --samples.
std::vector<std::string> all_profiles(const pdstats::CommandLine& cl) {
  std::vector<std::string> paths = cl.sources;
  paths.insert(paths.end(), cl.files.begin(), cl.files.end());
  return paths;
}

// Where each sink's model goes: the folder, the sink's name and _model,
// with the ending of its kind.
std::vector<std::string> model_paths(const pdstats::CommandLine& cl) {
  // The sources are named along with the sinks, so a sink's name is told apart over the whole run
  // and not only among sinks; sink i is therefore found at sources.size() + i.
  std::vector<std::string> names = profiles::distinct_names(all_profiles(cl));
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < cl.files.size(); ++i) {
    // guard_unmix_files reads the kind back from the finished path, so each ending must stand for
    // the same kind there.
    const char* ending =
        profiles::profile_kind(cl.files[i]) == profiles::ProfileKind::Kde
            ? ".kde"
            : ".prob";
    // Sinks of one name are told apart by their folders ("d1/s"): the
    // model's file takes the whole name, its slashes as underscores.
    std::string name = names[cl.sources.size() + i];
    std::replace(name.begin(), name.end(), '/', '_');
    paths.push_back(cl.models_folder + "/" + name + "_model" + ending);
  }
  return paths;
}

std::string cell(const std::optional<double>& v) {
  return v ? csv_number(*v) : "";
}

std::string cell(const std::optional<std::size_t>& v) {
  return v ? std::to_string(*v) : "";
}

std::string weights_table(const statistics::UnmixResult& r) {
  std::string out =
      csv_row({"sink", "source", "weight", "lo", "hi", "opt_min", "opt_max"});
  for (const statistics::UnmixWeight& w : r.weights) {
    out += csv_row({csv_text(w.sink), csv_text(w.source), csv_number(w.weight),
                    cell(w.lo), cell(w.hi), cell(w.opt_min), cell(w.opt_max)});
  }
  return out;
}

std::string fit_table(const statistics::UnmixResult& r) {
  std::string out =
      csv_row({"sink", "metric", "method", "objective", "ks_d", "kuiper_v",
               "likeness", "similarity", "r2", "cvm", "n_sink", "trials",
               "kept", "gap", "self_median", "self_p95"});
  for (const statistics::UnmixFit& f : r.fits) {
    // Cells match the header by position alone, sixteen in each list, so a new measure goes into
    // both at the same place. Measures passed through cell may be missing and then leave their
    // cell empty.
    out += csv_row({csv_text(f.sink), statistics::unmix_metric_name(f.metric),
                    statistics::unmix_method_name(f.method),
                    csv_number(f.objective), cell(f.ks_d), cell(f.kuiper_v),
                    csv_number(f.likeness), csv_number(f.similarity),
                    csv_number(f.r2), cell(f.cvm), cell(f.n_sink),
                    cell(f.trials), cell(f.kept), cell(f.gap),
                    cell(f.self_median), cell(f.self_p95)});
  }
  return out;
}

// A row a kept trial (best first) or replicate and source.
std::string replicates_table(const statistics::UnmixResult& r,
                             const std::vector<std::string>& sources) {
  std::string out = csv_row({"sink", "replicate", "source", "weight"});
  for (const statistics::UnmixFit& f : r.fits) {
    // Replicates are numbered from 1, and a fit without replicates adds no rows. Two sinks with
    // 100 replicates each and three sources give 600 rows under the header.
    for (std::size_t t = 0; t < f.replicates.size(); ++t) {
      for (std::size_t j = 0; j < sources.size(); ++j) {
        out += csv_row({csv_text(f.sink), std::to_string(t + 1),
                        csv_text(sources[j]), csv_number(f.replicates[t][j])});
      }
    }
  }
  return out;
}

}  // namespace

void guard_unmix_files(const pdstats::CommandLine& cl,
                       writing::OutputGuard& guard) {
  for (const std::string& file : cl.sources) guard.add_profile(file);
  if (!cl.fit_output.empty())
    guard.check_output(cl.fit_output, "fit table", "--fit");
  if (!cl.replicates_output.empty())
    guard.check_output(cl.replicates_output, "replicates", "--replicates");
  // With an empty folder model_paths would build paths at the root, such as /s_model.prob.
  if (cl.models_folder.empty()) return;
  std::vector<std::string> paths = model_paths(cl);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    bool kde = profiles::profile_kind(paths[i]) == profiles::ProfileKind::Kde;
    guard.check_output(
        paths[i], "model of " + cl.files[i], "--models",
        kde ? writing::OutputKind::Kde : writing::OutputKind::Profile);
  }
}

UnmixOutput run_unmix(const pdstats::CommandLine& cl) {
  // Step 1: the profiles, named as compare names them, the sources first,
  // and their samples, beside them or from --samples, each checked against
  // its profile.
  const std::vector<std::string> paths = all_profiles(cl);
  NamedFiles read = read_named_files(cl, paths);

  statistics::UnmixRequest request;
  request.options = cl.unmix;
  // Splits the list back at the number of sources: with two sources and three sinks, indexes 0 and
  // 1 go to the sources and 2 to 4 to the sinks, each with its sample.
  const std::size_t k = cl.sources.size();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    (i < k ? request.sources : request.sinks)
        .push_back(std::move(read.profiles[i]));
    (i < k ? request.source_samples : request.sink_samples)
        .push_back(std::move(read.samples[i]));
  }

  // Step 3: the fit, then its tables and models.
  statistics::UnmixResult result = statistics::unmix(request);
  UnmixOutput out;
  out.table = weights_table(result);
  if (!cl.fit_output.empty())
    out.files.push_back({cl.fit_output, fit_table(result)});
  if (!cl.replicates_output.empty()) {
    // Names are taken from the request, since the profiles in read have been moved from.
    std::vector<std::string> sources;
    for (const samples::NamedProfile& p : request.sources)
      sources.push_back(p.name);
    out.files.push_back(
        {cl.replicates_output, replicates_table(result, sources)});
  }
  if (cl.unmix.models) {
    // Rebuilds the list of paths the guard works from, and pairs path i with fit i, which needs
    // the library to give one fit a sink in the order of cl.files.
    std::vector<std::string> where = model_paths(cl);
    for (std::size_t i = 0; i < where.size(); ++i) {
      out.files.push_back(
          {where[i], samples::profile_text(result.fits[i].model, '\n')});
    }
  }
  out.notes = std::move(result.notes);
  return out;
}

}  // namespace pdstats
