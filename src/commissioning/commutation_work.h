#pragma once
// What the six-step test and the commutation size check keep between the two pages, per motor: the six
// measured steps, the commutation settings found before the test, and what the user entered and the check
// concluded. Indexes are motor numbers 1..8.

#include <array>
#include <cstdint>
#include <string>

namespace kelvane::commissioning {

inline constexpr int32_t kUnset = -999;

struct MotorCommutation {
  std::array<int32_t, 6> steps{};  // [cts] encoder travel of the six steps of the last six-step test
  bool measured = false;
  int16_t magnitudeChoice = kUnset;  // 0..4 fixed options, 5 user defined, 6 nothing chosen
  int32_t savedIx70 = kUnset;        // Ix70 and Ix71 before the six-step test zeroed them
  int32_t savedIx71 = kUnset;
  int32_t ix72 = kUnset;  // commutation phase direction found (85 or 171)
  int32_t ix70 = kUnset;  // written by the size check
  int32_t ix71 = kUnset;
  int32_t countsPerRev = kUnset;    // [cts/rev] rotary motors
  int32_t expectedCounts = kUnset;  // [cts] per commutation cycle, from the user's motor data
  int32_t poles = kUnset;
  bool polesDetected = false;
  float unitsPerPolePair = kUnset;  // [unit] linear motors
  int32_t countsPerUnit = kUnset;   // [cts/unit] linear motors
};

struct CommutationWork {
  std::array<MotorCommutation, 9> motors{};
  std::array<int32_t, 9> savedIx00{};  // every motor's activation while a six-step test runs
  std::array<int32_t, 9> savedIx01{};
};

// Decimal text with the blank that precedes a non-negative number (" 85", "-85").
inline std::string signedText(long long value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

}  // namespace kelvane::commissioning
