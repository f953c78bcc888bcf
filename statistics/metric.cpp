/*
 * Ties the metrics to their names and says which of them each command takes. One table holds the
 * spelling, and two lists hold what the matrix and the map allow; parsing goes through a list and
 * compares names from the table, so an option and its error message can't disagree. Nothing here
 * computes a metric.
 */
#include "statistics/metric.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "suite/error.h"

namespace statistics {

namespace {

struct MetricName {
  Metric metric;
  const char* name;
};

// Compare's matrix takes every metric, in this order.
constexpr MetricName kMetricNames[] = {{Metric::Similarity, "similarity"},
                                       {Metric::Likeness, "likeness"},
                                       {Metric::R2, "r2"},
                                       {Metric::Ks, "ks"},
                                       {Metric::KsP, "ks_p"},
                                       {Metric::Kuiper, "kuiper"},
                                       {Metric::KuiperP, "kuiper_p"},
                                       {Metric::W1, "w1"},
                                       {Metric::W2, "w2"}};

// A new metric needs an entry here and in kMetricNames: without this one parse_metric refuses it
// for the matrix, without the other it has no name.
constexpr Metric kAllMetrics[] = {
    Metric::Similarity, Metric::Likeness, Metric::R2, Metric::Ks, Metric::KsP,
    Metric::Kuiper,     Metric::KuiperP,  Metric::W1, Metric::W2};

// The map takes only the distances, its default first.
constexpr Metric kMapMetrics[] = {Metric::Likeness, Metric::Similarity,
                                  Metric::R2, Metric::Ks, Metric::W2};

std::string names_of(std::span<const Metric> metrics) {
  std::string names;
  for (Metric m : metrics)
    names += (names.empty() ? "" : ", ") + std::string(metric_name(m));
  return names;
}

}  // namespace

// The text is a literal, so the pointer stays good for the whole run; a metric missing from the
// table gives an empty one.
const char* metric_name(Metric metric) {
  for (const MetricName& entry : kMetricNames) {
    if (entry.metric == metric) return entry.name;
  }
  return "";
}

Metric parse_metric(const std::string& option, const std::string& text,
                    bool for_map) {
  std::span<const Metric> allowed = for_map
                                        ? std::span<const Metric>(kMapMetrics)
                                        : std::span<const Metric>(kAllMetrics);
  // The match is exact, case included. "ks_p" is found for the matrix but refused for the map,
  // whose list lacks it.
  for (Metric m : allowed) {
    if (text == metric_name(m)) return m;
  }
  throw suite::Error(option + " needs one of " + names_of(allowed) +
                     ", not \"" + text + "\"");
}

// Told by exclusion: a metric added to the enum counts as one of the samples unless it is named
// here.
bool is_sample_metric(Metric metric) {
  return metric != Metric::Similarity && metric != Metric::Likeness &&
         metric != Metric::R2;
}

bool is_map_metric(Metric metric) {
  return std::find(std::begin(kMapMetrics), std::end(kMapMetrics), metric) !=
         std::end(kMapMetrics);
}

std::string map_metric_names() { return names_of(kMapMetrics); }

}  // namespace statistics
