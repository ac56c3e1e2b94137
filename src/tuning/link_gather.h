#pragma once
// The gathered-data upload and the response calculations through the link's driver interface, so the tuning
// windows and their tests reach the driver's gather routines the same way as every other command.

#include "commissioning/gathered_data_upload.h"
#include "commissioning/plot_builder.h"

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::tuning {

class LinkGatherReader : public commissioning::GatherReader {
 public:
  explicit LinkGatherReader(link::ControllerLink& link) : m_link(link) {}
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

class LinkResponseCalculations : public commissioning::ResponseCalculations {
 public:
  explicit LinkResponseCalculations(link::ControllerLink& link) : m_link(link) {}
  std::array<std::string, 6> stepStatistics(const std::vector<int32_t>& relativePosition, int32_t stepSize,
                                            int32_t servoInterruptTime, int32_t gatherPeriod) override;
  Extremes differentiate(std::vector<int32_t>& data, int32_t servoInterruptTime,
                         int32_t gatherPeriod) override;

 private:
  link::ControllerLink& m_link;
};

}  // namespace kelvane::tuning
