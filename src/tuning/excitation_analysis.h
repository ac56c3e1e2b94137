#pragma once
// What one open-loop excitation record tells beyond the identification formula: in torque mode the gain
// apart from viscous and Coulomb friction (push and braking fitted together) and how well that rigid model
// explains the data; in velocity mode the settled speed, the amplifier's lag and whether the speed had
// settled; in both, ringing the rigid model cannot explain (a resonance) and its frequency.

#include <optional>
#include <vector>

namespace kelvane::tuning {

struct TorqueFit {
  bool valid = false;
  double gain = 0;       // [cts/s^2 per output unit], friction taken apart
  double coulomb = 0;    // [output units] the output dry friction takes
  double viscous = 0;    // [1/s] deceleration per speed
  double residual = 0;   // RMS of the speed the model does not explain / peak speed
  double peakSpeed = 0;  // [cts/s]
  std::optional<double> resonanceHz;
};

struct VelocityFit {
  bool valid = false;
  bool settled = false;     // the speed of the last quarter matches the quarter before within 3 %
  double gain = 0;          // [cts/s per output unit]
  double timeConstant = 0;  // [s]
  double speed = 0;         // [cts/s] settled speed
  std::optional<double> resonanceHz;
};

// position: one sample every sampleS seconds from the start of the excitation; excitation: E [output
// units]. The torque record holds the push and the braking (reverse output until the motion turns).
TorqueFit fitTorqueRecord(const std::vector<float>& position, double excitation, double sampleS);
VelocityFit fitVelocityRecord(const std::vector<float>& position, double excitation, double sampleS);

// The strongest sinusoid in a speed residual [cts per sample] between 2 periods per record and a quarter of
// the sample rate, when it stands out of the rest of the spectrum and above what the rounding of the
// positions to whole counts can make at its frequency (0.2 cts per sample at low frequencies, up to 0.3 near
// the top).
std::optional<double> ringingFrequency(const std::vector<double>& residual, double sampleS);

}  // namespace kelvane::tuning
