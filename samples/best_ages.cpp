/*
 * Turns a table's header and options into a BestAge once, then applies it to the rows. best_age_of
 * comes first: it refuses options that clash, finds the two age columns through isotope_age and,
 * where a cutoff is to choose between them, their error columns and rules. add_best then reads
 * both ages of a row, picks one, lets concordant_enough veto the grain and hands the chosen cells
 * to the Gatherer. The Gatherer is the shared state: grains, notes and the per-sample counts all
 * go there.
 */
#include "samples/best_ages.h"

#include <cstdio>

#include "samples/header_words.h"
#include "samples/table_cells.h"
#include "samples/table_text.h"
#include "suite/error.h"

namespace samples::table {

namespace {

using suite::Error;

// The U-Pb age columns of the header: the named one, else the only one.
std::optional<std::size_t> isotope_column(const Row& header, int which,
                                          const std::optional<std::string>& n,
                                          const std::string& path,
                                          const char* option) {
  // A column named by the user ends the search, so the ambiguity error below can only arise from
  // headers matched by themselves.
  if (auto named = named_column(header, n, path, option)) return *named;
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < header.cells.size(); ++i) {
    if (isotope_age(header.cells[i]) != which) continue;
    if (found) {
      throw suite::Error(path + ": several columns could be the " +
                         (which == 68 ? "206Pb/238U" : "207Pb/206Pb") +
                         " age (" + names_of(header, {*found, i}) +
                         "): choose one with " + option + " NAME");
    }
    // The scan goes on after a match, since a second one has to be reported rather than the first
    // silently taken.
    found = i;
  }
  return found;
}

std::string d_text(double d) {
  char buf[32];
  // The sign is always printed, so that reverse discordance stands out: 12.34 becomes "+12.3 %".
  // snprintf cuts an extremely long number to the buffer.
  std::snprintf(buf, sizeof buf, "%+.1f %%", d);
  return buf;
}

}  // namespace

int isotope_age(std::string_view header) {
  if (kind_of(header) != Kind::Value) return 0;
  // The key has lost whatever stood in brackets, so isotopes named only there are not seen.
  // "206Pb/238U age" becomes "206pb238uage", which has 206 and 238 but no 207, and gives 68.
  std::string k = header_key(header);
  bool u238 = has(k, "238"), pb206 = has(k, "206"), pb207 = has(k, "207");
  // Ages from the other decay systems also name a lead isotope, as "207Pb/235U age" does, and must
  // not be taken for either column.
  if (has(k, "235") || has(k, "232")) return 0;
  if ((pb206 && u238 && !pb207) || has(k, "68age") || has(k, "age68"))
    return 68;
  if ((pb207 && pb206 && !u238) || has(k, "76age") || has(k, "age76"))
    return 76;
  return 0;
}

TwoAges ages_of(const BestAge& b, const Row& row, char sep) {
  return {number_of(cell_at(row, b.age68), sep),
          number_of(cell_at(row, b.age76), sep)};
}

bool concordant_enough(const BestAge& b, const std::string& sample,
                       const Row& row, const TwoAges& ages, bool best_is_76,
                       std::string_view name, Gatherer& g) {
  // With no bound set there is nothing to test. Otherwise a grain whose best age is the 206Pb/238U
  // one is tested only when b.all asks for every grain.
  if (!(b.max_d || b.max_reverse) || !(best_is_76 || b.all)) return true;
  const std::optional<double>& t68 = ages.t68;
  const std::optional<double>& t76 = ages.t76;
  TableSample& s = g.sample_named(sample);
  // The 207Pb/206Pb age is the divisor below, so zero and negative ages count as missing; written
  // as !(x > 0), the test catches NaN too.
  if (!t68 || !t76 || !(*t76 > 0)) {
    std::string why = std::string("no discordance (no ") +
                      (!t68 ? "206Pb/238U" : "207Pb/206Pb") + " age)";
    // A grain that would use the 207Pb/206Pb age cannot pass a filter that cannot be computed, so
    // it is left out and counted. One using the 206Pb/238U age stays, with a note.
    if (best_is_76) {
      ++s.left_out;
      g.left_out(row.line, sample, why, name);
      return false;
    }
    std::string n = trimmed(name);
    g.note(row.line, "kept in " + sample + ": " + why +
                         ", its best age the 206Pb/238U one" +
                         (n.empty() ? "" : " (grain " + visible(n) + ")"));
    return true;
  }
  // Positive when the 206Pb/238U age is the younger: 900 against 1000 gives about 10, and 1100
  // against 1000 about -10.
  double d = (1 - *t68 / *t76) * 100;
  // Both comparisons are strict, so a grain exactly on a bound is kept. max_reverse is held as a
  // positive size and negated here: with 5, a d of -10 is out and -3 stays.
  bool discordant = b.max_d && d > *b.max_d;
  bool reverse = !discordant && b.max_reverse && d < -*b.max_reverse;
  if (!discordant && !reverse) return true;
  // The grain enters the sample's total and exactly one of the two reasons, so the reasons never
  // count it twice.
  ++s.left_out;
  ++(discordant ? s.best.discordant : s.best.reverse);
  // The bound of a reverse discordance is told as the negative it is.
  std::string bound = number_text(discordant ? *b.max_d : *b.max_reverse);
  if (!discordant) bound.insert(0, 1, '-');
  g.left_out(row.line, sample,
             std::string(discordant ? "discordance" : "reverse discordance") +
                 " d = " + d_text(d) + " beyond " + bound + " %",
             name);
  return false;
}

