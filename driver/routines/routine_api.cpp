// C entry points of the test routines and the gathered-data upload: thin shells that find the device's port.
#include <algorithm>
#include <map>
#include <mutex>

#include "gather_upload.h"
#include "routines.h"
#include "vexalink.h"
#include "vexalink_port.h"

namespace {

using kelvane::driver::CommandPort;
using kelvane::driver::GatherRecord;

// The last upload of each device, kept until the next one (the caller copies one source at a time).
std::mutex g_uploadsMutex;
// The map is a function-local static created on first use. Every access in this file holds
// g_uploadsMutex. It keeps one record per device number.
std::map<int32_t, GatherRecord>& uploads() {
  static std::map<int32_t, GatherRecord> records;
  return records;
}

// A routine's exchanges stay together: another thread's commands to the device wait until it has finished.
template <typename F>
int32_t withPort(int32_t device, F&& f) {
  // An unknown device returns at once, before the device lock is taken.
  CommandPort* port = kelvane::driver::portOf(device);
  if (port == nullptr) return VEXA_ROUTINE_NO_DEVICE;
  // The lock covers every exchange the routine makes, so its reads and program download cannot
  // interleave with another thread's commands to the same device.
  LockVexa(device);
  const auto result = static_cast<int32_t>(f(*port));
  ReleaseVexa(device);
  return result;
}

// Shared by the four step and parabolic entry points: second 0 means a single-motor move, and any
// nonzero bidirectional becomes true.
int32_t move(int32_t device, int32_t motor, int32_t second, int32_t size, int16_t time, int32_t bidirectional,
             bool parabolic) {
  return withPort(device, [&](CommandPort& port) {
    return kelvane::driver::startClosedLoopMove(port,
                                                {motor, second, size, time, bidirectional != 0, parabolic});
  });
}

}  // namespace

