#include "statistics/metric.h"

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
                                       {Metric::KuiperP, "kuiper_p"}};

constexpr Metric kAllMetrics[] = {
    Metric::Similarity, Metric::Likeness, Metric::R2,     Metric::Ks,
    Metric::KsP,        Metric::Kuiper,   Metric::KuiperP};

// The map takes only the distances, its default first.
constexpr Metric kMapMetrics[] = {Metric::Likeness, Metric::Similarity,
                                  Metric::R2, Metric::Ks};

}  // namespace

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
  std::string names;
  for (Metric m : allowed) {
    if (text == metric_name(m)) return m;
    names += (names.empty() ? "" : ", ") + std::string(metric_name(m));
  }
  throw suite::Error(option + " needs one of " + names + ", not \"" + text +
                     "\"");
}

}  // namespace statistics
