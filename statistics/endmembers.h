// End-member modelling: the sinks' masses as non-negative mixtures of a
// few end members found from the sinks alone, X ~ A Y (X a column a sink,
// A a column an end member of mass 1, Y each sink's amounts of them).
#pragma once

#include <Eigen/Dense>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "samples/named_inputs.h"
#include "suite/note.h"

namespace statistics {

struct EndmemberOptions {
  std::size_t first_rank = 1, last_rank = 1;  // --rank K or --ranks 1:KMAX
  // Starts beyond the deterministic NNDSVD one, each from random
  // non-negative factors seeded by `seed`; the least residual is kept.
  std::size_t starts = 1;
  uint64_t seed = 1;
};

struct EndmemberRequest {
  std::vector<samples::NamedProfile> sinks;
  std::vector<std::optional<samples::NamedSample>> samples;  // or none
  EndmemberOptions options;
};

// One row a rank: the Frobenius residual |X - A Y|, the iterations of the
// alternating least squares, r2 of each sink's densities with its model
// (mean and least) and Kuiper's V of their cumulative masses (mean and
// greatest); `breakpoint` on the rank after which an end member more
// lowers the residual least.
struct EndmemberRank {
  std::size_t rank = 0;
  double residual = 0;
  std::size_t iterations = 0;
  double r2_mean = 0, r2_min = 0, v_mean = 0, v_max = 0;
  bool breakpoint = false;
};

// One row a sink and end member of the last rank: the end member's share
// of the sink's modelled mass.
struct EndmemberWeight {
  std::string sink;
  std::size_t endmember = 0;  // from 1
  double weight = 0;
};

struct EndmemberResult {
  std::vector<EndmemberRank> ranks;
  std::vector<EndmemberWeight> weights;
  Eigen::MatrixXd members;  // the last rank's, a column each, mass 1
  Eigen::MatrixXd amounts;  // Y: a column a sink
  suite::Notes notes;       // the conditions of trust not met
};

// Throws suite::Error for no sink, sinks on different grids, a rank of 0
// or above the number of sinks.
EndmemberResult endmembers(const EndmemberRequest& request);

// The factorisation of a non-negative matrix alone (a column a sink).
struct Factorisation {
  Eigen::MatrixXd a, y;
  double residual = 0;
  std::size_t iterations = 0;
};
Factorisation factorise(const Eigen::MatrixXd& x, std::size_t rank,
                        std::size_t starts, uint64_t seed);

}  // namespace statistics
