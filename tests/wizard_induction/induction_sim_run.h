#pragma once
// Open-loop moves of the simulated induction motor (sim/plants/induction.json, motor 1) through the driver's
// open loop test on the simulator's deterministic core, uploaded and analysed as the program does.

#include <string>

#include "commissioning/gathered_data.h"
#include "commissioning/gathered_data_upload.h"
#include "commissioning/plot_builder.h"
#include "gather_upload.h"
#include "kelvane/sim/controller.h"
#include "routines.h"
#include "vexalink_routines.h"

namespace kelvane::testing {

// The slip gain that orients the field of the plant (rotor time constant 0.25 s at the factory servo period).
inline constexpr int kOrientingSlipGain = 14856;
inline constexpr long long kMagnetizingCycles = 2259;  // 1 s at the factory servo period

class InductionSimRun {
 public:
  InductionSimRun() : m_controller(config()) {}

  // One positive open-loop half cycle of magnitude % for timeMs, with the slip gain and a magnetizing
  // current of 1000. False when the test program did not finish.
  bool move(int slipGain, int magnitudePercent, int timeMs) {
    // Commutated from its encoder on the output pair of channel 1; as the program does, the rotor is
    // magnetized at zero torque for a second before the move.
    const std::vector<std::string> setup{
        "I100=1",    "I101=1",   "I102=$C002", "I170=2",
        "I171=4096", "I172=171", "I177=1000",  "I178=" + std::to_string(slipGain),
        "#1o0"};
    for (const std::string& line : setup) {
      m_controller.execute(line);
    }
    m_controller.advance(kMagnetizingCycles);
    Port port(m_controller);
    if (driver::startOpenLoopTest(port, 1, magnitudePercent, timeMs, 1) != VEXA_ROUTINE_STARTED) return false;
    for (long long done = 0; done < 20'000'000; done += 200) {
      if (value("P996") == 123) break;
      m_controller.advance(200);
    }
    if (value("P996") != 123) return false;
    const auto record = driver::uploadGather(port, 3);
    if (!record || record->sampleCount() < 1) return false;
    data = commissioning::GatheredData{};
    data.servoInterruptTime = static_cast<int32_t>(value("I10"));
    data.gatherPeriod = static_cast<int32_t>(value("I19"));
    data.sampleCount = static_cast<int32_t>(record->sampleCount());
    const float scales[3] = {1.0f / 3072, 1.0f / 3072, 1.0f / 256};
    for (size_t s = 0; s < 3; ++s) {
      data.sources[s].raw.assign(record->sources.at(s).begin(), record->sources.at(s).end());
      data.sources[s].scaleFactor = scales[s];
    }
    data.stepSize = magnitudePercent;
    data.repetitions = 1;
    commissioning::scaleGatheredSamples(data);
    return true;
  }

  commissioning::GatheredData data;

 private:
  class Port : public driver::CommandPort {
   public:
    explicit Port(sim::Controller& controller) : m_controller(controller) {}
    std::optional<std::vector<std::string>> exchange(std::string_view line) override {
      auto reply = m_controller.execute(line);
      if (!reply.ok()) return std::nullopt;
      return std::move(reply.lines);
    }

   private:
    sim::Controller& m_controller;
  };

  static sim::ControllerConfig config() {
    sim::ControllerConfig c;
    c.plantFile = KELVANE_SOURCE_DIR "/sim/plants/induction.json";
    return c;
  }
  double value(const std::string& query) {
    const auto reply = m_controller.execute(query);
    return reply.lines.empty() ? 0.0 : std::stod(reply.lines.front());
  }

  sim::Controller m_controller;
};

}  // namespace kelvane::testing
