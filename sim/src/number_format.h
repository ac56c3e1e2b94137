#pragma once
// How the controller writes numbers in its replies: plain decimals (no exponent, so a host that reads the
// leading decimal number gets the value), addresses as "$" + upper-case hexadecimal without leading zeros.

#include <cstdint>
#include <string>

namespace kelvane::sim {

std::string formatNumber(double value);
std::string hexAddress(std::int64_t value);  // "$C003"; negative values are written as 24-bit words

}  // namespace kelvane::sim
