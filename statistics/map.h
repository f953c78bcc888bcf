// map: the samples placed in the plane by multidimensional scaling of a
// metric's distances, its picture and its Shepard plot, on profiles and
// samples in memory.
#pragma once

#include <string>
#include <vector>

#include "statistics/map_svg.h"
#include "statistics/metric.h"
#include "statistics/profile_set.h"
#include "suite/note.h"

namespace statistics {

// The profiles (at least two, on one grid), their samples (only the KS
// and W2 distances are made of them) and the scaling, pdstats' defaults
// unless set.
struct MapRequest : ProfileInputs {
  Metric metric = Metric::Likeness;  // likeness, similarity, r2, ks or w2
  bool nonmetric = false;            // SMACOF on the order, else classical
  bool shepard = false;              // draw the Shepard plot too
  MapPictureText map_text{}, shepard_text{};  // titles beside the defaults
};

// One sample's place on the map.
struct MapPoint {
  std::string name;
  double x, y;
};

struct MapResult {
  std::vector<MapPoint> points;  // in the order given
  double stress = 0;             // Kruskal's stress-1 of the whole map
  // The pictures, kMapWidth by kMapHeight pixels: the map, and with
  // `shepard` the Shepard plot (else empty).
  std::string svg;
  std::string shepard_svg;
  suite::Notes notes;
};

// Throws suite::Error naming the caller's labels: fewer than two profiles,
// profiles on different grids or of mixed kinds, a density NaN or
// infinite, a metric that is not a distance or NaN for some pair, a sample
// distance of a profile without its sample or with a sample that did not
// make it.
MapResult map(MapRequest request);

// The same on a set and samples already read and checked (pdstats' files;
// `samples` used only for the KS and W2 distances).
MapResult map(const ProfileSet& set, const ProfileSamples& samples,
              const MapRequest& options);

}  // namespace statistics
