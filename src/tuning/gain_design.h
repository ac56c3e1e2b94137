#pragma once
// Position loop gains from an identified plant and a desired bandwidth and damping. Torque mode models the
// plant as K / s^2 (K [cts/s^2 per output unit]); velocity mode as K / (s (tau s + 1)) (K [cts/s per output
// unit], tau [s]). The formulas are shaped for the controller's servo law (PID with feed-forward, gains in
// the controller's own scaling), so a loop built from them reaches the second-order design response.

#include <array>
#include <optional>
#include <string>

namespace kelvane::tuning {

enum class AmplifierMode { Torque, Velocity };
enum class IntegralAction { None = 0, Soft = 1, Hard = 2 };

struct DesignRequest {
  AmplifierMode mode = AmplifierMode::Velocity;
  double plantGain = 0.0;     // K, the largest identified gain
  double timeConstant = 0.0;  // tau [s] (velocity mode)
  double bandwidthHz = 8.0;   // BW, used unless autoBandwidth
  double damping = 1.0;       // zeta, used unless autoBandwidth
  IntegralAction integral = IntegralAction::None;
  bool autoBandwidth = false;
  bool autoSamplePeriod = false;
  bool lowPass = false;
  bool velocityFeedForward = false;
  bool accelFeedForward = false;
  int servoInterruptTime = 0;  // I10 [1/8388608 ms]
  int positionScale = 96;      // Ix08
  int velocityScale = 96;      // Ix09
  double sampleExtension = 0;  // Ix60 in the controller (used unless autoSamplePeriod)
};

// The recommended set, in the order the results window lists it.
struct DesignedGains {
  double bandwidthHz = 0;  // what the design used (the automatic choice when asked for)
  double damping = 0;
  double samplePeriodMs = 0;  // T = (Ix60 + 1) x I10 / 8388608 [ms]
  double integralRadPerS = 0;
  double ix30 = 0, ix31 = 0, ix32 = 0, ix33 = 0, ix35 = 0, ix60 = 0;
  double n1 = 0, n2 = 0, d1 = 0, d2 = 0;
};

enum class DesignFailure { None, ZeroPlantGain, Arithmetic };

struct DesignOutcome {
  DesignFailure failure = DesignFailure::None;
  DesignedGains gains;
};

inline constexpr double kGainLimit = 8388607.0;

// The automatic bandwidth choices [Hz]: torque mode 1.5 sqrt(K) / 2 pi, velocity mode 1 / (2.5 x 2 pi tau),
// neither below 1 Hz.
double automaticTorqueBandwidth(double plantGain);
double automaticVelocityBandwidth(double timeConstant);
// The sample extension Ix60 the automatic sample period chooses. Torque mode rounds down to 0, 1, 3, 7 or 15
// (larger values kept); velocity mode is limited to 0..31 and not rounded.
double automaticTorqueExtension(double bandwidthHz, int servoInterruptTime);
double automaticVelocityExtension(double bandwidthHz, double timeConstant, int servoInterruptTime);

// The whole design. A zero plant gain in torque mode, or any division by zero or overflow, fails and
// leaves nothing to implement.
DesignOutcome designGains(const DesignRequest& request);

// The ten recommended values as the results window shows them: Ix30, Ix31, Ix32, Ix33, Ix35, Ix60 as whole
// numbers, N1, N2, D1, D2 with eight decimals.
std::array<std::string, 10> recommendedTexts(const DesignedGains& gains);

}  // namespace kelvane::tuning
