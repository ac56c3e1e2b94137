#pragma once
// The one record of gathered data uploaded from the controller, shared by every test that plots a response.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvane::commissioning {

// What PlotGatheredData draws; any other value draws nothing.
enum class PlotKind : int32_t {
  Step = 1,
  StepWithEffort = 1024,  // step response with the control effort as a third curve
  ParabolicVelocity = 2048,
  ParabolicPosition = 4096,
  ParabolicAcceleration = 8192,
  OpenLoop = 48,
};

// The controller's time unit: I10 counts 1/8388608 ms per servo cycle.
inline constexpr double kServoTimeUnitsPerMs = 8388608.0;
// The output register as gathered holds the 16-bit output word shifted up by 8 bits.
inline constexpr double kGatheredOutputPerOutputUnit = 256.0;
// [V] per output unit: 32767 is 10 V.
inline constexpr double kVoltsPerOutputUnit = 10.0 / 32767.0;

// One gathered signal. Samples are stored from index 0 (the first sample the controller returned).
struct GatheredSource {
  std::vector<double> raw;    // as the driver returned them
  std::vector<float> scaled;  // raw x scaleFactor
  std::vector<float> copy;    // the scaled values as uploaded, kept for analyses that need the originals
  float minimum = 0.0f;       // smallest scaled value
  float maximum = 0.0f;       // largest scaled value; always above minimum after an upload
  float scaleFactor = 1.0f;   // set by the caller before the upload
};

struct GatheredData {
  int32_t gatherPeriod = 0;        // [servo cycles per sample] I19 at upload
  int32_t servoInterruptTime = 0;  // [1/8388608 ms] I10 at upload
  int32_t sampleCount = 0;         // N, samples per source
  std::array<GatheredSource, 3> sources;
  int32_t stepSize = 0;     // set by the caller: commanded step [cts] or open-loop command magnitude [%]
  int16_t repetitions = 1;  // set by the caller: command cycles of an open-loop test

  // Source by its number 1..3, as the tests name them (1 commanded, 2 actual, 3 third signal).
  GatheredSource& source(int number) { return sources.at(static_cast<std::size_t>(number - 1)); }
  const GatheredSource& source(int number) const { return sources.at(static_cast<std::size_t>(number - 1)); }

  // [ms] time between two samples; 0 when I10 or I19 read as 0.
  double samplePeriodMs() const { return gatherPeriod * (servoInterruptTime / kServoTimeUnitsPerMs); }
  // [ms] total gathered time N x sample period.
  double totalTimeMs() const { return sampleCount * samplePeriodMs(); }
  // Servo cycles in one millisecond: turns a velocity register [cts per servo cycle] into [cts/ms]. 0 when
  // I10 read as 0.
  double servoCyclesPerMs() const {
    return servoInterruptTime == 0 ? 0.0 : kServoTimeUnitsPerMs / servoInterruptTime;
  }
};

}  // namespace kelvane::commissioning
