// Fuzz target: the record kept beside a .kde file.
//
// The input is the record's text, byte for byte. Properties:
//  - parse_kde_settings gives settings whose bandwidth is finite and above
//    0, or refuses with a suite::Error that names the record;
//  - the settings written as a record (kde_record_text) read back as the
//    same settings, in every field the record keeps for them, with the
//    checksum of the KDE text it was given;
//  - that record written again is the same text: writing what was read
//    back changes nothing.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "samples/kde_file.h"
#include "samples/sha256.h"
#include "suite/error.h"
#include "tests/fuzz/property_failure.h"

namespace {

using fuzz_support::fail;

const std::string kRecord = "r.kde.record";

template <class Number>
bool same(Number a, Number b) {
  return (std::isnan(a) && std::isnan(b)) ||
         std::bit_cast<std::uint64_t>(static_cast<double>(a)) ==
             std::bit_cast<std::uint64_t>(static_cast<double>(b));
}

// What the record of a run holds of its settings: what it keeps for each
// method (a root for Botev and Adaptive, a sample's own bandwidth beside a
// shared one for them too) and each kind of grid.
void check_same(const samples::KdeSettings& a, const samples::KdeSettings& b,
                std::string_view text) {
  using samples::KdeGrid;
  using samples::KdeMethod;
  bool fixed = a.method == KdeMethod::Fixed;
  if (a.method != b.method || a.log != b.log || a.grains != b.grains ||
      a.sample != b.sample || a.sample_file != b.sample_file ||
      a.same_bandwidth != b.same_bandwidth || !same(a.bandwidth, b.bandwidth))
    fail("settings read back", text);
  if (!fixed && a.root != b.root) fail("root read back", text);
  if (!fixed && a.same_bandwidth && !same(a.own_bandwidth, b.own_bandwidth))
    fail("own bandwidth read back", text);
  if (a.grid.kind != b.grid.kind || !same(a.grid.low, b.grid.low) ||
      !same(a.grid.high, b.grid.high))
    fail("grid read back", text);
  if (a.grid.kind == KdeGrid::Kind::Points && a.grid.points != b.grid.points)
    fail("grid points read back", text);
  if (a.grid.kind == KdeGrid::Kind::Step && !same(a.grid.step, b.grid.step))
    fail("grid step read back", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  samples::KdeSettings settings;
  try {
    settings = samples::parse_kde_settings(text, kRecord);
  } catch (const suite::Error& e) {
    if (std::string_view(e.what()).rfind(kRecord, 0) != 0)
      fail("refusal names no record", e.what());
    return 0;
  }
  if (!(settings.bandwidth > 0) || !std::isfinite(settings.bandwidth))
    fail("bandwidth", text);
  // Rows as a run leaves them: a width for each grain, the pilot's mean.
  samples::KdeRows rows;
  rows.density.assign(size % 5, 0.0f);
  rows.width = {settings.bandwidth, settings.bandwidth * 2};
  rows.geometric_mean = 0.25;
  const std::string kde(text.substr(0, size / 2));
  const std::string record = samples::kde_record_text(settings, rows, &kde);
  samples::KdeSettings back;
  try {
    back = samples::parse_kde_settings(record, kRecord);
  } catch (const suite::Error& e) {
    fail("written record refused", record);
  }
  check_same(settings, back, record);
  if (back.rows != rows.density.size()) fail("rows read back", record);
  if (back.kde_sha256 != samples::sha256_hex(kde))
    fail("checksum read back", record);
  if (samples::kde_record_text(back, rows, &kde) != record)
    fail("record written again", record);
  return 0;
}