void add_best(const BestAge& b, const std::string& sample, const Row& row,
              std::string_view name, char sep, Gatherer& g) {
  TwoAges ages = ages_of(b, row, sep);
  std::optional<double> judged = ages.t68 ? ages.t68 : ages.t76;
  // The cutoff itself belongs to the older side: at 1000, a judged age of 1000 takes the
  // 207Pb/206Pb columns and 999 the others. b.cutoff must be set, as it is dereferenced unchecked;
  // a BestAge without one is only for concordant_enough. With neither age readable, the 206Pb/238U
  // cells are handed on.
  bool use76 = judged && *judged >= *b.cutoff;
  if (!concordant_enough(b, sample, row, ages, use76, name, g)) return;
  Grain grain = use76
                    ? Grain{cell_at(row, b.age76), cell_at(row, b.err76), name}
                    : Grain{cell_at(row, b.age68), cell_at(row, b.err68), name};
  // The tally of which age was used moves only when the Gatherer accepts the grain.
  if (g.add(sample, row.line, grain, use76 ? b.rule76 : b.rule68,
            use76 ? "207Pb/206Pb age" : "206Pb/238U age")) {
    TableSample& s = g.sample_named(sample);
    ++(use76 ? s.best.from76 : s.best.from68);
  }
}

bool wants_best_age(const TableOptions& o) {
  return o.best_age_cutoff || o.max_discordance || o.max_reverse_discordance ||
         o.age68_column || o.age76_column || o.age68_error_column ||
         o.age76_error_column || o.discordance_all;
}

std::optional<BestAge> best_age_of(const Row& header, const TableOptions& o,
                                   const std::string& path,
                                   std::vector<std::string>& notes) {
  if (!wants_best_age(o)) return std::nullopt;
  if (o.value_column && o.best_age_cutoff) {
    throw suite::Error(
        "--value-column names the best age; --best-age-cutoff chooses "
        "it: give one of them");
  }
  // Without a cutoff no grain has a 207Pb/206Pb age chosen for it here, so a bound alone would
  // have nothing definite to judge.
  if ((o.max_discordance || o.max_reverse_discordance) && !o.best_age_cutoff &&
      !o.discordance_all) {
    throw suite::Error(
        "--max-discordance and --max-reverse-discordance leave out grains "
        "whose best age is the 207Pb/206Pb one: give --best-age-cutoff AGE "
        "to choose it, or --discordance-all to judge every grain");
  }
  // What remains here is column names or --discordance-all with neither a choice nor a bound to
  // serve. Past this check, a missing cutoff implies a bound together with --discordance-all.
  if (!o.best_age_cutoff && !o.max_discordance && !o.max_reverse_discordance) {
    throw suite::Error(
        "--age68, --age76 and --discordance-all go with --best-age-cutoff "
        "AGE or --max-discordance P");
  }
  BestAge b;
  auto age68 = isotope_column(header, 68, o.age68_column, path, "--age68");
  auto age76 = isotope_column(header, 76, o.age76_column, path, "--age76");
  if (!age68 || !age76) {
    throw suite::Error(path + ": no column of the header row is the " +
                       (!age68 ? "206Pb/238U" : "207Pb/206Pb") +
                       " age: name it with " +
                       (!age68 ? "--age68" : "--age76") + " NAME");
  }
  b.age68 = *age68;
  b.age76 = *age76;
  b.cutoff = o.best_age_cutoff;
  b.max_d = o.max_discordance;
  b.max_reverse = o.max_reverse_discordance;
  // One bound serves both directions: 10 alone keeps d from -10 to 10. The converse does not hold;
  // a reverse bound alone leaves positive discordance unlimited.
  if (b.max_d && !b.max_reverse) {
    b.max_reverse = b.max_d;
    notes.push_back(path + ": reverse discordance bounded at -" +
                    number_text(*b.max_d) +
                    " % too (give --max-reverse-discordance P to set it "
                    "apart)");
  }
  b.all = o.discordance_all;
  // Errors matter only when this choice supplies the grain's cells. Otherwise err68 and err76 keep
  // their default 0, which then does not mean that the first column holds errors.
  if (b.cutoff && !o.values_only) {
    b.err68 = error_column(header, b.age68, o.age68_error_column, false, path,
                           "--age68-error");
    b.err76 = error_column(header, b.age76, o.age76_error_column, false, path,
                           "--age76-error");
    b.rule68 = decide_errors(header.cells[b.err68], o, path, notes);
    b.rule76 = decide_errors(header.cells[b.err76], o, path, notes);
  }
  return b;
}
}  // namespace samples::table
