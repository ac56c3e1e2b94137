#pragma once
// Current protection of a motor: the output limit Ix69, the integrated-current (I2T) continuous limit Ix57
// and its permitted time Ix58, from four answers about the amplifier and the motor.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::tuning {

// The user's four answers, kept per motor and shown again when the window opens. 0 = not answered.
struct CurrentProtectionAnswers {
  double maxDacVolts = 0.0;            // [V] FRCTxt: the largest output the motor can safely take
  double instantaneousLimitA = 0.0;    // [A] ICLTxt
  double continuousLimitA = 0.0;       // [A] CCLTxt
  double maxInstantaneousTimeS = 0.0;  // [s] MaxTmTxt
};

struct CurrentProtectionSettings {
  int32_t ix69 = 0;  // output limit [output units, 32767 = 10 V]
  int32_t ix57 = 0;  // continuous current limit [output units of full scale 32767]
  int32_t ix58 = 0;  // permitted integrated current [servo cycles of full excess]
};

// The window's texts as typed (a decimal comma reads as a point).
struct CurrentProtectionEntries {
  std::string maxDacVolts, instantaneousLimitA, continuousLimitA, maxInstantaneousTimeS;
};

class CurrentProtection {
 public:
  // magnetizingOutput: an induction motor's magnetizing current output (Ix77), 0 for other motors.
  // servoInterruptTime: I10 as the program keeps it [1/8388608 ms].
  CurrentProtection(link::ControllerLink& link, double magnetizingOutput, int32_t servoInterruptTime);

  // OK: checks, computes, asks where the values are doubtful, writes the three I-variables of the motor when
  // a controller is open and tells the user. answers receives the four entries once they are all given.
  // The settings when they were accepted (the window then closes); std::nullopt keeps the window open.
  std::optional<CurrentProtectionSettings> accept(int motor, const CurrentProtectionEntries& entries,
                                                  CurrentProtectionAnswers& answers);

  // The arithmetic alone, without questions: Ix69 before its limit, Ix57 and Ix58 before theirs.
  static double outputLimit(double maxDacVolts, double magnetizingOutput);
  static double continuousLimit(double continuousA, double instantaneousA);
  static double integratedCurrentLimit(double ix69, double ix57, double magnetizingOutput, double seconds,
                                       int32_t servoInterruptTime);

 private:
  link::ControllerLink& m_link;
  double m_magnetizingOutput;
  int32_t m_servoInterruptTime;
};

// The fields as text for the window: "" for an answer not given.
std::array<std::string, 4> answerTexts(const CurrentProtectionAnswers& answers);

}  // namespace kelvane::tuning
