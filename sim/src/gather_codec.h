#pragma once
// The compact text form of gathered samples used by the upload (LIST GAT): each value is the difference to
// the same source's previous sample (the first to 0), zigzag-mapped to an unsigned number and written in base
// 32 digits, least significant first; a digit is the character '0' + d, where d < 32 ends the value and
// d >= 32 says more digits follow (d - 32 are its five bits). A sample at rest costs one character per
// source. The driver's gather upload decodes it.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvane::sim {

// Appends the encoded values of one sample; `previous` holds each source's last value and is updated.
void encodeSample(const std::int64_t* values, std::size_t count, std::vector<std::int64_t>& previous,
                  std::string& out);

}  // namespace kelvane::sim
