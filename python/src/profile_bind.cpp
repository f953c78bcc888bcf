// Profiles: computed by the engine from numpy columns, written through the
// record interface as pdprofile writes them, and profile files read back.
#include <pybind11/stl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/profile_engine.h"
#include "profiles/profile_file.h"
#include "python/src/calls.h"
#include "python/src/core.h"
#include "record_io.h"
#include "samples/profile_text.h"
#include "statistics/parallel.h"
#include "suite/error.h"

namespace pymod {

namespace {

using engine::ProfileRow;

static_assert(sizeof(ProfileRow) == 3 * sizeof(float),
              "a row is three packed floats, read by numpy as they lie");

// The unit pdprofile writes its profiles through.
constexpr int32_t kProfileUnit = 22;

// Pairs go to the engine in the caller's memory where it holds packed
// floats, else through a buffer of this many; the engine keeps its own
// copy either way, and makes the same batches however they arrive.
constexpr std::size_t kFeedPairs = 4096;

// Pairs handed on between two looks for a stop: one batch of the engine.
constexpr std::size_t kPairsBetweenStops = engine::ProfileSums::kBatchPairs;

void feed(engine::ProfileSums& sums, const Column& values,
          const Column& errors) {
  if (values.packed() && errors.packed()) {
    for (std::size_t first = 0; first < values.size();
         first += kPairsBetweenStops) {
      statistics::stop_point();
      std::size_t count = std::min(kPairsBetweenStops, values.size() - first);
      sums.add_pairs(values.floats() + first, errors.floats() + first, count);
    }
    return;
  }
  std::vector<float> v(kFeedPairs), e(kFeedPairs);
  for (std::size_t first = 0; first < values.size(); first += kFeedPairs) {
    if (first % kPairsBetweenStops == 0) statistics::stop_point();
    std::size_t count = std::min(kFeedPairs, values.size() - first);
    values.copy(first, count, v.data());
    errors.copy(first, count, e.data());
    sums.add_pairs(v.data(), e.data(), count);
  }
}

// Why these pairs make no profile, if they do not: a NaN or an error of 0,
// which pdprofile would take and write as NaN rows, or an error below 0,
// which would make densities below 0.
std::optional<std::string> refusal(const Column& values, const Column& errors) {
  if (values.size() == 0) {
    return "no pairs: the densities of an empty sample are NaN";
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    float v = values.at(i), e = errors.at(i);
    if (!std::isnan(v) && e > 0.0f) continue;
    std::string at = "[" + std::to_string(i) + "]";
    if (std::isnan(v)) return "values" + at + " is NaN";
    if (std::isnan(e)) return "errors" + at + " is NaN";
    if (e == 0.0f) return "errors" + at + " is 0";
    return "errors" + at + " is below 0: an error is one standard deviation";
  }
  return std::nullopt;
}

std::vector<ProfileRow> rows_of(const Column& values, const Column& errors,
                                float xmin, float xmax, bool& step_lost) {
  engine::Grid grid = engine::walk_grid(xmin, xmax);
  step_lost = grid.step_lost;
  return engine::compute_profile(
      grid, [&](engine::ProfileSums& sums) { feed(sums, values, errors); });
}

// The rows as an (n, 3) float32 array over the engine's own vector.
py::array_t<float> numpy_rows(std::vector<ProfileRow>&& rows) {
  auto owned = std::make_unique<std::vector<ProfileRow>>(std::move(rows));
  py::capsule owner(owned.get(), [](void* p) {
    delete static_cast<std::vector<ProfileRow>*>(p);
  });
  std::vector<ProfileRow>* kept = owned.release();
  auto n = static_cast<py::ssize_t>(kept->size());
  return py::array_t<float>({n, py::ssize_t{3}},
                            {static_cast<py::ssize_t>(sizeof(ProfileRow)),
                             static_cast<py::ssize_t>(sizeof(float))},
                            reinterpret_cast<const float*>(kept->data()),
                            owner);
}

void check_pairs(const Column& values, const Column& errors) {
  if (values.size() != errors.size()) {
    throw py::value_error(
        "values and errors differ in length: " + std::to_string(values.size()) +
        " and " + std::to_string(errors.size()));
  }
  if (values.size() >
      static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    throw py::value_error("more pairs than pdprofile counts (2**31 - 1)");
  }
}

// (rows, step_lost): rows (x, density, cumulative percent) of the profile.
py::tuple profile(const py::array& values, const py::array& errors, float xmin,
                  float xmax) {
  Column v(values, "values"), e(errors, "errors");
  check_pairs(v, e);
  std::vector<ProfileRow> rows;
  bool step_lost = false;
  std::optional<std::string> refused;
  run_released([&] {
    refused = refusal(v, e);
    if (!refused) rows = rows_of(v, e, xmin, xmax, step_lost);
  });
  if (refused) throw py::value_error(*refused);
  return py::make_tuple(numpy_rows(std::move(rows)), step_lost);
}

// Rows of an (n, 3) float32 array, whatever its strides.
struct RowView {
  const char* data;
  py::ssize_t row_stride, column_stride;
  std::size_t rows;
  float at(std::size_t r, int c) const {
    float f = 0;
    std::memcpy(
        &f, data + static_cast<py::ssize_t>(r) * row_stride + c * column_stride,
        sizeof f);
    return f;
  }
  ProfileRow row(std::size_t r) const { return {at(r, 0), at(r, 1), at(r, 2)}; }
};

RowView row_view(const py::array_t<float>& rows) {
  if (rows.ndim() != 2 || rows.shape(1) != 3) {
    throw py::value_error("rows must be an (n, 3) float32 array");
  }
  return {reinterpret_cast<const char*>(rows.data()), rows.strides(0),
          rows.strides(1), static_cast<std::size_t>(rows.shape(0))};
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The rows written to `path` statement by statement, as pdprofile writes
// them: the same bytes, line ends and file permissions; an earlier file
// is replaced only whole. A file this call made is removed on failure. A
// stop is heeded before the file is opened, never inside the write.
void write_rows(const std::string& path, const RowView& view) {
  UnitsHeld units;
  statistics::stop_point();
  bool existed = exists(path);
  bool opened = false;
  try {
    rio::open_unit(kProfileUnit, path);
    opened = true;
    for (std::size_t r = 0; r < view.rows; ++r) {
      samples::write_profile_row(kProfileUnit, view.row(r));
    }
    opened = false;
    rio::close_unit(kProfileUnit);
  } catch (const rio::ReadFailure& failure) {
    if (opened) {
      try {
        rio::close_unit(kProfileUnit);
      } catch (const rio::ReadFailure&) {
        // The write's own failure is the one to tell.
      }
    }
    if (!existed) ::unlink(path.c_str());
    throw suite::Error("cannot write " + path + ": " + failure.message);
  }
}

void write_profile(const std::string& path, const py::array_t<float>& rows) {
  RowView view = row_view(rows);
  run_released([&] { write_rows(path, view); });
}

// The rows as the profile file holds them, each line ended by LF.
std::string profile_text(const py::array_t<float>& rows) {
  RowView view = row_view(rows);
  std::string text;
  run_released([&] {
    std::vector<ProfileRow> all(view.rows);
    for (std::size_t r = 0; r < view.rows; ++r) all[r] = view.row(r);
    text = samples::profile_text(all, '\n');
  });
  return text;
}

py::tuple read_profile(const std::string& path) {
  profiles::Profile p;
  run_released([&] { p = profiles::read_profile(path); });
  return py::make_tuple(numpy_of(std::move(p.x)),
                        numpy_of(std::move(p.density)),
                        numpy_of(std::move(p.cumulative)));
}

// The engine's own time for a profile, for the benchmark: the pairs copied
// into vectors first, then the grid, the sums and the rows timed alone.
double time_engine(const py::array& values, const py::array& errors, float xmin,
                   float xmax) {
  Column v(values, "values"), e(errors, "errors");
  check_pairs(v, e);
  py::gil_scoped_release free;
  std::vector<float> value = vector_of(v), error = vector_of(e);
  auto start = std::chrono::steady_clock::now();
  engine::Grid grid = engine::walk_grid(xmin, xmax);
  std::vector<ProfileRow> rows =
      engine::compute_profile(grid, value.data(), error.data(), value.size());
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (rows.empty()) return 0;
  return took.count();
}

}  // namespace

void bind_profiles(py::module_& m) {
  m.def("profile", &profile, py::arg("values"), py::arg("errors"),
        py::arg("xmin"), py::arg("xmax"),
        "(rows, step_lost): rows of x, density, cumulative percent.");
  m.def("write_profile", &write_profile, py::arg("path"), py::arg("rows"),
        "The rows written as pdprofile writes its profile file.");
  m.def("profile_text", &profile_text, py::arg("rows"),
        "The rows as the profile file's text, LF line ends.");
  m.def("read_profile", &read_profile, py::arg("path"),
        "(x, density, cumulative) of a profile file, as float64.");
  m.def("sample_name", &profiles::sample_name, py::arg("path"),
        "The sample a profile file is named for.");
  m.def("sample_file_beside", &profiles::sample_file_beside, py::arg("path"),
        "The sample file beside a profile file, or an empty name.");
  m.def("_time_engine", &time_engine, py::arg("values"), py::arg("errors"),
        py::arg("xmin"), py::arg("xmax"),
        "Seconds the engine takes for the profile alone (benchmark).");
}

}  // namespace pymod
