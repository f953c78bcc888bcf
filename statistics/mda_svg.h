// The picture of mda: each sample's youngest grains ranked by age with
// their 1 and 2 sigma bars, and each method's age as a labelled band.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "statistics/mda.h"

namespace statistics {

// pdplot's default width; each sample's panel adds to the height.
inline constexpr int kMdaWidth = 800;
int mda_picture_height(std::size_t panels);

struct MdaPanel {
  std::string name;
  const MdaSample* sample;
  std::vector<std::pair<MdaMethod, MdaResult>> results;
};

// One self-contained SVG document, one panel a sample in their order, in
// the suite's fonts and palette (a colour a method, the same whichever
// methods are drawn).
std::string render_mda_svg(const std::vector<MdaPanel>& panels);

}  // namespace statistics
