#pragma once
// Quadrature decoding of an encoder channel as its decode I-variable (I900 + 5(c-1)) selects it.

#include <cstdint>

namespace kelvane::sim {

struct EncoderDecode {
  int divisor =
      1;  // quadrature edges per decoded count: 4 (x1), 2 (x2), 1 (x4); 0 = the channel does not count
  int sense = 1;  // +1: counts up with the encoder's own positive direction (5, 6, 7); -1: inverted (1, 2, 3)
};

// 1/2/3 = x1/x2/x4 counting against the encoder's direction, 5/6/7 = x1/x2/x4 with it; 0, 4 and anything else
// (pulse-and-direction and the other modes) count nothing on a quadrature encoder.
EncoderDecode decodeOf(int decodeVariable);

// The channel's decoded count for an encoder that has moved `edges` quadrature edges (x4 counts) from its
// zero.
std::int64_t decodedCount(double edges, EncoderDecode decode);

}  // namespace kelvane::sim
