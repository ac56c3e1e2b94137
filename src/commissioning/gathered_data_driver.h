#pragma once
// The upload and the response calculations on the driver library: I19, I10 and the flush through the link,
// the gather and calculation routines through their entry points (resolved by whoever loaded the library).

#include <cstdint>

#include "commissioning/gathered_data_upload.h"
#include "commissioning/plot_builder.h"

namespace kelvane::link {
class ControllerLink;
class DriverApi;
}  // namespace kelvane::link

namespace kelvane::commissioning {

// The driver's gather and calculation entry points (signatures of vexalink_routines.h).
struct GatherDriverFunctions {
  int32_t (*collectGatherData)(int32_t device, int32_t* sourceCount, int32_t* sampleCount) = nullptr;
  int32_t (*getGatherSamples)(int32_t device, int32_t sourceIndex, int32_t* sampleCount, double* firstElement,
                              int32_t totalCount) = nullptr;
  int32_t (*calculateStepStatistics)(const int32_t* positions, int32_t sampleCount, int32_t stepSize,
                                     int32_t i10, int32_t i19, char* riseTime, char* peakTime,
                                     char* naturalFrequency, char* overshoot, char* dampingRatio,
                                     char* settlingTime) = nullptr;
  int32_t (*differentiateTheData)(int32_t* data, int32_t sampleCount, int32_t i10, int32_t i19,
                                  int32_t* smallest, int32_t* largest) = nullptr;
};

class DriverGatherReader : public GatherReader {
 public:
  DriverGatherReader(link::ControllerLink& link, const GatherDriverFunctions& functions)
      : m_link(link), m_fn(functions) {}
  // Through the link's own driver: the same road every command of the program takes.
  explicit DriverGatherReader(link::ControllerLink& link);

  // Also false when the library lacks the gather routines: nothing can be uploaded then.
  bool deviceOpen() const override;
  int16_t readGatherPeriod() override;
  int32_t readServoInterruptTime() override;
  void flush() override;
  int32_t collect(int32_t sourceCount) override;
  void readSamples(int32_t sourceIndex, int32_t sampleCount, double* out) override;

 private:
  link::ControllerLink& m_link;
  GatherDriverFunctions m_fn;
  link::DriverApi* m_api = nullptr;  // used instead of m_fn when set
  int32_t m_sourceCount = 0;
};

class DriverResponseCalculations : public ResponseCalculations {
 public:
  explicit DriverResponseCalculations(const GatherDriverFunctions& functions) : m_fn(functions) {}
  explicit DriverResponseCalculations(link::DriverApi& api) : m_api(&api) {}
  std::array<std::string, 6> stepStatistics(const std::vector<int32_t>& relativePosition, int32_t stepSize,
                                            int32_t servoInterruptTime, int32_t gatherPeriod) override;
  Extremes differentiate(std::vector<int32_t>& data, int32_t servoInterruptTime,
                         int32_t gatherPeriod) override;

 private:
  GatherDriverFunctions m_fn;
  link::DriverApi* m_api = nullptr;  // used instead of m_fn when set
};

}  // namespace kelvane::commissioning
