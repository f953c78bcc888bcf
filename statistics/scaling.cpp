#include "statistics/scaling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "statistics/parallel.h"

namespace statistics {

namespace {

// Columns handed to a thread at a time: a map of fewer samples is one
// piece of work on the caller's thread.
constexpr Eigen::Index kColumnsPerItem = 32;

// Calls column(j) for every column j, the columns spread over the cores.
template <typename Column>
void for_each_column(Eigen::Index n, const Column& column) {
  const auto items =
      static_cast<std::size_t>((n + kColumnsPerItem - 1) / kColumnsPerItem);
  parallel_for(items, [&](std::size_t item) {
    const auto first = static_cast<Eigen::Index>(item) * kColumnsPerItem;
    const Eigen::Index last = std::min(n, first + kColumnsPerItem);
    for (Eigen::Index j = first; j < last; ++j) column(j);
  });
}

double pair_sum_of_squares(const Eigen::MatrixXd& m) {
  double sum = 0;
  for (Eigen::Index j = 0; j < m.cols(); ++j)
    for (Eigen::Index i = 0; i < j; ++i) sum += m(i, j) * m(i, j);
  return sum;
}

// Pools of a monotone regression: runs of values fitted by their mean,
// each kept as its sum and width and compared with its neighbour by cross
// products, so that the loop has no division. The last pool is kept apart
// (in registers while a piece is pooled).
struct Pools {
  std::vector<double> sum, width;
  double last_sum = 0, last_width = 0;  // the last pool, when its width > 0

  void clear() {
    sum.clear();
    width.clear();
    last_width = 0;
  }
  // Pool-adjacent-violators: a run added at the end is merged with the
  // runs before it while their mean is above its own.
  void add(double s, double w) {
    if (last_width > 0 && last_sum * w > s * last_width) {
      s += last_sum;
      w += last_width;
      while (!sum.empty() && sum.back() * w > s * width.back()) {
        s += sum.back();
        w += width.back();
        sum.pop_back();
        width.pop_back();
      }
    } else if (last_width > 0) {
      sum.push_back(last_sum);
      width.push_back(last_width);
    }
    last_sum = s;
    last_width = w;
  }
  // Every pool in the lists, the last one too.
  void close() {
    if (last_width > 0) {
      sum.push_back(last_sum);
      width.push_back(last_width);
      last_width = 0;
    }
  }
};

// Pairs handed to a thread at a time. The pieces are fixed, and their sums
// are added up in their order, so that no result depends on the number of
// threads.
constexpr std::size_t kPairsPerItem = std::size_t{1} << 13;

// Non-metric scaling's work, pair by pair in the order of the
// dissimilarities: the pairs are sorted once, and each step runs along
// that order with the points (a few kilobytes) as its only lookups.
class OrderedPairs {
 public:
  explicit OrderedPairs(const Eigen::MatrixXd& delta) : n_(delta.rows()) {
    for (Eigen::Index j = 0; j < n_; ++j) {
      for (Eigen::Index i = 0; i < j; ++i)
        pairs_.push_back(
            {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j)});
    }
    std::stable_sort(pairs_.begin(), pairs_.end(), [&](Pair a, Pair b) {
      return delta(a.i, a.j) < delta(b.i, b.j);
    });
    for (std::size_t start = 0, end; start < pairs_.size(); start = end) {
      double tie = delta(pairs_[start].i, pairs_[start].j);
      end = start + 1;
      while (end < pairs_.size() && delta(pairs_[end].i, pairs_[end].j) == tie)
        ++end;
      if (end - start > 1) ties_.push_back({start, end});
    }
    distance_.resize(pairs_.size());
    items_ = (pairs_.size() + kPairsPerItem - 1) / kPairsPerItem;
    piece_pools_.resize(items_);
    piece_sums_.resize(items_);
  }

  // What one map gives: stress-1 against the monotone fit of its
  // distances, the sum of the fit's squares, and the Guttman sums
  // sum_j (fit_ij / d_ij) (x_i - x_j) of each point.
  struct Evaluation {
    double stress = 0, fit_squares = 0;
    Eigen::MatrixXd guttman;
  };

