#pragma once
// The upload and the response calculations on the driver library: I19, I10 and the flush through the link,
// the gather and calculation routines through the same driver.

#include <cstdint>

#include "commissioning/gathered_data_upload.h"
#include "commissioning/plot_builder.h"

namespace kelvane::link {
class ControllerLink;
class DriverApi;
}  // namespace kelvane::link

namespace kelvane::commissioning {

class DriverGatherReader : public GatherReader {
 public:
  // Through the link's own driver: the same road every command of the program takes.
  explicit DriverGatherReader(link::ControllerLink& link) : m_link(link) {}

  bool deviceOpen() const override;
  int16_t readGatherPeriod() override;
  int32_t readServoInterruptTime() override;
  void flush() override;
  int32_t collect(int32_t sourceCount) override;
  void readSamples(int32_t sourceIndex, int32_t sampleCount, double* out) override;

 private:
  link::ControllerLink& m_link;
  int32_t m_sourceCount = 0;
};

class DriverResponseCalculations : public ResponseCalculations {
 public:
  explicit DriverResponseCalculations(link::DriverApi& api) : m_api(api) {}
  DriverStatisticTexts stepStatistics(const std::vector<int32_t>& relativePosition, int32_t stepSize,
                                      int32_t servoInterruptTime, int32_t gatherPeriod) override;
  Extremes differentiate(std::vector<int32_t>& data, int32_t servoInterruptTime,
                         int32_t gatherPeriod) override;

 private:
  link::DriverApi& m_api;
};

}  // namespace kelvane::commissioning
