// 10^k in double precision by repeated squaring, every product rounded to the
// nearest double. Exact up to 10^22; the larger powers carry the rounding of
// the squares, and both the digit generator and the number reader depend on
// exactly these roundings.
#pragma once

#include <cstdint>

namespace textio {

double power_of_ten(uint32_t k);

}  // namespace textio
