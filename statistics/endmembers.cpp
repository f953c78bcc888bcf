#include "statistics/endmembers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "profiles/peaks.h"
#include "profiles/x_column.h"
#include "statistics/parallel.h"
#include "statistics/profile_set.h"
#include "statistics/random_draws.h"
#include "suite/error.h"

namespace statistics {

namespace {

using Eigen::Index;
using Eigen::MatrixXd;
using Eigen::VectorXd;

// min 1/2 x'Qx - b'x subject to x >= 0, by Lawson and Hanson's active set
// on the Gram matrix: the exact non-negative least squares of the few
// unknowns of one row or column. It starts from `start` (>= 0), the last
// sweep's answer, whose free unknowns are mostly this one's too.
VectorXd nnls(const MatrixXd& q, const VectorXd& b, const VectorXd& start) {
  const Index n = b.size();
  VectorXd x = start.cwiseMax(0.0);
  std::vector<char> passive(static_cast<std::size_t>(n), 0);
  const double tol = 1e-14 * std::max(1.0, b.cwiseAbs().maxCoeff());
  bool warm = false;
  for (Index j = 0; j < n; ++j) {
    if (x(j) > 0) {
      passive[static_cast<std::size_t>(j)] = 1;
      warm = true;
    }
  }
  for (int outer = 0; outer < 3 * n + 3; ++outer) {
    // Step 1: the most promising unknown still held at 0 (a warm start
    // first solves for its own free unknowns).
    if (!warm) {
      const VectorXd w = b - q * x;
      Index best = -1;
      for (Index j = 0; j < n; ++j) {
        if (!passive[static_cast<std::size_t>(j)] && w(j) > tol &&
            (best < 0 || w(j) > w(best)))
          best = j;
      }
      if (best < 0) break;
      passive[static_cast<std::size_t>(best)] = 1;
    }
    warm = false;
    // Step 2: the least squares on the free unknowns, stepping back to the
    // boundary while any would turn negative.
    for (int inner = 0; inner < 3 * n + 3; ++inner) {
      std::vector<Index> p;
      for (Index j = 0; j < n; ++j)
        if (passive[static_cast<std::size_t>(j)]) p.push_back(j);
      const auto m = static_cast<Index>(p.size());
      MatrixXd qp(m, m);
      VectorXd bp(m);
      for (Index i = 0; i < m; ++i) {
        bp(i) = b(p[static_cast<std::size_t>(i)]);
        for (Index j = 0; j < m; ++j)
          qp(i, j) =
              q(p[static_cast<std::size_t>(i)], p[static_cast<std::size_t>(j)]);
      }
      const VectorXd zp = qp.ldlt().solve(bp);
      VectorXd z = VectorXd::Zero(n);
      for (Index i = 0; i < m; ++i) z(p[static_cast<std::size_t>(i)]) = zp(i);
      double alpha = 1;
      for (Index i = 0; i < m; ++i) {
        Index j = p[static_cast<std::size_t>(i)];
        if (z(j) <= 0) alpha = std::min(alpha, x(j) / (x(j) - z(j)));
      }
      if (alpha >= 1) {
        x = z;
        break;
      }
      x += alpha * (z - x);
      for (Index j = 0; j < n; ++j) {
        if (passive[static_cast<std::size_t>(j)] && x(j) <= tol) {
          passive[static_cast<std::size_t>(j)] = 0;
          x(j) = 0;
        }
      }
    }
  }
  return x.cwiseMax(0.0);
}

// Boutsidis and Gallopoulos' NNDSVD: each singular pair's larger
// non-negative part, scaled, so that the start is the same every run.
void nndsvd(const MatrixXd& x, Index k, MatrixXd& a, MatrixXd& y) {
  Eigen::BDCSVD<MatrixXd> svd(x, Eigen::ComputeThinU | Eigen::ComputeThinV);
  a = MatrixXd::Zero(x.rows(), k);
  y = MatrixXd::Zero(k, x.cols());
  const VectorXd& s = svd.singularValues();
  for (Index j = 0; j < k && j < s.size(); ++j) {
    VectorXd u = svd.matrixU().col(j), v = svd.matrixV().col(j);
    if (j == 0) {
      // The first pair is of one sign (Perron and Frobenius).
      a.col(0) = std::sqrt(s(0)) * u.cwiseAbs();
      y.row(0) = std::sqrt(s(0)) * v.cwiseAbs().transpose();
      continue;
    }
    VectorXd up = u.cwiseMax(0.0), un = (-u).cwiseMax(0.0);
    VectorXd vp = v.cwiseMax(0.0), vn = (-v).cwiseMax(0.0);
    double mp = up.norm() * vp.norm(), mn = un.norm() * vn.norm();
    bool positive = mp >= mn;
    double m = positive ? mp : mn;
    if (!(m > 0)) continue;
    const VectorXd& uu = positive ? up : un;
    const VectorXd& vv = positive ? vp : vn;
    a.col(j) = std::sqrt(s(j) * m) * uu / uu.norm();
    y.row(j) = std::sqrt(s(j) * m) * vv.transpose() / vv.norm();
  }
}

// The most sweeps of a factorisation; the ranks' table says when one took
// them all.
constexpr std::size_t kMostSweeps = 1000;

// Alternating exact non-negative least squares from (a, y).
Factorisation alternate(const MatrixXd& x, MatrixXd a, MatrixXd y) {
  Factorisation f;
  const double scale = std::max(x.norm(), 1e-300);
  double last = std::numeric_limits<double>::infinity();
  for (f.iterations = 1; f.iterations <= kMostSweeps; ++f.iterations) {
    // Step 1: each sink's amounts, then each row of the end members.
    const MatrixXd qa = a.transpose() * a;
    const MatrixXd by = a.transpose() * x;
    parallel_for(static_cast<std::size_t>(x.cols()), [&](std::size_t s) {
      const auto c = static_cast<Index>(s);
      y.col(c) = nnls(qa, by.col(c), y.col(c));
    });
    const MatrixXd qy = y * y.transpose();
    const MatrixXd ba = y * x.transpose();
    parallel_for(static_cast<std::size_t>(x.rows()), [&](std::size_t i) {
      const auto row = static_cast<Index>(i);
      a.row(row) = nnls(qy, ba.col(row), a.row(row).transpose()).transpose();
    });
    f.residual = (x - a * y).norm();
    // Done at an exact factorisation, or where a sweep lowers the residual
    // by less than 1e-7 of itself (an exact one is approached by a steady
    // ratio, so this never stops it early).
    if (f.residual <= 1e-14 * scale || last - f.residual <= 1e-7 * f.residual)
      break;
    last = f.residual;
  }
  f.iterations = std::min(f.iterations, kMostSweeps);
  // Step 2: each end member of mass 1, its scale moved into the amounts.
  for (Index j = 0; j < a.cols(); ++j) {
    double mass = a.col(j).sum();
    if (mass > 0) {
      a.col(j) /= mass;
      y.row(j) *= mass;
    }
  }
  f.a = std::move(a);
  f.y = std::move(y);
  return f;
}

double kuiper_of_masses(const VectorXd& f, const VectorXd& g) {
  double sf = f.sum(), sg = g.sum(), cf = 0, cg = 0, up = 0, down = 0;
  for (Index i = 0; i < f.size(); ++i) {
    cf += f(i);
    cg += g(i);
    double d = (sf > 0 ? cf / sf : 0) - (sg > 0 ? cg / sg : 0);
    up = std::max(up, d);
    down = std::max(down, -d);
  }
  return up + down;
}

double r2_of(const VectorXd& a, const VectorXd& b) {
  VectorXd x = a.array() - a.mean(), y = b.array() - b.mean();
  double r = x.dot(y) / (x.norm() * y.norm());
  return std::isfinite(r) ? std::min(1.0, r * r)
                          : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

Factorisation factorise(const MatrixXd& x, std::size_t rank, std::size_t starts,
                        uint64_t seed) {
  const auto k = static_cast<Index>(rank);
  MatrixXd a, y;
  nndsvd(x, k, a, y);
  Factorisation best = alternate(x, a, y);
  // More starts: random non-negative factors, each seeded apart.
  for (std::size_t s = 1; s < starts; ++s) {
    std::seed_seq seeds{static_cast<uint32_t>(seed),
                        static_cast<uint32_t>(seed >> 32),
                        static_cast<uint32_t>(s), static_cast<uint32_t>(rank)};
    NormalDraws draws(seeds);
    MatrixXd ra(x.rows(), k), ry(k, x.cols());
    for (Index i = 0; i < ra.size(); ++i) ra(i) = draws.uniform();
    for (Index i = 0; i < ry.size(); ++i) ry(i) = draws.uniform();
    Factorisation f = alternate(x, ra, ry);
    if (f.residual < best.residual) best = std::move(f);
  }
  return best;
}

EndmemberResult endmembers(const EndmemberRequest& r) {
  const EndmemberOptions& o = r.options;
  if (r.sinks.empty()) throw suite::Error("endmembers needs a sink profile");
  if (o.first_rank == 0 || o.last_rank < o.first_rank) {
    throw suite::Error(
        "endmembers needs ranks of 1 or more, the first not "
        "above the last");
  }
  if (o.last_rank > r.sinks.size()) {
    throw suite::Error("a rank of " + std::to_string(o.last_rank) +
                       " needs at least as many sinks, not " +
                       std::to_string(r.sinks.size()));
  }
  const samples::NamedProfile& first = r.sinks.front();
  for (const samples::NamedProfile& p : r.sinks) {
    if (std::size_t row =
            profiles::first_differing_x_row(first.row_texts, p.row_texts)) {
      throw suite::Error(first.label + " and " + p.label +
                         " lie on different grids (row " + std::to_string(row) +
                         "); profile every sink over the same range");
    }
  }
  // Step 1: the masses, a column a sink, as compare forms them.
  const std::vector<double> width =
      row_widths_of(first.row_texts, first.profile);
  const auto rows = static_cast<Index>(width.size());
  const auto sinks = static_cast<Index>(r.sinks.size());
  MatrixXd x(rows, sinks);
  for (Index s = 0; s < sinks; ++s) {
    std::vector<double> mass = profiles::row_masses(
        r.sinks[static_cast<std::size_t>(s)].profile, width);
    for (Index i = 0; i < rows; ++i) {
      double m = mass[static_cast<std::size_t>(i)];
      if (!std::isfinite(m) || m < 0) {
        throw suite::Error(r.sinks[static_cast<std::size_t>(s)].label + ":" +
                           std::to_string(i + 1) +
                           ": a density that is negative, NaN or infinite");
      }
      x(i, s) = m;
    }
  }

  // Step 2: each rank's factorisation and its fit to each sink.
  EndmemberResult out;
  Factorisation last;
  for (std::size_t k = o.first_rank; k <= o.last_rank; ++k) {
    Factorisation f =
        factorise(x, k, std::max<std::size_t>(o.starts, 1), o.seed);
    EndmemberRank row;
    row.rank = k;
    row.residual = f.residual;
    row.iterations = f.iterations;
    const MatrixXd model = f.a * f.y;
    double r2_sum = 0, v_sum = 0;
    row.r2_min = std::numeric_limits<double>::infinity();
    for (Index s = 0; s < sinks; ++s) {
      VectorXd density(rows), modelled(rows);
      for (Index i = 0; i < rows; ++i) {
        double w = width[static_cast<std::size_t>(i)];
        density(i) = w > 0 ? x(i, s) / w : 0;
        modelled(i) = w > 0 ? model(i, s) / w : 0;
      }
      double r2 = r2_of(density, modelled);
      double v = kuiper_of_masses(x.col(s), model.col(s));
      r2_sum += r2;
      v_sum += v;
      row.r2_min = std::min(row.r2_min, r2);
      row.v_max = std::max(row.v_max, v);
    }
    row.r2_mean = r2_sum / static_cast<double>(sinks);
    row.v_mean = v_sum / static_cast<double>(sinks);
    out.ranks.push_back(row);
    last = std::move(f);
  }
  // Step 3: the breakpoint, where the residual's drop falls the most
  // (the drop of the first rank from the residual of none, |X|).
  if (out.ranks.size() > 1) {
    std::vector<double> drop;
    double before = o.first_rank == 1 ? x.norm() : out.ranks.front().residual;
    for (const EndmemberRank& k : out.ranks) {
      drop.push_back(before - k.residual);
      before = k.residual;
    }
    std::size_t at = 0;
    double most = -1;
    const double tiny = 1e-12 * std::max(x.norm(), 1e-300);
    for (std::size_t i = (o.first_rank == 1 ? 0 : 1); i + 1 < drop.size();
         ++i) {
      double ratio = drop[i] / std::max(drop[i + 1], tiny);
      if (ratio > most) {
        most = ratio;
        at = i;
      }
    }
    out.ranks[at].breakpoint = true;
  }
  out.members = last.a;
  out.amounts = last.y;
  for (Index s = 0; s < sinks; ++s) {
    const double total = last.y.col(s).sum();
    for (Index j = 0; j < last.y.rows(); ++j) {
      out.weights.push_back({r.sinks[static_cast<std::size_t>(s)].name,
                             static_cast<std::size_t>(j + 1),
                             total > 0 ? last.y(j, s) / total : 0});
    }
  }

  // Step 4: the conditions under which end members are trusted.
  if (r.sinks.size() < 3 * o.last_rank) {
    out.notes.push_back(
        {"", "pdstats: " + std::to_string(r.sinks.size()) + " sinks for rank " +
                 std::to_string(o.last_rank) +
                 ": end members are trusted from 3 sinks a rank on (" +
                 std::to_string(3 * o.last_rank) + ")"});
  }
  for (std::size_t s = 0; s < r.sinks.size(); ++s) {
    const auto* sample =
        r.samples.empty() || !r.samples[s] ? nullptr : &*r.samples[s];
    const std::string& label = r.sinks[s].label;
    if (!sample) {
      out.notes.push_back(
          {r.sinks[s].name, "pdstats: no sample for " + label +
                                ": its grains cannot be counted (end members "
                                "are trusted above 150 grains a sink)"});
    } else if (sample->pairs.value.size() <= 150) {
      out.notes.push_back(
          {r.sinks[s].name,
           "pdstats: " + label + " has " +
               std::to_string(sample->pairs.value.size()) +
               " grains: end members are trusted above 150 grains a sink"});
    }
  }
  return out;
}

}  // namespace statistics
