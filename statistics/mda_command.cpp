#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "profiles/profile_file.h"
#include "statistics/csv.h"
#include "statistics/mda.h"
#include "statistics/mda_svg.h"
#include "statistics/parallel.h"
#include "statistics/sample_source.h"
#include "statistics/verbs.h"
#include "suite/error.h"

namespace statistics {

namespace {

// The grains' lines, ascending, a run of consecutive lines as "a-b".
std::string lines_cell(const MdaSample& s,
                       const std::vector<std::size_t>& grains) {
  std::vector<int64_t> lines;
  lines.reserve(grains.size());
  for (std::size_t i : grains) lines.push_back(s.line[i]);
  std::sort(lines.begin(), lines.end());
  std::string cell;
  for (std::size_t k = 0; k < lines.size();) {
    std::size_t end = k + 1;
    while (end < lines.size() && lines[end] == lines[end - 1] + 1) ++end;
    if (!cell.empty()) cell += ' ';
    cell += std::to_string(lines[k]);
    if (end - k > 1) cell += '-' + std::to_string(lines[end - 1]);
    k = end;
  }
  return cell;
}

// The grains' names in the order of their lines, a grain without one by
// its line; empty where no grain of the sample has a name (no labels).
std::string grains_cell(const MdaSample& s,
                        const std::vector<std::string>& labels,
                        std::vector<std::size_t> grains) {
  if (labels.empty()) return {};
  std::sort(grains.begin(), grains.end(), [&](std::size_t a, std::size_t b) {
    return s.line[a] < s.line[b];
  });
  std::string cell;
  for (std::size_t i : grains) {
    if (!cell.empty()) cell += ' ';
    cell += labels[i].empty() ? std::to_string(s.line[i]) : labels[i];
  }
  return cell;
}

// A values-only sample as the methods take it: each age with error 0,
// which only YSG, the youngest age, may use.
MdaSample values_only_sample(const samples::SamplePairs& pairs,
                             const std::string& file) {
  MdaSample s;
  for (std::size_t i = 0; i < pairs.value.size(); ++i) {
    float v = pairs.value[i];
    if (!std::isfinite(v)) {
      throw suite::Error("sample " + file + ":" +
                         std::to_string(pairs.line[i]) +
                         ": the value is not a finite number: each grain "
                         "needs a finite age");
    }
    s.value.push_back(v);
    s.error.push_back(0);
    s.age.push_back(v);
    s.sigma.push_back(0);
    s.line.push_back(pairs.line[i]);
  }
  return s;
}

// What a values-only sample gives: the youngest age and its grain, with no
// error and so no interval.
bool needs_errors(MdaMethod method) { return method != MdaMethod::Ysg; }

std::string optional_cell(const std::optional<double>& v) {
  return v ? csv_number(*v) : std::string();
}

// One sample's methods of one kind: the minimum age model, YDZ, the two of
// the profile (which share it), the rest.
struct Task {
  std::size_t sample;
  std::vector<std::size_t> slots;  // into the methods asked for
};

std::vector<Task> tasks_for(std::size_t samples,
                            const std::vector<MdaMethod>& methods) {
  auto kind = [](MdaMethod m) {
    switch (m) {
      case MdaMethod::Mla:
        return 0;
      case MdaMethod::Ydz:
        return 1;
      case MdaMethod::Ypp:
      case MdaMethod::Tau:
        return 2;
      default:
        return 3;
    }
  };
  std::vector<Task> tasks;
  for (std::size_t i = 0; i < samples; ++i) {
    for (int k = 0; k < 4; ++k) {
      Task task{i, {}};
      for (std::size_t slot = 0; slot < methods.size(); ++slot) {
        if (kind(methods[slot]) == k) task.slots.push_back(slot);
      }
      if (!task.slots.empty()) tasks.push_back(std::move(task));
    }
  }
  return tasks;
}

// One method on one sample. A method that fails gives no age and says why
// in its note, and the run goes on with the others; only a want of memory
// ends it.
MdaResult result_or_note(MdaRun& run, MdaMethod method) {
  MdaResult r;
  try {
    r = run.result(method);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    r = {};
    r.note = e.what();
    return r;
  }
  if (r.found && !std::isfinite(r.age)) {
    r = {};
    r.note = "no finite age";
  }
  return r;
}

// Every task, on as many threads as the process may run on; each result
// depends on its sample alone, so the table is the same on any number.
std::vector<std::vector<MdaResult>> compute_all(
    const std::vector<MdaSample>& samples, const std::vector<bool>& values_only,
    const CommandLine& cl) {
  std::vector<std::vector<MdaResult>> results(
      samples.size(), std::vector<MdaResult>(cl.methods.size()));
  std::vector<Task> tasks = tasks_for(samples.size(), cl.methods);
  parallel_for(tasks.size(), [&](std::size_t t) {
    MdaRun run(samples[tasks[t].sample], cl.seed);
    bool no_errors = values_only[tasks[t].sample];
    for (std::size_t slot : tasks[t].slots) {
      if (no_errors && needs_errors(cl.methods[slot])) continue;
      MdaResult r = result_or_note(run, cl.methods[slot]);
      if (no_errors) r.se = r.lo = r.hi = std::nullopt;
      results[tasks[t].sample][slot] = std::move(r);
    }
  });
  return results;
}

}  // namespace

MdaOutput run_mda(const CommandLine& cl) {
  // Read one after the other (the reader is the tool's own, one file at a
  // time), then computed together.
  std::vector<MdaSample> samples;
  std::vector<std::vector<std::string>> labels;
  std::vector<bool> values_only;
  samples.reserve(cl.files.size());
  for (const std::string& file : cl.files) {
    samples::SamplePairs pairs = read_sample_or_fail(
        file, samples::SampleKinds::PairsOrValues, samples::GrainNames::Kept);
    samples.push_back(
        pairs.values_only
            ? values_only_sample(pairs, file)
            : make_mda_sample(pairs.value, pairs.error, pairs.line, file));
    labels.push_back(std::move(pairs.label));
    values_only.push_back(pairs.values_only);
  }
  std::vector<std::vector<MdaResult>> results =
      compute_all(samples, values_only, cl);

  std::vector<std::string> names = profiles::distinct_names(cl.files);
  MdaOutput out;
  std::string without;
  for (MdaMethod method : cl.methods) {
    if (!needs_errors(method)) continue;
    without +=
        (without.empty() ? "" : ", ") + std::string(mda_method_name(method));
  }
  for (std::size_t f = 0; f < samples.size(); ++f) {
    if (values_only[f] && !without.empty()) {
      out.notes.push_back(cl.files[f] +
                          ": values only, no errors: the rows of " + without +
                          ", which need errors, are empty");
    }
  }
  out.csv = csv_row({"sample", "method", "age", "se", "lo", "hi", "mswd", "n",
                     "lines", "grains"});
  std::vector<MdaPanel> panels;
  for (std::size_t f = 0; f < samples.size(); ++f) {
    MdaPanel panel{names[f], &samples[f], {}};
    for (std::size_t slot = 0; slot < cl.methods.size(); ++slot) {
      MdaMethod method = cl.methods[slot];
      MdaResult& r = results[f][slot];
      std::vector<std::string> row{csv_text(names[f]), mda_method_name(method)};
      if (r.found) {
        row.insert(
            row.end(),
            {csv_number(r.age), optional_cell(r.se), optional_cell(r.lo),
             optional_cell(r.hi), optional_cell(r.mswd),
             std::to_string(r.grains.size()), lines_cell(samples[f], r.grains),
             csv_text(grains_cell(samples[f], labels[f], r.grains))});
      } else {
        row.resize(10);
      }
      out.csv += csv_row(row);
      if (!r.note.empty()) {
        out.notes.push_back("sample " + names[f] + ", " +
                            mda_method_name(method) + ": " + r.note);
      }
      panel.results.emplace_back(method, std::move(r));
    }
    panels.push_back(std::move(panel));
  }
  if (!cl.plot_output.empty()) {
    out.svg = render_mda_svg(panels);
    out.height = mda_picture_height(panels.size());
  }
  return out;
}

}  // namespace statistics