  // The map's distances, their monotone (isotonic) regression on the order
  // of the dissimilarities by pool-adjacent-violators, tied dissimilarities
  // taken in the order of their distances (Kruskal's primary approach), and
  // what follows from it; with `fit` the fit of each pair too (n x n).
  Evaluation evaluate(const Eigen::MatrixXd& points,
                      Eigen::MatrixXd* fit = nullptr) {
    // Step 1: the distances, and each piece's regression at once where no
    // dissimilarities tie.
    const bool tied = !ties_.empty();
    // Each piece works on its own copies, written back at its end: pieces
    // side by side in memory would otherwise share cache lines.
    for_each_piece([&](std::size_t item, std::size_t first, std::size_t end) {
      Pools pools = std::move(piece_pools_[item]);
      pools.clear();
      for (std::size_t k = first; k < end; ++k) {
        double dx = points(pairs_[k].i, 0) - points(pairs_[k].j, 0);
        double dy = points(pairs_[k].i, 1) - points(pairs_[k].j, 1);
        distance_[k] = std::sqrt(dx * dx + dy * dy);
        if (!tied) pools.add(distance_[k], 1);
      }
      pools.close();
      piece_pools_[item] = std::move(pools);
    });
    if (tied) {
      sort_ties();
      for_each_piece([&](std::size_t item, std::size_t first, std::size_t end) {
        Pools pools = std::move(piece_pools_[item]);
        for (std::size_t k = first; k < end; ++k) pools.add(distance_[k], 1);
        pools.close();
        piece_pools_[item] = std::move(pools);
      });
    }
    // Step 2: the pools of every piece in order, pooled once more where
    // they violate the order: the regression is unique, so this is the one
    // a single pass over the pairs gives.
    pools_.clear();
    for (const Pools& piece : piece_pools_) {
      for (std::size_t b = 0; b < piece.sum.size(); ++b)
        pools_.add(piece.sum[b], piece.width[b]);
    }
    pools_.close();
    pool_start_.resize(pools_.sum.size());
    for (std::size_t b = 0, k = 0; b < pools_.sum.size(); ++b) {
      pool_start_[b] = k;
      k += static_cast<std::size_t>(pools_.width[b]);
    }
    // Step 3: each pair's fit, the sums of stress-1 and the Guttman sums,
    // piece by piece.
    if (fit) fit->setZero(n_, n_);
    for_each_piece([&](std::size_t item, std::size_t first, std::size_t end) {
      Sums sums{0, 0, 0, std::move(piece_sums_[item].guttman)};
      sums.guttman.setZero(n_, 2);
      auto b = static_cast<std::size_t>(
          std::upper_bound(pool_start_.begin(), pool_start_.end(), first) -
          pool_start_.begin() - 1);
      double level = pools_.sum[b] / pools_.width[b];
      for (std::size_t k = first; k < end; ++k) {
        if (b + 1 < pool_start_.size() && pool_start_[b + 1] == k) {
          ++b;
          level = pools_.sum[b] / pools_.width[b];
        }
        const Pair p = pairs_[k];
        const double d = distance_[k], e = d - level;
        sums.misfit += e * e;
        sums.scale += d * d;
        sums.fit_squares += level * level;
        if (fit) (*fit)(p.i, p.j) = (*fit)(p.j, p.i) = level;
        if (!(d > 0)) continue;
        double ratio = level / d;
        double x = ratio * (points(p.i, 0) - points(p.j, 0));
        double y = ratio * (points(p.i, 1) - points(p.j, 1));
        sums.guttman(p.i, 0) += x;
        sums.guttman(p.i, 1) += y;
        sums.guttman(p.j, 0) -= x;
        sums.guttman(p.j, 1) -= y;
      }
      piece_sums_[item] = std::move(sums);
    });
    Evaluation out;
    out.guttman = Eigen::MatrixXd::Zero(n_, 2);
    double misfit = 0, scale = 0;
    for (const Sums& sums : piece_sums_) {
      misfit += sums.misfit;
      scale += sums.scale;
      out.fit_squares += sums.fit_squares;
      out.guttman += sums.guttman;
    }
    out.stress = scale > 0 ? std::sqrt(misfit / scale) : 0;
    return out;
  }

 private:
  struct Pair {
    std::uint32_t i, j;
  };
  struct Sums {
    double misfit = 0, scale = 0, fit_squares = 0;
    Eigen::MatrixXd guttman;
  };

  template <typename Piece>
  void for_each_piece(const Piece& piece) {
    parallel_for(items_, [&](std::size_t item) {
      const std::size_t first = item * kPairsPerItem;
      piece(item, first, std::min(pairs_.size(), first + kPairsPerItem));
    });
  }

  // Each run of tied dissimilarities in the order of its distances, ties
  // kept in their order (a stable sort, whose result is unique). A step
  // moves the points little, so a run is mostly in order from the last
  // step: it is sorted by insertion in place, and only a run that needs
  // many moves goes to stable_sort. Insertion never moves an element past
  // an equal one, so the run stable_sort finishes gives the same order.
  void sort_ties() {
    parallel_for(ties_.size(), [&](std::size_t t) {
      auto [start, end] = ties_[t];
      std::size_t moves = 0;
      const std::size_t most_moves = 8 * (end - start);
      std::size_t k = start + 1;
      for (; k < end && moves <= most_moves; ++k) {
        const double d = distance_[k];
        if (!(d < distance_[k - 1])) continue;
        const Pair p = pairs_[k];
        std::size_t at = k;
        for (; at > start && d < distance_[at - 1]; --at, ++moves) {
          distance_[at] = distance_[at - 1];
          pairs_[at] = pairs_[at - 1];
        }
        distance_[at] = d;
        pairs_[at] = p;
      }
      if (k < end) stable_sort_run(start, end);
    });
  }

