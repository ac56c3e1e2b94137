/*
 * Adapts GatherReader and ResponseCalculations to the driver library reached through the link's
 * device number. DriverGatherReader reads I19 and I10, flushes, and collects the gather buffer. It
 * remembers the source count that collect asked for, and readSamples uses that count, so collect
 * must come first. DriverResponseCalculations passes vectors to the driver's calculation routines
 * and turns their fixed-size character results into strings.
 */
#include "commissioning/gathered_data_driver.h"

#include <algorithm>
#include <cstring>

#include "link/controller_link.h"
#include "link/driver_api.h"

namespace kelvane::commissioning {

bool DriverGatherReader::deviceOpen() const {
  return m_link.isOpen();
}

int16_t DriverGatherReader::readGatherPeriod() {
  return m_link.getIVariable(19);
}

int32_t DriverGatherReader::readServoInterruptTime() {
  return m_link.getIVariableLong(10);
}

void DriverGatherReader::flush() {
  m_link.driver().VexaFlush(m_link.DeviceNumber());
}

int32_t DriverGatherReader::collect(int32_t sourceCount) {
  int32_t sources = sourceCount;
  int32_t samples = 0;
  const int32_t result = m_link.driver().VexaCollectGatherData(m_link.DeviceNumber(), &sources, &samples);
  // Stored even when the collection fails, because readSamples sizes its request from it.
  m_sourceCount = sourceCount;
  // Fewer sources than asked for cannot fill the three curves: treat it as nothing gathered.
  if (result < 1 || sources < sourceCount) return 0;
  return samples;
}

void DriverGatherReader::readSamples(int32_t sourceIndex, int32_t sampleCount, double* out) {
  int32_t count = sampleCount;
  const int32_t total = m_sourceCount * sampleCount;
  const int32_t copied =
      m_link.driver().VexaGetGatherSamples(m_link.DeviceNumber(), sourceIndex, &count, out, total);
  // What the driver did not deliver reads as 0 rather than as whatever the buffer held.
  const int32_t valid = std::clamp(copied, 0, sampleCount);
  std::fill(out + valid, out + sampleCount, 0.0);
}

DriverStatisticTexts DriverResponseCalculations::stepStatistics(const std::vector<int32_t>& relativePosition,
                                                                int32_t stepSize, int32_t servoInterruptTime,
                                                                int32_t gatherPeriod) {
  constexpr size_t kTextBytes = 21;  // 20 characters and the terminating zero
  // Zero-filled, so empty input or an untouched buffer gives empty texts.
  char buffers[kDriverStatisticCount][kTextBytes] = {};
  if (!relativePosition.empty()) {
    m_api.CalculateStepStatistics(relativePosition.data(), static_cast<int32_t>(relativePosition.size()),
                                  stepSize, servoInterruptTime, gatherPeriod, buffers[0], buffers[1],
                                  buffers[2], buffers[3], buffers[4], buffers[5]);
  }
  DriverStatisticTexts texts;
  // strnlen stops at 20 characters even when the driver left no terminating zero in the buffer.
  for (size_t i = 0; i < texts.size(); ++i) texts[i].assign(buffers[i], strnlen(buffers[i], kTextBytes - 1));
  return texts;
}

ResponseCalculations::Extremes DriverResponseCalculations::differentiate(std::vector<int32_t>& data,
                                                                         int32_t servoInterruptTime,
                                                                         int32_t gatherPeriod) {
  Extremes extremes;
  // Empty data skips the driver and returns the default-constructed extremes.
  if (data.empty()) return extremes;
  m_api.DifferentiateTheData(data.data(), static_cast<int32_t>(data.size()), servoInterruptTime, gatherPeriod,
                             &extremes.smallest, &extremes.largest);
  return extremes;
}

}  // namespace kelvane::commissioning
