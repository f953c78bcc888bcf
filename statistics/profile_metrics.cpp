#include "statistics/profile_metrics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "statistics/parallel.h"

namespace statistics {

namespace {

using RowMatrix =
    Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

RowMatrix density_matrix(const ProfileSet& set) {
  RowMatrix d(static_cast<Eigen::Index>(set.size()),
              static_cast<Eigen::Index>(set.rows()));
  for (std::size_t i = 0; i < set.size(); ++i) {
    d.row(static_cast<Eigen::Index>(i)) = Eigen::Map<const Eigen::RowVectorXd>(
        set.profiles[i].density.data(), static_cast<Eigen::Index>(set.rows()));
  }
  return d;
}

// Each row's density times its width: the masses f.
RowMatrix mass_matrix(const ProfileSet& set) {
  Eigen::Map<const Eigen::RowVectorXd> width(
      set.row_width.data(), static_cast<Eigen::Index>(set.row_width.size()));
  RowMatrix f(static_cast<Eigen::Index>(set.size()),
              static_cast<Eigen::Index>(set.rows()));
  for (std::size_t i = 0; i < set.size(); ++i) {
    f.row(static_cast<Eigen::Index>(i)) =
        Eigen::Map<const Eigen::RowVectorXd>(
            set.profiles[i].density.data(),
            static_cast<Eigen::Index>(set.rows()))
            .array() *
        width.array();
  }
  return f;
}

// The pairs of tiles of kTile profiles, I <= J: the pieces of work that
// the pair metrics are spread over the cores in. They are fixed, and every
// sum is made within one piece, so no result depends on the number of
// threads.
constexpr Eigen::Index kTile = 32;

struct TilePair {
  Eigen::Index first_a, size_a, first_b, size_b;
};

std::vector<TilePair> tile_pairs(Eigen::Index n) {
  std::vector<TilePair> pairs;
  for (Eigen::Index a = 0; a < n; a += kTile)
    for (Eigen::Index b = a; b < n; b += kTile)
      pairs.push_back({a, std::min(kTile, n - a), b, std::min(kTile, n - b)});
  return pairs;
}

// sum |a - b| over one slice for `Ways` rows b at once, each sum made as
// Eigen makes (a - b).cwiseAbs().sum() of a slice (its vectorised sum of an
// expression, which starts at the slice's first element whatever its
// address): two packets of partial sums over the whole pairs of packets,
// added together, then the one packet left, the packet's lanes, the element
// left. Every sum keeps those bits while the chains of additions of the
// `Ways` rows run side by side, not one after the other.
template <int Ways>
void slice_sums(const double* a, const std::array<const double*, Ways>& b,
                Eigen::Index len, std::array<double, Ways>& sums) {
  namespace ei = Eigen::internal;
  using Packet = ei::packet_traits<double>::type;
  constexpr Eigen::Index kSize = ei::packet_traits<double>::size;
  static_assert(kSize > 1, "the packets are of several doubles");
  const Eigen::Index whole2 = len / (2 * kSize) * (2 * kSize);
  const Eigen::Index whole = len / kSize * kSize;
  auto packet = [&](int w, Eigen::Index at) {
    return ei::pabs(
        ei::psub(ei::ploadu<Packet>(a + at), ei::ploadu<Packet>(b[w] + at)));
  };
  auto coeff = [&](int w, Eigen::Index at) {
    return std::abs(a[at] - b[w][at]);
  };
  if (whole == 0) {
    for (int w = 0; w < Ways; ++w) {
      double sum = coeff(w, 0);
      for (Eigen::Index at = 1; at < len; ++at) sum += coeff(w, at);
      sums[w] = sum;
    }
    return;
  }
  Packet p0[Ways], p1[Ways];  // NOLINT: packets carry attributes
  for (int w = 0; w < Ways; ++w) p0[w] = packet(w, 0);
  if (whole > kSize) {
    for (int w = 0; w < Ways; ++w) p1[w] = packet(w, kSize);
    for (Eigen::Index at = 2 * kSize; at < whole2; at += 2 * kSize) {
      for (int w = 0; w < Ways; ++w) {
        p0[w] = ei::padd(p0[w], packet(w, at));
        p1[w] = ei::padd(p1[w], packet(w, at + kSize));
      }
    }
    for (int w = 0; w < Ways; ++w) {
      p0[w] = ei::padd(p0[w], p1[w]);
      if (whole > whole2) p0[w] = ei::padd(p0[w], packet(w, whole2));
    }
  }
  for (int w = 0; w < Ways; ++w) {
    double sum = ei::predux(p0[w]);
    for (Eigen::Index at = whole; at < len; ++at) sum += coeff(w, at);
    sums[w] = sum;
  }
}

// Sums of |f - g| over all pairs, the rows taken in slices that keep both
// tiles' slices in cache while all their pairs use them.
Eigen::MatrixXd absolute_differences(const RowMatrix& d) {
  constexpr Eigen::Index kSlice = 512;
  constexpr int kWays = 4;
  const Eigen::Index n = d.rows(), rows = d.cols();
  Eigen::MatrixXd sums = Eigen::MatrixXd::Zero(n, n);
  const std::vector<TilePair> tiles = tile_pairs(n);
  parallel_for(tiles.size(), [&](std::size_t t) {
    const TilePair& tile = tiles[t];
    for (Eigen::Index start = 0; start < rows; start += kSlice) {
      Eigen::Index len = std::min(kSlice, rows - start);
      for (Eigen::Index i = tile.first_a; i < tile.first_a + tile.size_a; ++i) {
        const double* a = d.row(i).data() + start;
        const Eigen::Index end = tile.first_b + tile.size_b;
        Eigen::Index j = std::max(i + 1, tile.first_b);
        for (; j + kWays <= end; j += kWays) {
          std::array<const double*, kWays> b;
          std::array<double, kWays> s;
          for (int w = 0; w < kWays; ++w) b[w] = d.row(j + w).data() + start;
          slice_sums<kWays>(a, b, len, s);
          for (int w = 0; w < kWays; ++w) sums(i, j + w) += s[w];
        }
        for (; j < end; ++j) {
          std::array<double, 1> s;
          slice_sums<1>(a, {d.row(j).data() + start}, len, s);
          sums(i, j) += s[0];
        }
      }
    }
  });
  return sums.selfadjointView<Eigen::Upper>();
}

// a a^T, one product a pair of tiles.
Eigen::MatrixXd gram(const RowMatrix& a) {
  const Eigen::Index n = a.rows();
  Eigen::MatrixXd g(n, n);
  const std::vector<TilePair> tiles = tile_pairs(n);
  parallel_for(tiles.size(), [&](std::size_t t) {
    const TilePair& tile = tiles[t];
    g.block(tile.first_a, tile.first_b, tile.size_a, tile.size_b).noalias() =
        a.middleRows(tile.first_a, tile.size_a) *
        a.middleRows(tile.first_b, tile.size_b).transpose();
  });
  return g.selfadjointView<Eigen::Upper>();
}

}  // namespace

ProfileMetrics profile_metrics(const ProfileSet& set, WantedMetrics wanted) {
  // One copy of the densities at a time beside the set's (128 MB for 1,000
  // profiles of 16,384 rows).
  const auto n = static_cast<Eigen::Index>(set.size());
  ProfileMetrics m;
  if (wanted.likeness || wanted.similarity) {
    RowMatrix f = mass_matrix(set);
    if (wanted.likeness)
      m.likeness = Eigen::MatrixXd::Ones(n, n) - 0.5 * absolute_differences(f);
    // Similarity: the square roots once per profile, then one product.
    if (wanted.similarity) {
      f = f.cwiseSqrt();
      m.similarity = gram(f);
    }
  }
  if (!wanted.r2) return m;

  // r: each profile's densities centred and scaled to unit length, then
  // one product.
  RowMatrix centred = density_matrix(set);
  const Eigen::VectorXd means = centred.rowwise().mean();
  centred.colwise() -= means;
  Eigen::VectorXd norms = centred.rowwise().norm();
  for (Eigen::Index i = 0; i < n; ++i) {
    double norm = norms(i);
    centred.row(i) *=
        norm > 0 ? 1.0 / norm : std::numeric_limits<double>::quiet_NaN();
  }
  Eigen::MatrixXd r = gram(centred);
  // Rounding may carry |r| a hair past 1.
  m.r2 = r.cwiseProduct(r).cwiseMin(1.0);
  // cwiseMin may turn NaN into 1: a constant column gives NaN again.
  for (Eigen::Index i = 0; i < n; ++i) {
    if (!(norms(i) > 0)) {
      m.r2.row(i).setConstant(std::numeric_limits<double>::quiet_NaN());
      m.r2.col(i).setConstant(std::numeric_limits<double>::quiet_NaN());
    }
  }
  return m;
}

}  // namespace statistics
