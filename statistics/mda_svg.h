// The picture of mda: each sample's youngest grains ranked by age with
// their 1 and 2 sigma bars, and each method's age as a labelled band.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "statistics/mda.h"

namespace statistics {

// pdplot's default width; each sample's panel adds to the height, and a
// title a line above them.
inline constexpr int kMdaWidth = 800;
int mda_picture_height(std::size_t panels, bool titled = false);

struct MdaPanel {
  std::string name;
  const MdaSample* sample;
  std::vector<std::pair<MdaMethod, MdaResult>> results;
};

// The picture's words: the age axis's title and a title above the panels
// (none where empty).
struct MdaPictureText {
  std::string ylabel = "Age (Ma)";
  std::string title;
};

// A method's label: its name, its age and its 95 % interval, to the
// decimal the interval warrants (one significant digit of its width, none
// below a whole unit); an age without an interval, or with one of no
// width, to `fallback_decimals`.
std::string mda_age_label(MdaMethod method, const MdaResult& result,
                          int fallback_decimals);

// One self-contained SVG document, one panel a sample in their order, in
// the suite's fonts and palette (a colour a method, the same whichever
// methods are drawn).
std::string render_mda_svg(const std::vector<MdaPanel>& panels,
                           const MdaPictureText& text = {});

}  // namespace statistics
