// Every method asked for on every sample, on as many threads as the
// process may run on, and the table's rows, notes and picture.
#include "statistics/mda_request.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "statistics/mda_svg.h"
#include "statistics/parallel.h"
#include "suite/error.h"

namespace statistics {

namespace {

// The grains' lines, ascending.
std::vector<int64_t> lines_of(const MdaSample& s,
                              const std::vector<std::size_t>& grains) {
  std::vector<int64_t> lines;
  lines.reserve(grains.size());
  for (std::size_t i : grains) lines.push_back(s.line[i]);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The grains' names in the order of their lines, a grain without one by
// its line; none where no grain of the sample has a name (no labels).
std::vector<std::string> names_of(const MdaSample& s,
                                  const std::vector<std::string>& labels,
                                  std::vector<std::size_t> grains) {
  std::vector<std::string> names;
  if (labels.empty()) return names;
  std::sort(grains.begin(), grains.end(), [&](std::size_t a, std::size_t b) {
    return s.line[a] < s.line[b];
  });
  names.reserve(grains.size());
  for (std::size_t i : grains) {
    names.push_back(labels[i].empty() ? std::to_string(s.line[i]) : labels[i]);
  }
  return names;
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
    const MdaOptions& options) {
  const std::vector<MdaMethod>& methods = options.methods;
  std::vector<std::vector<MdaResult>> results(
      samples.size(), std::vector<MdaResult>(methods.size()));
  std::vector<Task> tasks = tasks_for(samples.size(), methods);
  parallel_for(tasks.size(), [&](std::size_t t) {
    MdaRun run(samples[tasks[t].sample], options.seed);
    bool no_errors = values_only[tasks[t].sample];
    for (std::size_t slot : tasks[t].slots) {
      if (no_errors && needs_errors(methods[slot])) continue;
      MdaResult r = result_or_note(run, methods[slot]);
      if (no_errors) r.se = r.lo = r.hi = std::nullopt;
      results[tasks[t].sample][slot] = std::move(r);
    }
  });
  return results;
}

}  // namespace

std::string mda_lines_text(const std::vector<int64_t>& lines) {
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

std::string mda_grains_text(const std::vector<std::string>& grains) {
  std::string cell;
  for (const std::string& name : grains) {
    if (!cell.empty()) cell += ' ';
    cell += name;
  }
  return cell;
}

MdaSample mda_sample_of(const samples::NamedSample& sample) {
  const samples::SamplePairs& pairs = sample.pairs;
  return pairs.values_only ? values_only_sample(pairs, sample.label)
                           : make_mda_sample(pairs.value, pairs.error,
                                             pairs.line, sample.label);
}

MdaReport mda(const MdaRequest& request) {
  const std::vector<MdaMethod>& methods = request.options.methods;
  std::vector<MdaSample> samples;
  std::vector<bool> values_only;
  samples.reserve(request.samples.size());
  for (const samples::NamedSample& given : request.samples) {
    samples.push_back(mda_sample_of(given));
    values_only.push_back(given.pairs.values_only);
  }
  std::vector<std::vector<MdaResult>> results =
      compute_all(samples, values_only, request.options);

  MdaReport out;
  std::string without;
  for (MdaMethod method : methods) {
    if (!needs_errors(method)) continue;
    without +=
        (without.empty() ? "" : ", ") + std::string(mda_method_name(method));
  }
  for (std::size_t f = 0; f < samples.size(); ++f) {
    if (values_only[f] && !without.empty()) {
      const std::string& label = request.samples[f].label;
      std::string text = label;
      text += ": values only, no errors: the rows of ";
      text += without;
      text += ", which need errors, are empty";
      out.notes.push_back({label, std::move(text)});
    }
  }
  std::vector<MdaPanel> panels;
  out.rows.reserve(samples.size() * methods.size());
  for (std::size_t f = 0; f < samples.size(); ++f) {
    const std::string& name = request.samples[f].name;
    MdaPanel panel{name, &samples[f], {}};
    for (std::size_t slot = 0; slot < methods.size(); ++slot) {
      MdaMethod method = methods[slot];
      MdaResult& r = results[f][slot];
      MdaRow row;
      row.sample = name;
      row.method = method;
      if (r.found) {
        row.found = true;
        row.age = r.age;
        row.se = r.se;
        row.lo = r.lo;
        row.hi = r.hi;
        row.mswd = r.mswd;
        row.lines = lines_of(samples[f], r.grains);
        row.grains =
            names_of(samples[f], request.samples[f].pairs.label, r.grains);
      }
      out.rows.push_back(std::move(row));
      if (!r.note.empty()) {
        out.notes.push_back({name, "sample " + name + ", " +
                                       mda_method_name(method) + ": " +
                                       r.note});
      }
      panel.results.emplace_back(method, std::move(r));
    }
    panels.push_back(std::move(panel));
  }
  if (request.options.picture) {
    out.svg = render_mda_svg(panels, request.options.picture_text);
    out.height = mda_picture_height(
        panels.size(), !request.options.picture_text.title.empty());
  }
  return out;
}

}  // namespace statistics