  void stable_sort_run(std::size_t start, std::size_t end) {
    std::vector<std::pair<double, Pair>> run;
    run.reserve(end - start);
    for (std::size_t k = start; k < end; ++k)
      run.push_back({distance_[k], pairs_[k]});
    std::stable_sort(run.begin(), run.end(), [](const auto& a, const auto& b) {
      return a.first < b.first;
    });
    for (std::size_t k = start; k < end; ++k) {
      distance_[k] = run[k - start].first;
      pairs_[k] = run[k - start].second;
    }
  }

  Eigen::Index n_;
  std::vector<Pair> pairs_;  // by dissimilarity, then column by column
  std::vector<std::pair<std::size_t, std::size_t>> ties_;
  std::vector<double> distance_;
  std::size_t items_ = 0;
  std::vector<Pools> piece_pools_;
  std::vector<Sums> piece_sums_;
  Pools pools_;
  std::vector<std::size_t> pool_start_;
};

}  // namespace

Eigen::MatrixXd map_distances(const Eigen::MatrixXd& points) {
  const Eigen::Index n = points.rows();
  Eigen::MatrixXd d(n, n);
  for_each_column(n, [&](Eigen::Index j) {
    for (Eigen::Index i = 0; i < n; ++i) {
      double dx = points(i, 0) - points(j, 0), dy = points(i, 1) - points(j, 1);
      d(i, j) = std::sqrt(dx * dx + dy * dy);
    }
  });
  return d;
}

Scaling classical_scaling(const Eigen::MatrixXd& dissimilarity) {
  const Eigen::Index n = dissimilarity.rows();
  // Step 1: B = -1/2 J D^2 J, J the centring matrix: the squares less their
  // row and column means, plus their mean.
  Eigen::MatrixXd b = dissimilarity.cwiseProduct(dissimilarity);
  Eigen::VectorXd means = b.colwise().mean().transpose();
  const double mean = means.mean();
  for (Eigen::Index j = 0; j < n; ++j)
    for (Eigen::Index i = 0; i < n; ++i)
      b(i, j) = -0.5 * (b(i, j) - means(i) - means(j) + mean);
  // Step 2: its eigenvalues come in ascending order; the last two span the
  // map.
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(b);
  Scaling s;
  s.points = Eigen::MatrixXd::Zero(n, 2);
  for (int axis = 0; axis < 2 && axis < n; ++axis) {
    Eigen::Index k = n - 1 - axis;
    double value = solver.eigenvalues()(k);
    if (!(value > 0)) continue;
    Eigen::VectorXd v = solver.eigenvectors().col(k) * std::sqrt(value);
    Eigen::Index largest;
    v.cwiseAbs().maxCoeff(&largest);
    if (v(largest) < 0) v = -v;
    s.points.col(axis) = v;
  }
  // Step 3: stress-1 against the dissimilarities times the factor that
  // fits the distances best, so that a map that is only smaller than the
  // dissimilarities (as a plane map of many dimensions is) is not blamed.
  Eigen::MatrixXd d = map_distances(s.points);
  double cross = 0;
  for (Eigen::Index j = 0; j < n; ++j)
    for (Eigen::Index i = 0; i < j; ++i) cross += d(i, j) * dissimilarity(i, j);
  double squares = pair_sum_of_squares(dissimilarity);
  s.fit = dissimilarity * (squares > 0 ? cross / squares : 0);
  s.fit.diagonal().setZero();
  double misfit = 0, size = 0;
  for (Eigen::Index j = 0; j < n; ++j) {
    for (Eigen::Index i = 0; i < j; ++i) {
      double e = d(i, j) - s.fit(i, j);
      misfit += e * e;
      size += d(i, j) * d(i, j);
    }
  }
  s.stress = size > 0 ? std::sqrt(misfit / size) : 0;
  return s;
}

Scaling nonmetric_scaling(const Eigen::MatrixXd& dissimilarity) {
  Scaling s = classical_scaling(dissimilarity);
  const auto n = static_cast<double>(dissimilarity.rows());
  OrderedPairs pairs(dissimilarity);
  // Each step's target is the fit scaled so that its squares sum as the
  // dissimilarities' do: a fixed size, so that the map cannot shrink
  // towards a point step by step. Stress-1 itself does not depend on it.
  const double size = pair_sum_of_squares(dissimilarity);
  OrderedPairs::Evaluation now = pairs.evaluate(s.points);
  s.stress = now.stress;
  for (int step = 0; step < 1000; ++step) {
    // The Guttman transform: the map that SMACOF's majorisation says
    // lowers the raw stress against the target,
    // x_i' = sum_j (t_ij / d_ij) (x_i - x_j) / n.
    double scale = now.fit_squares > 0 ? std::sqrt(size / now.fit_squares) : 0;
    Eigen::MatrixXd next = now.guttman * (scale / n);
    OrderedPairs::Evaluation then = pairs.evaluate(next);
    if (!(then.stress < s.stress)) break;
    bool settled = s.stress - then.stress < 1e-10;
    s.points = std::move(next);
    s.stress = then.stress;
    now = std::move(then);
    if (settled) break;
  }
  pairs.evaluate(s.points, &s.fit);
  return s;
}

}  // namespace statistics
