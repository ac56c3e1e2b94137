#pragma once
// The slip gain estimate of an induction motor from its name plate and the amplifier's current rating:
// Ix78 = 928 x (rated slip frequency [Hz]) x Imax / Irated.

#include <cstdint>
#include <optional>
#include <string>

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::wizard {

struct NamePlate {
  std::string lineFrequencyHz;   // RLSpeed
  std::string fullLoadSpeedRpm;  // RFSpeed
  std::string ratedCurrentA;     // RRcurrent
  std::string amplifierMaxRmsA;  // MRMSCurrent
};

// The slip gain for a rated slip of F - S x P / 120 Hz, rounded half to even.
int64_t estimatedSlipGain(double lineFrequencyHz, double fullLoadSpeedRpm, int poles, double amplifierMaxRmsA,
                          double ratedCurrentA);

class SlipGainEstimate {
 public:
  static constexpr const char* kSafeSlipGain = "1000";

  // poles: the motor's number of poles from its setup record (not set or not positive: no estimate).
  SlipGainEstimate(link::ControllerLink& link, int motor, int poles);

  // The window opens: the slip gain to show (the controller's Ix78, or 1000 when it is implausible).
  std::string open();
  // "Calculate Approaximate Slip Gain": the new text of Sgtext, or std::nullopt when it stays (the entries
  // were not all numbers).
  std::optional<std::string> calculate(const NamePlate& plate);
  // "Close": true when the window may close (the slip gain was written, or there is no controller).
  bool close(const std::string& slipGainText);

 private:
  link::ControllerLink& m_link;
  int m_motor;
  int m_poles;
};

}  // namespace kelvane::wizard
