// The best age of each grain out of a lab's two U-Pb ages, the 206Pb/238U
// age below a cutoff and the 207Pb/206Pb age above, its columns found from
// their headers; and the discordance filters, which leave grains out and
// count them. Internal to the sample_tables library.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "samples/table_columns.h"
#include "samples/table_gatherer.h"
#include "samples/table_import.h"
#include "samples/table_rows.h"

namespace samples::table {

// Which U-Pb age a value column is: 68 for 206Pb/238U ("206Pb/238U age",
// "Age 206/238", "FinalAge206_238"), 76 for 207Pb/206Pb, else 0.
int isotope_age(std::string_view header);

// The U-Pb columns of a table and the rules of the choice and the filters.
struct BestAge {
  std::size_t age68 = 0, err68 = 0, age76 = 0, err76 = 0;
  ErrorRule rule68, rule76;
  std::optional<double> cutoff;  // none: the value column is the best age
  std::optional<double> max_d, max_reverse;
  bool all = false;
};

// A grain's two U-Pb ages, none where a cell is not a number.
struct TwoAges {
  std::optional<double> t68, t76;
};
TwoAges ages_of(const BestAge& b, const Row& row, char sep);

// Step 5: the discordance of a grain where the filters apply to it; false,
// told, where they leave it out.
bool concordant_enough(const BestAge& b, const std::string& sample,
                       const Row& row, const TwoAges& ages, bool best_is_76,
                       std::string_view name, Gatherer& g);

// One grain by its best age: the 206Pb/238U age below the cutoff (judged
// by that age, or by the 207Pb/206Pb one where it is missing), else the
// 207Pb/206Pb age, each with its error.
void add_best(const BestAge& b, const std::string& sample, const Row& row,
              std::string_view name, char sep, Gatherer& g);

// Whether the options ask for a best age or a discordance filter.
bool wants_best_age(const TableOptions& o);

// The U-Pb columns and rules of a header, or none where the user asks for
// no best age. Throws suite::Error for options that do not go together
// and for columns not found or not to be told apart.
std::optional<BestAge> best_age_of(const Row& header, const TableOptions& o,
                                   const std::string& path,
                                   std::vector<std::string>& notes);

}  // namespace samples::table
