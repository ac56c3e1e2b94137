/*
 * Reads the three gathered sources through a GatherReader into the shared GatheredData and scales
 * them. UploadGatheredData checks the device and keeps the busy cursor through BusyCursor until it
 * returns. It then reads I19 and I10, flushes and collects. Data is overwritten only after at
 * least one sample was gathered. scaleGatheredSamples then derives scaled, copy, minimum and
 * maximum from each source's scaleFactor.
 */
#include "commissioning/gathered_data_upload.h"

#include <algorithm>

#include "link/dialogs.h"

namespace kelvane::commissioning {

namespace {

constexpr int32_t kSourceCount = 3;

// Puts the cursor back however the upload leaves.
class BusyCursor {
 public:
  explicit BusyCursor(link::Dialogs& dialogs) : m_dialogs(dialogs) {
    m_dialogs.setCursor(link::MouseCursor::Busy);
  }
  ~BusyCursor() { m_dialogs.setCursor(link::MouseCursor::Default); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  link::Dialogs& m_dialogs;
};

}  // namespace

void scaleGatheredSamples(GatheredData& data) {
  // A negative sample count is treated as 0, which empties every vector.
  const auto count = static_cast<size_t>(std::max(data.sampleCount, 0));
  for (GatheredSource& source : data.sources) {
    source.raw.resize(count);
    source.scaled.resize(count);
    source.copy.resize(count);
    // Start values outside the range of any gathered sample. With no samples, both keep these
    // values.
    source.minimum = 2147483648.0f;
    source.maximum = -2147483648.0f;
    for (size_t k = 0; k < count; ++k) {
      const float value = static_cast<float>(source.scaleFactor * source.raw[k]);
      source.scaled[k] = value;
      source.copy[k] = value;
      // Two independent tests: the first sample sets both.
      if (value < source.minimum) source.minimum = value;
      if (value > source.maximum) source.maximum = value;
    }
    // A flat source, for example all samples at 5.0, gets minimum 5 and maximum 6.
    if (source.minimum == source.maximum) source.maximum += 1.0f;
  }
}

bool UploadGatheredData(GatheredData& data, GatherReader& reader, link::Dialogs& dialogs) {
  if (!reader.deviceOpen()) return false;
  BusyCursor busy(dialogs);
  const int32_t gatherPeriod = reader.readGatherPeriod();
  const int32_t servoInterruptTime = reader.readServoInterruptTime();
  // Must come before collect so that replies still pending are not read as gathered data.
  reader.flush();
  const int32_t sampleCount = reader.collect(kSourceCount);
  if (sampleCount < 1) return false;

  data.gatherPeriod = gatherPeriod;
  data.servoInterruptTime = servoInterruptTime;
  data.sampleCount = sampleCount;
  for (int32_t s = 0; s < kSourceCount; ++s) {
    GatheredSource& source = data.sources[static_cast<size_t>(s)];
    // Zero-filled first, so a short read by the reader leaves zeros behind.
    source.raw.assign(static_cast<size_t>(sampleCount), 0.0);
    reader.readSamples(s, sampleCount, source.raw.data());
  }
  scaleGatheredSamples(data);
  return true;
}

}  // namespace kelvane::commissioning
