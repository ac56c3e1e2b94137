// What the wizard chose and the tests found for one motor, kept for the whole run so pages can be rebuilt and
// later tools can use earlier results. Plain data: -999 (integers) and -999.0 (reals) mean "not set yet";
// 16-bit booleans hold -1 for true and 0 for false, as everything else in the program reads them.
#pragma once

#include <array>
#include <cstdint>

namespace kelvane::wizard {

inline constexpr int16_t kNotSet = -999;
inline constexpr int32_t kNotSetLong = -999;
inline constexpr float kNotSetReal = -999.0F;
inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

inline constexpr bool isSet(double value) {
  return value != -999.0;
}

// Motor types of the motor type page.
inline constexpr int16_t kDcBrush = 1;
inline constexpr int16_t kDcBrushless = 2;
inline constexpr int16_t kAcInduction = 3;

// Sensor codes of the feedback pages.
inline constexpr int16_t kSensorResolver = 0;
inline constexpr int16_t kSensorEncoder = 3;

struct MotorSetupRecord {
  // The motor this record belongs to (1..8); set by the reset.
  int16_t MotorNumber = 0;

  int16_t MotorType = kDcBrush;
  int16_t Linear = kFalse;
  float UnitsPerPolePair = kNotSetReal;  // [unit per pole pair] of a linear motor
  int32_t CountsPerUnit = kNotSetLong;   // [cts/unit] of a linear motor
  int16_t AutoDetectPoles = kTrue;
  int16_t AmpFaultPolarity = 0;  // 1 high-true, 0 low-true, -1 no fault input
  // Most amplifiers take the enable output; the page shows it ticked until the user says otherwise.
  int16_t UseAmpEnable = kTrue;
  int16_t KillOption = 0;  // 0 this motor, 1 its coordinate system, 2 all motors
  int16_t UseLimits = kTrue;

  // Commutation, phasing and current loop results: the values last written to these I-variables by the
  // program, compared again by CheckGlobalIVariables. -999.0 until written.
  float CurrentLoopIntegralGain = kNotSetReal;  // Ix61
  float CurrentLoopPropGain = kNotSetReal;      // Ix62
  float CommCycles = kNotSetReal;               // Ix70 commutation cycles per Ix71 counts
  float CommCycleSize = kNotSetReal;            // Ix71 [cts] per Ix70 cycles
  float CommPhaseAngle = kNotSetReal;           // Ix72
  float PowerOnPhaseAddress = kNotSetReal;      // Ix81
  float CurrentFeedbackAddress = kNotSetReal;   // Ix82
  float CommAddress = kNotSetReal;              // Ix83
  float CurrentFeedbackMask = kNotSetReal;      // Ix84
  float PowerOnPositionAddress = kNotSetReal;   // Ix10 (resolver power-on phasing writes it with Ix81)
  // Current protection: the values it last wrote (listed, not compared: tuning may change Ix69 later).
  float OutputLimit = kNotSetReal;  // Ix69
  float I2TLimit = kNotSetReal;     // Ix57
  float I2TTime = kNotSetReal;      // Ix58
  // Six-step measurement: counts between the six steps, counts per revolution of a rotary motor, poles.
  std::array<int32_t, 6> SixStepCounts = {kNotSetLong, kNotSetLong, kNotSetLong,
                                          kNotSetLong, kNotSetLong, kNotSetLong};  // [cts]
  int32_t CountsPerRev = kNotSetLong;                                              // [cts/rev]
  int16_t Poles = kNotSet;

  int32_t DacAddress = kNotSetLong;  // Ix02
  int32_t FlagWord = kNotSetLong;    // Ix25
  int16_t PositionChannel = 0;       // Ix03 channel 1..16; the motor's own number after a reset
  int16_t PositionSensor = kNotSet;
  int16_t VelocityChannel = 0;  // Ix04 channel 1..16; the motor's own number after a reset
  int16_t VelocitySensor = kNotSet;
  int16_t CommChannel = 0;  // Ix83 channel 1..16; the motor's own number after a reset
  int16_t CommDecode = 4;   // decode last read from the commutation encoder's I9xx
  // Decode of the commutation encoder as last set by the program.
  float StoredDecode = kNotSetReal;
  int16_t PhaseSensor = kNotSet;
  int16_t PickedChannel = 0;  // the motor's own number after a reset
  float HomeCapture = kNotSetReal;
  float HomeFlagSelect = kNotSetReal;
  int16_t Commutated = kFalse;
  int32_t FlagAddress = kNotSetLong;  // $C000 + 4 x index

  // Decode defaults of the position, velocity and phase channels.
  int16_t PositionDecode = 4;
  int16_t VelocityDecode = 4;
  int16_t PhaseDecode = 4;

  // Set once the motor's type has been confirmed (Continue on its motor type page succeeded); from then on a
  // switch to its tab compares its stored I-variables with the controller.
  int16_t SetupBegun = kFalse;

  // A fresh record for motor (1..8): every field at its default, the channels on the motor's own number.
  static MotorSetupRecord freshFor(int motor);
};

}  // namespace kelvane::wizard
