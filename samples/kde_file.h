// Kernel density estimates of a sample, as pdstats kde writes them: the
// width of each grain's kernel, the rows the engine sums over a grid (the
// sums of a profile with every error replaced by the grain's width), and the
// record of how a .kde file was made, kept beside it and read back to make
// the very same rows again from the sample. The KDEs live in samples/ whole:
// this part is what every reader of a KDE needs (pdplot and pdstats check a
// KDE's sample by making its rows again), in the samples library; choosing
// the bandwidths (samples/kde_botev.h, through FFTW3 and Boost.Math) and
// the KDEs of a run (samples/kde.h) are in the companions' sample_kdes
// library, so that pdprofile, which links this one, stays free of them.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/profile_engine.h"
#include "profiles/profile_file.h"
#include "samples/sample_file.h"

namespace samples {

enum class KdeMethod { Fixed, Botev, Adaptive };

// The x column of a KDE: `points` points from low to high, both included;
// x = low + i * step while it is not past high (high is included when
// high - low is a whole number of steps); or pdprofile's own walk from low
// towards high (single-precision bounds), the grid of a profile.
struct KdeGrid {
  enum class Kind { Points, Step, Walk };
  Kind kind = Kind::Points;
  double low = 0;
  double high = 0;
  double step = 0;
  std::size_t points = 0;
};

inline constexpr std::size_t kDefaultKdePoints = 16384;
inline constexpr std::size_t kMostKdePoints = 10000000;

struct KdeSettings {
  KdeMethod method = KdeMethod::Botev;
  bool log = false;  // the estimate of ln x, its density turned back to x
  // The kernel width of every grain (Fixed, Botev) or of the pilot
  // (Adaptive), in x units or, with log, in units of ln x.
  float bandwidth = 0;
  KdeGrid grid;
  std::size_t grains = 0;
  // Told in the record; the rows do not depend on them.
  std::string sample;  // the sample's name
  // Where the sample file is, from the KDE's folder ("POR-1", "../POR-1"):
  // how a KDE written into another folder finds its sample again; empty
  // for a sample that is no file to be read again (a pipe).
  std::string sample_file;
  bool same_bandwidth = false;  // one bandwidth for every sample of a run
  float own_bandwidth = NAN;    // then the sample's own, where it has one
  bool root = true;             // Botev's equation had a root
  std::size_t rows = 0;         // of the file
  // The SHA-256 of the KDE file the record was written with (kde_sha256=),
  // empty in a record from before it was kept.
  std::string kde_sha256;
};

// The points of the grid and the step the cumulative column adds with.
// Throws suite::Error for a grid that cannot be made (low not below
// high, no step, too many points).
engine::Grid kde_grid(const KdeGrid& grid);

// Where the kernels are centred: the grains' values or their natural logs
// (which needs values above 0). Throws suite::Error naming `sample` for
// no grains, a value that is NaN or infinite, or, with log, one of 0 or
// below.
std::vector<float> kde_centres(const SamplePairs& pairs, bool log,
                               const std::string& sample);

// Botev, Grotowski and Kroese's mesh: 2^14 points over the centres' range
// widened by a tenth of it on each side; none when they have no spread (one
// grain, or all equal).
inline constexpr std::size_t kBotevPoints = std::size_t{1} << 14;
struct BotevMesh {
  double low = 0;
  double high = 0;
  double at(std::size_t k) const {
    return low + static_cast<double>(k) * ((high - low) / (kBotevPoints - 1));
  }
};
std::optional<BotevMesh> botev_mesh(const std::vector<float>& centres);

// Abramson's square-root law: each grain's width h * sqrt(g / f(c)), f the
// fixed KDE of width h (the pilot) at the grain and g the geometric mean of
// f over the grains. The pilot is summed by the engine on Botev's mesh and
// read at each grain by linear interpolation; without spread every width
// is h. Throws suite::Error where the pilot is 0 at a grain.
struct AbramsonWidths {
  std::vector<float> width;
  double geometric_mean = NAN;  // g
};
AbramsonWidths abramson_widths(const std::vector<float>& centres, float pilot);

// The rows of a KDE, as the engine sums them and pdprofile turns sums into
// rows: density = sum / n (divided by x with log), the cumulative percent
// capped at 100.
struct KdeRows {
  engine::Grid grid;
  std::vector<float> density;
  std::vector<float> cumulative;  // percent
  std::vector<float> width;       // each grain's kernel width
  double geometric_mean = NAN;    // Adaptive: Abramson's g
  std::size_t outside = 0;        // grains outside the grid's range
};
KdeRows kde_rows(const SamplePairs& pairs, const KdeSettings& settings);

// The rows as the file's text: each row the very text pdprofile writes for
// a profile row of the same numbers.
std::string kde_text(const KdeRows& rows);

// The record beside a .kde file (profiles::kde_record_path): "key=value"
// lines, every number written so that it reads back as the same float or
// double, and last the checksum of the KDE file's text (kde_text(rows)
// unless given).
std::string kde_record_text(const KdeSettings& settings, const KdeRows& rows,
                            const std::string* kde_file_text = nullptr);

// The settings the record of a .kde file holds; throws suite::Error when
// it cannot be read or lacks what makes the rows again (the record of a
// KDE without one is refused, not guessed), and when its checksum is not
// the KDE file's: the pair was left by two runs.
KdeSettings read_kde_settings(const std::string& kde_path);
KdeSettings parse_kde_settings(std::string_view text,
                               const std::string& record_path);

// The sample file's place from the folder the KDE is written into, as the
// record keeps it: the path from that folder to the sample, made from both
// paths as given (the folder need not exist yet); empty for a sample that
// is not a regular file.
std::string sample_place(const std::string& sample_path,
                         const std::string& kde_path);

// Where the sample of a profile is: the file beside it
// (profiles::sample_file_beside) or, for a KDE, the file its record names
// (sample_file=, from the KDE's folder); `found` is empty where neither is
// one, and `looked` names the places tried.
struct SampleSearch {
  std::string found;
  std::vector<std::string> looked;
  // " (no file A nor B)" for a message, empty where nothing was tried.
  std::string places_tried() const;
};
SampleSearch find_sample_of(const std::string& profile_path);

// Throws suite::Error when the pairs cannot be the sample the KDE file was
// made of: the rows are made again from them and the record, and each
// density must be the file's to the digits it is written with.
void check_sample_of_kde(const SamplePairs& pairs,
                         const std::string& sample_path,
                         const profiles::Profile& kde);

}  // namespace samples