extern "C" {

int32_t DoAPositionLoopStep(int32_t device, int32_t motor, int32_t sizeCounts, int16_t timeMs,
                            int32_t bidirectional) {
  return move(device, motor, 0, sizeCounts, timeMs, bidirectional, false);
}

int32_t DoAParabolicMove(int32_t device, int32_t motor, int32_t sizeCounts, int16_t timeMs,
                         int32_t bidirectional) {
  return move(device, motor, 0, sizeCounts, timeMs, bidirectional, true);
}

int32_t DoAGantryPositionLoopStep(int32_t device, int32_t motor, int32_t secondMotor, int32_t sizeCounts,
                                  int16_t timeMs, int32_t bidirectional) {
  // A partner of 0 is rejected here because startClosedLoopMove reads 0 as no partner and would
  // otherwise run a single-motor move.
  if (secondMotor == 0) return VEXA_ROUTINE_BAD_ARGUMENT;
  return move(device, motor, secondMotor, sizeCounts, timeMs, bidirectional, false);
}

int32_t DoAGantryParabolicMove(int32_t device, int32_t motor, int32_t secondMotor, int32_t sizeCounts,
                               int16_t timeMs, int32_t bidirectional) {
  if (secondMotor == 0) return VEXA_ROUTINE_BAD_ARGUMENT;
  return move(device, motor, secondMotor, sizeCounts, timeMs, bidirectional, true);
}

// The two trailing unnamed arguments are accepted and ignored.
int32_t DownloadOpenLoopTestProgramForVEXA1(int32_t device, int32_t motor, int16_t magnitudePercent,
                                            int16_t timeMs, int16_t repetitions, int32_t, int32_t) {
  return withPort(device, [&](CommandPort& port) {
    return kelvane::driver::startOpenLoopTest(port, motor, magnitudePercent, timeMs, repetitions);
  });
}

// The routine's int result is narrowed to int16_t for this entry point.
int16_t DownloadCurrentSixStepTestProgram(int32_t device, int32_t motor, float magnitudePercent, int32_t,
                                          int32_t) {
  return static_cast<int16_t>(withPort(device, [&](CommandPort& port) {
    return kelvane::driver::startSixStepTest(port, motor, magnitudePercent);
  }));
}

// steps must have room for six values, because readSixStepResults writes steps[0] to steps[5]. The
// third argument is ignored.
int16_t ReadResultsFromSixStepTest(int32_t device, int32_t* steps, int32_t) {
  if (steps == nullptr) return VEXA_ROUTINE_BAD_ARGUMENT;
  return static_cast<int16_t>(
      withPort(device, [&](CommandPort& port) { return kelvane::driver::readSixStepResults(port, steps); }));
}

int32_t DownloadAutoTuningPLC(int32_t device, int32_t motor, int32_t torqueMode, int32_t noJog) {
  return withPort(device, [&](CommandPort& port) {
    return kelvane::driver::downloadAutoTuning(port, motor, 0, torqueMode != 0, noJog != 0);
  });
}

int32_t DownloadGantryAutoTuningPLCP1(int32_t device, int32_t motor, int32_t secondMotor, int32_t torqueMode,
                                      int32_t noJog) {
  if (secondMotor == 0) return VEXA_ROUTINE_BAD_ARGUMENT;
  return withPort(device, [&](CommandPort& port) {
    return kelvane::driver::downloadAutoTuning(port, motor, secondMotor, torqueMode != 0, noJog != 0);
  });
}

int32_t DownloadFrequencyResponseTest(int32_t device, int32_t motor, int32_t closedLoop, float startHz,
                                      float endHz, float amplitude, float cornerHz, int32_t travelCounts,
                                      int32_t periodCycles, int32_t periods) {
  return withPort(device, [&](CommandPort& port) {
    return kelvane::driver::startFrequencyResponse(
        port, {motor, closedLoop != 0, startHz, endHz, amplitude, cornerHz, static_cast<double>(travelCounts),
               periodCycles, periods});
  });
}

// sourceCount is in and out. A positive value going in limits the sources kept; coming out it
// holds the number uploaded. sampleCount is zeroed first, so it reads 0 when the device is
// unknown. The result is the sample count or a routine code.
int32_t VexaCollectGatherData(int32_t device, int32_t* sourceCount, int32_t* sampleCount) {
  if (sampleCount) *sampleCount = 0;
  return withPort(device, [&](CommandPort& port) -> int32_t {
    const int expected = sourceCount && *sourceCount > 0 ? *sourceCount : 0;
    auto record = kelvane::driver::uploadGather(port, expected);
    // The map lock is taken only after the port exchange, so uploads from several devices do not
    // wait on each other's transfers.
    std::lock_guard lock(g_uploadsMutex);
    if (!record) {
      // A failed upload drops the device's previous record, so VexaGetGatherSamples cannot return
      // data from an earlier run.
      uploads().erase(device);
      return VEXA_ROUTINE_REFUSED;
    }
    const auto samples = static_cast<int32_t>(record->sampleCount());
    if (sourceCount) *sourceCount = static_cast<int32_t>(record->sources.size());
    if (sampleCount) *sampleCount = samples;
    uploads()[device] = std::move(*record);
    return samples;
  });
}

// *sampleCount is the capacity of firstElement going in and the number copied coming out. For
// example, a 500-sample source with a capacity of 200 copies 200, and a negative capacity copies
// 0. Only the uploads mutex is taken, not the device lock. The last argument is ignored.
int32_t VexaGetGatherSamples(int32_t device, int32_t sourceIndex, int32_t* sampleCount, double* firstElement,
                             int32_t) {
  if (sampleCount == nullptr || firstElement == nullptr) return VEXA_ROUTINE_BAD_ARGUMENT;
  std::lock_guard lock(g_uploadsMutex);
  const auto found = uploads().find(device);
  // An unknown device or an out-of-range source index reports 0 samples.
  if (found == uploads().end() || sourceIndex < 0 ||
      sourceIndex >= static_cast<int32_t>(found->second.sources.size())) {
    *sampleCount = 0;
    return VEXA_ROUTINE_BAD_ARGUMENT;
  }
  const auto& source = found->second.sources[static_cast<std::size_t>(sourceIndex)];
  const auto count =
      std::min<std::size_t>(source.size(), static_cast<std::size_t>(std::max(*sampleCount, 0)));
  std::copy_n(source.begin(), count, firstElement);
  *sampleCount = static_cast<int32_t>(count);
  return *sampleCount;
}

}  // extern "C"
