/*
 * Passes gather and response-calculation requests to the link's driver for the link's device
 * number. collect stores the source count that readSamples later uses in its call to the driver,
 * so collect must run before readSamples.
 */
#include "tuning/link_gather.h"

#include <algorithm>
#include <cstring>

#include "link/controller_link.h"
#include "tuning/tuning_common.h"

namespace kelvane::tuning {

bool LinkGatherReader::deviceOpen() const {
  return m_link.isOpen();
}

int16_t LinkGatherReader::readGatherPeriod() {
  // I19, read as a 16-bit value.
  return readShortIVariable(m_link, 19, 0);
}

int32_t LinkGatherReader::readServoInterruptTime() {
  return readLongIVariable(m_link, 10, 0);
}

void LinkGatherReader::flush() {
  m_link.driver().VexaFlush(m_link.DeviceNumber());
}

int32_t LinkGatherReader::collect(int32_t sourceCount) {
  int32_t sources = sourceCount;
  int32_t samples = 0;
  const int32_t result = m_link.driver().VexaCollectGatherData(m_link.DeviceNumber(), &sources, &samples);
  // Stored even when collecting fails, so readSamples works from the latest request.
  m_sourceCount = sourceCount;
  // Fewer sources than asked for cannot fill the record: treat it as nothing gathered.
  if (result < 1 || sources < sourceCount) return 0;
  return samples;
}

void LinkGatherReader::readSamples(int32_t sourceIndex, int32_t sampleCount, double* out) {
  int32_t count = sampleCount;
  const int32_t copied = m_link.driver().VexaGetGatherSamples(m_link.DeviceNumber(), sourceIndex, &count, out,
                                                              m_sourceCount * sampleCount);
  // The driver's count may be negative or larger than asked. For example, 450 copied of 500 leaves
  // out[450..499] set to 0.
  const int32_t valid = std::clamp(copied, 0, sampleCount);
  std::fill(out + valid, out + sampleCount, 0.0);  // what was not delivered reads as 0, not as stale memory
}

std::array<std::string, 6> LinkResponseCalculations::stepStatistics(
    const std::vector<int32_t>& relativePosition, int32_t stepSize, int32_t servoInterruptTime,
    int32_t gatherPeriod) {
  constexpr size_t kTextBytes = 21;  // 20 characters and the terminating zero
  // Zeroed, so empty input yields six empty strings.
  char buffers[6][kTextBytes] = {};
  if (!relativePosition.empty()) {
    m_link.driver().CalculateStepStatistics(
        relativePosition.data(), static_cast<int32_t>(relativePosition.size()), stepSize, servoInterruptTime,
        gatherPeriod, buffers[0], buffers[1], buffers[2], buffers[3], buffers[4], buffers[5]);
  }
  std::array<std::string, 6> result;
  for (size_t i = 0; i < result.size(); ++i)
    result[i].assign(buffers[i], strnlen(buffers[i], kTextBytes - 1));
  return result;
}

commissioning::ResponseCalculations::Extremes LinkResponseCalculations::differentiate(
    std::vector<int32_t>& data, int32_t servoInterruptTime, int32_t gatherPeriod) {
  Extremes extremes;
  // With no data the driver is not called, and the default Extremes are returned.
  if (data.empty()) return extremes;
  m_link.driver().DifferentiateTheData(data.data(), static_cast<int32_t>(data.size()), servoInterruptTime,
                                       gatherPeriod, &extremes.smallest, &extremes.largest);
  return extremes;
}

}  // namespace kelvane::tuning
