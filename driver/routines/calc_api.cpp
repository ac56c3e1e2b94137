// C entry points of the calculations: they need no device.
#include <cstring>
#include <span>

#include "differentiate.h"
#include "step_statistics.h"
#include "vexalink_routines.h"

namespace {

// The I10 value is in units of 1/8388608 ms, so i10 = 4194304 with i19 = 2 gives a sample period
// of 1.0 ms.
constexpr double kI10UnitsPerMs = 8388608.0;

double samplePeriodMs(std::int32_t i10, std::int32_t i19) {
  return static_cast<double>(i10) * static_cast<double>(i19) / kI10UnitsPerMs;
}

// There is no length check: each output buffer must hold its text's size plus the terminating
// zero.
void copyTexts(const std::array<std::string, 6>& texts, char* const (&out)[6]) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::memcpy(out[i], texts[i].data(), texts[i].size());
    out[i][texts[i].size()] = '\0';
  }
}

}  // namespace

extern "C" {

int32_t CalculateStepStatistics(const int32_t* positions, int32_t sampleCount, int32_t stepSize, int32_t i10,
                                int32_t i19, char* riseTime, char* peakTime, char* naturalFrequency,
                                char* overshoot, char* dampingRatio, char* settlingTime) {
  using kelvane::driver::statisticTexts;
  // All six buffers are checked before anything else, because every later failure path writes an
  // explanation into each of them.
  char* const out[6] = {riseTime, peakTime, naturalFrequency, overshoot, dampingRatio, settlingTime};
  for (char* p : out)
    if (p == nullptr) return VEXA_ROUTINE_BAD_ARGUMENT;
  // Fewer than two samples cannot show a step, so the texts say why and nothing is analysed.
  if (positions == nullptr || sampleCount < 2) {
    copyTexts(statisticTexts("too few samples"), out);
    return VEXA_ROUTINE_BAD_ARGUMENT;
  }
  // A zero or negative I10 or I19 would give no usable sample period.
  if (i10 <= 0 || i19 <= 0) {
    copyTexts(statisticTexts("no sample period"), out);
    return VEXA_ROUTINE_BAD_ARGUMENT;
  }
  const auto statistics = kelvane::driver::analyseStep(
      std::span(positions, static_cast<std::size_t>(sampleCount)), stepSize, samplePeriodMs(i10, i19));
  copyTexts(statisticTexts(statistics), out);
  return 1;
}

int32_t DifferentiateTheData(int32_t* data, int32_t sampleCount, int32_t i10, int32_t i19, int32_t* smallest,
                             int32_t* largest) {
  // On a bad argument the data are left untouched; smallest and largest may be null and are then
  // skipped.
  if (data == nullptr || sampleCount < 1 || i10 <= 0 || i19 <= 0) return VEXA_ROUTINE_BAD_ARGUMENT;
  const auto range = kelvane::driver::differentiateInPlace(
      std::span(data, static_cast<std::size_t>(sampleCount)), samplePeriodMs(i10, i19));
  if (smallest != nullptr) *smallest = range.smallest;
  if (largest != nullptr) *largest = range.largest;
  return sampleCount;
}

}  // extern "C"
