// The profiles pdplot draws, read and made ready as series: named, with
// their samples and peaks where asked for.
#pragma once

#include <string>
#include <vector>

#include "plotting/command_line.h"
#include "plotting/svg_plot.h"

namespace plotting {

// The series the command line asks for: each profile read, named, with
// its sample's values when they are to be shown and its peaks when marked.
// The sample files read are added to `inputs`. Throws suite::Error.
std::vector<Series> load_series(const CommandLine& cl,
                                std::vector<std::string>& inputs);

}  // namespace plotting
