// The two-sample tests of raw samples, and the sizes of pdstats' pictures.
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "python/src/calls.h"
#include "python/src/core.h"
#include "statistics/map_svg.h"
#include "statistics/mda_svg.h"
#include "statistics/two_sample.h"
#include "suite/error.h"

namespace pymod {

namespace {

// Both tests of two raw samples, as compare computes them for a pair:
// (n_a, n_b, ks D, ks p, exact, Kuiper V, Kuiper p, exact).
py::tuple two_sample(const py::array& a, const py::array& b) {
  Column ca(a, "a"), cb(b, "b");
  statistics::TwoSampleResult r{};
  run_released([&] {
    r = statistics::two_sample_tests(statistics::sorted_values(vector_of(ca)),
                                     statistics::sorted_values(vector_of(cb)));
  });
  return py::make_tuple(r.n_a, r.n_b, r.ks.statistic, r.ks.p, r.ks.exact,
                        r.kuiper.statistic, r.kuiper.p, r.kuiper.exact);
}

}  // namespace

void bind_stats(py::module_& m) {
  m.def("two_sample", &two_sample, py::arg("a"), py::arg("b"),
        "The KS and Kuiper tests of two samples' values.");
  m.attr("map_size") =
      py::make_tuple(statistics::kMapWidth, statistics::kMapHeight);
  m.attr("mda_width") = statistics::kMdaWidth;
}

}  // namespace pymod
