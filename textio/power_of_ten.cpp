#include "power_of_ten.h"

namespace textio {

double power_of_ten(uint32_t k) {
  if (k == 0) return 1.0;
  double acc = 1.0;
  double sq = 10.0;
  // Every bit below the highest one multiplies in its square; the highest
  // square is multiplied last.
  uint32_t bit = k & 1u;
  k >>= 1;
  while (k != 0) {
    if (bit != 0) acc = acc * sq;
    sq = sq * sq;
    bit = k & 1u;
    k >>= 1;
  }
  return sq * acc;
}

}  // namespace textio
