#include "samples/profile_text.h"

#include "record_io.h"

namespace samples {

std::string profile_row_text(const engine::ProfileRow& row) {
  return rio::record_text({rio::real(row.x), rio::real(row.density),
                           rio::real(row.cumulative_percent)});
}

void write_profile_row(int32_t unit, const engine::ProfileRow& row) {
  rio::write_free_form(unit, {rio::real(row.x), rio::real(row.density),
                              rio::real(row.cumulative_percent)});
}

std::string profile_text(const std::vector<engine::ProfileRow>& rows,
                         char record_end) {
  std::string text;
  // Rows are about 40 bytes.
  text.reserve(rows.size() * 42);
  for (const engine::ProfileRow& row : rows) {
    text += profile_row_text(row);
    text += record_end;
  }
  return text;
}

}  // namespace samples
