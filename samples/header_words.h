// The words of a table's header cells: what a column is called once units
// and punctuation are set aside, and which sigma its errors are said to be.
#pragma once

#include <string>
#include <string_view>

namespace samples {

std::string lower(std::string_view s);

// The header's words alone: lower case, units in brackets dropped, the
// Greek sigma as "s", everything but letters and digits left out.
std::string header_key(std::string_view header);

bool starts(const std::string& s, std::string_view prefix);
bool ends(const std::string& s, std::string_view end);
bool has(const std::string& s, std::string_view part);

// 2 where a header cell says its errors are 2 sigma ("2s", "2σ", "2SE",
// "err (2s)", "±2σ", "2 s.d." ...), 1 where it says 1 sigma,
// kConfidence95 where they are a 95 % confidence interval, else 0.
inline constexpr int kConfidence95 = 95;
int sigmas_said(std::string_view header);

// What a column holds, by its header cell: the sample's name ("Sample_ID"),
// the grain's ("Grain", "Analysis_ID", "Spot"), the value ("BestAge", any
// header with "age"), its error ("err", "2s", "sigma", "+/-", ...), an
// error in percent ("err%", "rel"; "95% conf" is no percentage), or none of
// these.
enum class ColumnKind { Other, Sample, Grain, Value, Error, PercentError };
ColumnKind column_kind(std::string_view header);

}  // namespace samples
