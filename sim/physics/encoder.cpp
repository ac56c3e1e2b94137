#include "physics/encoder.h"

#include <cmath>

#include "physics/saturating_cast.h"

namespace kelvane::sim {

EncoderDecode decodeOf(int decodeVariable) {
  switch (decodeVariable) {
    case 1:
      return {4, -1};
    case 2:
      return {2, -1};
    case 3:
      return {1, -1};
    case 5:
      return {4, 1};
    case 6:
      return {2, 1};
    case 7:
      return {1, 1};
    default:
      return {0, 1};
  }
}

std::int64_t decodedCount(double edges, EncoderDecode decode) {
  if (decode.divisor == 0) return 0;
  const auto whole = saturatingCast<std::int64_t>(std::floor(edges));
  // Floor division, so a shaft at -0.5 count reads -1 at x4 and the count steps once per edge either way.
  std::int64_t q = whole / decode.divisor;
  if (whole % decode.divisor != 0 && whole < 0) --q;
  return decode.sense * q;
}

}  // namespace kelvane::sim
