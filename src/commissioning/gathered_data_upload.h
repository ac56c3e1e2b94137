#pragma once
// Reading the gathered samples back from the controller into the shared record, scaled into engineering
// units.

#include <cstdint>

#include "commissioning/gathered_data.h"

namespace kelvane::link {
class Dialogs;
}

namespace kelvane::commissioning {

// What the upload needs of the driver for one open device.
class GatherReader {
 public:
  virtual ~GatherReader() = default;
  virtual bool deviceOpen() const = 0;
  virtual int16_t readGatherPeriod() = 0;        // I19 [servo cycles per sample]
  virtual int32_t readServoInterruptTime() = 0;  // I10 [1/8388608 ms]
  virtual void flush() = 0;                      // drops replies not yet read
  // Collects the gathered buffer; returns the samples per source (below 1: nothing gathered).
  virtual int32_t collect(int32_t sourceCount) = 0;
  // Writes the sampleCount samples of source sourceIndex (0-based) to out[0..sampleCount-1].
  virtual void readSamples(int32_t sourceIndex, int32_t sampleCount, double* out) = 0;
};

// Reads and scales the three gathered sources into data (scale factors, step size and repetitions are the
// caller's and stay). True when at least one sample was read; false with no device open or nothing gathered,
// in which case data keeps its previous samples. The busy cursor shows while the controller is read.
bool UploadGatheredData(GatheredData& data, GatherReader& reader, link::Dialogs& dialogs);

// The scaling step of the upload on raw samples already in data.sources[*].raw: fills scaled, copy, minimum
// and maximum (a flat source gets maximum = minimum + 1 so every axis has a range).
void scaleGatheredSamples(GatheredData& data);

}  // namespace kelvane::commissioning
