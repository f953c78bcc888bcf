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

namespace stats {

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
    const std::vector<MdaSample>& samples, const CommandLine& cl) {
  std::vector<std::vector<MdaResult>> results(
      samples.size(), std::vector<MdaResult>(cl.methods.size()));
  std::vector<Task> tasks = tasks_for(samples.size(), cl.methods);
  parallel_for(tasks.size(), [&](std::size_t t) {
    MdaRun run(samples[tasks[t].sample], cl.seed);
    for (std::size_t slot : tasks[t].slots)
      results[tasks[t].sample][slot] = result_or_note(run, cl.methods[slot]);
  });
  return results;
}

}  // namespace

MdaOutput run_mda(const CommandLine& cl) {
  // Read one after the other (the reader is the tool's own, one file at a
  // time), then computed together.
  std::vector<MdaSample> samples;
  samples.reserve(cl.files.size());
  for (const std::string& file : cl.files) {
    samples::SamplePairs pairs = read_sample_or_fail(file);
    samples.push_back(
        make_mda_sample(pairs.value, pairs.error, pairs.line, file));
  }
  std::vector<std::vector<MdaResult>> results = compute_all(samples, cl);

  std::vector<std::string> names = profiles::distinct_names(cl.files);
  MdaOutput out;
  out.csv = csv_row(
      {"sample", "method", "age", "se", "lo", "hi", "mswd", "n", "lines"});
  std::vector<MdaPanel> panels;
  for (std::size_t f = 0; f < samples.size(); ++f) {
    MdaPanel panel{names[f], &samples[f], {}};
    for (std::size_t slot = 0; slot < cl.methods.size(); ++slot) {
      MdaMethod method = cl.methods[slot];
      MdaResult& r = results[f][slot];
      std::vector<std::string> row{csv_text(names[f]), mda_method_name(method)};
      if (r.found) {
        row.insert(row.end(),
                   {csv_number(r.age), optional_cell(r.se), optional_cell(r.lo),
                    optional_cell(r.hi), optional_cell(r.mswd),
                    std::to_string(r.grains.size()),
                    lines_cell(samples[f], r.grains)});
      } else {
        row.resize(9);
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

}  // namespace stats
