// The bandwidth of Botev, Grotowski and Kroese (2010, Annals of Statistics
// 38, 2916-2957): the diffusion estimator's fixed point, found on the
// discrete cosine transform of the binned data with the authors' reference
// choices.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace samples {

struct BotevBandwidth {
  double bandwidth = 0;  // in the units of the centres
  // Whether t = xi gamma^[7](t) had a root on (0, 0.1]; where it has none,
  // t = 0.28 N^(-2/5), the plug-in of the normal reference.
  bool root = true;
  std::size_t distinct = 0;  // the distinct values, the equation's N
};

// The centres binned in 2^14 bins over their range widened by a tenth on
// each side (botev_mesh), the bins' cosine transform (FFTW), and
// the root of the seven-stage equation (Boost's TOMS 748) on (0, tol],
// tol doubled up to 0.1 as the authors' code does (no root: the plug-in of
// the normal reference, as IsoplotR takes it). The bandwidth is
// sqrt(t) times the mesh's range. None for centres without spread (one
// grain, or all equal), whose equation has no meaning.
std::optional<BotevBandwidth> botev_bandwidth(
    const std::vector<float>& centres);

}  // namespace samples
