#pragma once
// What a wizard page needs to know of the current motor to choose its variant, texts and route: motor type,
// the six-step results and the feedback choices made so far.

#include <array>

namespace kelvane::wizard {

inline constexpr int kLastPage = 22;

enum class MotorKind { DcBrush = 1, Brushless = 2, Induction = 3 };

struct PageFacts {
  int motor = 1;
  MotorKind kind = MotorKind::DcBrush;
  bool linear = false;
  int commDecode = 7;              // raw decode last read from the commutation encoder (I9n0)
  std::array<long, 7> sixSteps{};  // elements 1..6: measured steps of the six-step test [cts]
  int phaseSensor = -999;          // 0 resolver, 3 incremental encoder
  int positionSensor = -999;       // 0 resolver, 3 incremental encoder
  int velocitySensor = -999;
  int positionChannel = 1;  // also names the decode variable of page 15
  int velocityChannel = 1;  // also names the decode variable of page 19
  // The DAC (DC brush) or DAC pair (commutated) page 3 recommends, 1-based; 0: the motor's own. Another
  // output when another motor of this run drives the motor's own.
  int recommendedDac = 0;
  bool commutated() const { return kind != MotorKind::DcBrush; }
};

}  // namespace kelvane::wizard
