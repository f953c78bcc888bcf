#include "samples/profile_text.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "record_io.h"
#include "runtime/fp_env.h"
#include "textio/real_format.h"

namespace samples {

std::string profile_row_text(const engine::ProfileRow& row) {
  return rio::record_text({rio::real(row.x), rio::real(row.density),
                           rio::real(row.cumulative_percent)});
}

void write_profile_row(int32_t unit, const engine::ProfileRow& row) {
  rio::write_free_form(unit, {rio::real(row.x), rio::real(row.density),
                              rio::real(row.cumulative_percent)});
}

namespace {

// Whether the run writes a real below 1 without its lead zero (-noleadzero),
// as the run-time's own record shows it; asking also reads the run's
// options, once, before any number is made here.
bool run_drops_lead_zero() {
  return rio::record_text({rio::real(0.5f)}) == "   .500000";
}

// The floating-point frame of a statement, for the whole of one text: the
// numbers are made as a statement makes them whatever the caller's rounding.
class StatementFrame {
 public:
  StatementFrame() : caller_(runtime::enter_statement_fp_env()) {}
  ~StatementFrame() { runtime::leave_statement_fp_env(caller_); }
  StatementFrame(const StatementFrame&) = delete;
  StatementFrame& operator=(const StatementFrame&) = delete;

 private:
  runtime::SavedFpEnv caller_;
};

// The last number written in one column: a row that repeats it (a
// cumulative at 100, a density of 0 far from every grain) copies its text.
struct LastNumber {
  uint32_t bits = 0;
  const char* text = nullptr;
  int len = 0;
};

char* put_number(float v, bool no_lead_zero, LastNumber& last, char* out) {
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  if (last.text != nullptr && bits == last.bits) {
    std::memcpy(out, last.text, static_cast<size_t>(last.len));
  } else {
    last.len = textio::_wg_edit(v, no_lead_zero, out);
    last.bits = bits;
  }
  last.text = out;
  return out + last.len;
}

// The longest record: its leading blank, three numbers and its end.
constexpr size_t kRowTextMax = 1 + 3 * textio::kRealTextMax + 1;

}  // namespace

GridText grid_text(const std::vector<float>& x) {
  GridText made;
  made.x = x;
  made.no_lead_zero = run_drops_lead_zero();
  made.text.resize(x.size() * textio::kRealTextMax);
  made.ends.reserve(x.size());
  StatementFrame frame;
  char* out = made.text.data();
  for (float v : x) {
    out += textio::_wg_edit(v, made.no_lead_zero, out);
    made.ends.push_back(static_cast<uint32_t>(out - made.text.data()));
  }
  made.text.resize(static_cast<size_t>(out - made.text.data()));
  return made;
}

std::string profile_text(const std::vector<engine::ProfileRow>& rows,
                         char record_end, const GridText* grid) {
  const bool no_lead_zero = run_drops_lead_zero();
  // A grid's texts made under another setting (a checker's run that changed
  // it) are not this run's.
  if (grid != nullptr && grid->no_lead_zero != no_lead_zero) grid = nullptr;
  std::string text(rows.size() * kRowTextMax, '\0');
  char* const begin = text.data();
  char* out = begin;
  LastNumber last_x, last_density, last_cumulative;
  StatementFrame frame;
  for (size_t i = 0; i < rows.size(); ++i) {
    const engine::ProfileRow& row = rows[i];
    // Step 1: the record's leading blank.
    *out++ = ' ';
    // Step 2: x, from the grid's text where the row is at its point.
    if (grid != nullptr && i < grid->x.size() &&
        std::bit_cast<uint32_t>(grid->x[i]) == std::bit_cast<uint32_t>(row.x)) {
      const uint32_t from = i == 0 ? 0 : grid->ends[i - 1];
      const uint32_t len = grid->ends[i] - from;
      std::memcpy(out, grid->text.data() + from, len);
      out += len;
      last_x.text = nullptr;
    } else {
      out = put_number(row.x, no_lead_zero, last_x, out);
    }
    // Step 3: the density and the cumulative percent, then the record's end.
    // A number's text holds no line-end byte, so none is dropped from it.
    out = put_number(row.density, no_lead_zero, last_density, out);
    out =
        put_number(row.cumulative_percent, no_lead_zero, last_cumulative, out);
    *out++ = record_end;
  }
  text.resize(static_cast<size_t>(out - begin));
  return text;
}

}  // namespace samples
