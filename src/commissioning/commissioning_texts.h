/*
 * Every text is a plain constant, apart from three small builders that splice a motor number or a
 * reason into fixed wording. Nothing here checks a value: the ranges the texts quote (500 to 10000
 * msec, 1% to 100%, 1 to 30000 msec) are not enforced by this header. Several texts end in a space
 * or a colon, or stop mid-sentence, and only read whole with what is shown after them.
 */
#pragma once
// The fixed texts of the commissioning tests (output offset calibration, six-step test, commutation size,
// phasing, resolver power-on phasing), exactly as the user sees them.

#include <string>

namespace kelvane::commissioning::texts {

// --- Output offset calibration ---
inline constexpr const char* kCalibrationMessage =
    "The DAC is now being calibrated, please wait.  Select Cancel or press the Escape key to abort the "
    "test...";
// Ends with a space, as kNotCalibrated, kCheckNumbers and kMagnitudeBlank do, which keeps words
// apart when another text follows.
inline constexpr const char* kCalibrationLimit =
    "The DAC offset may be greater than your Maximum DAC voltage limit. If this is the case, you may want to "
    "increase the limit or adjust the pot of your amplifier. Also, your encoder decode may be set wrong. "
    "Move "
    "the motor rotor to positive direction, and see if it is decoding in correct direction. If it is so, you "
    "may have to swap the DAC leads to the amplifier to change the DAC polarity. ";
inline constexpr const char* kNotCalibrated =
    "The DAC has not been calibrated. It is possible that your encoder decode is set wrong. Move the motor "
    "rotor to positive direction, and see if it is decoding in correct direction. If it is so, you may have "
    "to "
    "swap the DAC leads to the amplifier to change the polarity. ";
// Stops after "less than ", as kStepTooSmall stops after "larger than ": the limit has to be
// appended for the sentence to end.
inline constexpr const char* kStepTooBig = "Your Calibration step size is too big. Please make it less than ";
inline constexpr const char* kStepTooSmall =
    "Your Calibration step size is too small. Please make it larger than ";
inline constexpr const char* kVoltageTooBig =
    "Your Maximum DAC voltage limit is too big. Maximum DAC voltage is +10 to -10 volt for VEXA, so if it is "
    "larger than 3 volts  you may want to adjust the amplifier bias potentiometer, so the amplifier will not "
    "saturate with reasonable command.";
// Also open-ended after "at least ": a number has to follow.
inline constexpr const char* kVoltageTooSmall =
    "Your Maximum DAC voltage limit may be too small, so this routine may not work. Please make it at least ";
inline constexpr const char* kCheckNumbers =
    "Please check the numbers you entered to make sure they are correct. ";

// --- Six-step test ---
inline constexpr const char* kMagnitudeBlank =
    "The value for the magnitude is greater than 100 percent or you have left it blank! Put proper value, "
    "between 0  to 100 percent. ";
// Phrased as a question that needs a Yes or No, as kPhaseTimeAbove20 is.
inline constexpr const char* kMagnitudeAbove10 =
    "The value for the magnitude is greater than 10%! Do you wish to continue?";
inline constexpr const char* kChooseSelection = "Please choose a valid selection!";
inline constexpr const char* kBadTime =
    "Please choose a valid selection for Time! Valid Selections are between 500 and 10000 msec.";
// Begins with a space, unlike the other titles.
inline constexpr const char* kSixStepTitle = " 'Six Step' test in progress...";
inline constexpr const char* kDownloadingTitle = "Kelvane is downloading Six Step Test PLC to VEXA. ";
inline constexpr const char* kDownloadingText = "Please wait...";
inline constexpr const char* kNoEncoderCounts =
    "No encoder counts were detected.  Please check your encoder connections to VEXA (is the encoder getting "
    "power?) and re-do the Six Step Test (perhaps with a larger current % value).";
// Ends with a colon; kRedoSixStep and kReenterEncoder read as the choices that follow it.
inline constexpr const char* kUnevenSteps =
    "One or more of the measured steps indicate a potential problem. You may either:";
inline constexpr const char* kRedoSixStep =
    "Check your hardware and encoder connections and redo the Six Step Test (perhaps with a higher voltage).";
inline constexpr const char* kReenterEncoder =
    "Re-enter the information you specified about your encoder channel.";

// --- Commutation size ---
inline constexpr const char* kBadUnitsPerPolePair =
    "You must select a proper value for the number of units per pole pair!";
inline constexpr const char* kBadCountsPerUnit =
    "You must select a proper value for the number of encoder counts per unit!";
inline constexpr const char* kBadCounts = "You must select a proper value for the number of encoder counts!";
inline constexpr const char* kBadPoles =
    "You must select a proper value for the number of poles on this motor!";
// Ends with a colon; kRedoWithHigherPwm, kReenterMotor, kIgnoreProblem and kRedoWithHigherVoltage
// read as its choices.
inline constexpr const char* kCountsBelowMeasured =
    "Your specified number of encoder counts per revolution is less than the measured number of encoder "
    "counts "
    "per commutation cycle.  To resolve this improper information, you may:";
inline constexpr const char* kRedoWithHigherPwm = "Redo the Six Step Test with a higher selected PWM signal.";
inline constexpr const char* kReenterMotor = "Re-enter the information you specified about your motor.";
inline constexpr const char* kIgnoreProblem = "Ignore the problem and continue...";
inline constexpr const char* kRedoWithHigherVoltage = "Redo the Six Step Test with a higher voltage signal.";

// --- Phasing ---
inline constexpr const char* kPhaseMagnitudeRange =
    "The value for the magnitude must be between 1% and 100%.  Please choose a valid number.";
inline constexpr const char* kPhaseTimeAbove20 =
    "The value for the time is greater than 20seconds! Do you wish to continue?";
inline constexpr const char* kPhaseTimeRange =
    "The value for the open loop time must be between 1 and 30000 msec.  Please choose a valid number.";
inline constexpr const char* kPhased = "Your motor is now Phased.";
inline constexpr const char* kPhasingStopped =
    "Phasing was stopped: the motor was killed while its rotor was held. The phase position was not set; "
    "phase the motor again before you close a loop.";
// Lower-case clauses without a full stop, as kPhasingLimit, kPhasingNotHeld and kPhasingLinkLost
// are: they fit the why of phasingFailed.
inline constexpr const char* kPhasingAmpFault =
    "the amplifier reported a fault while the current held the rotor";
inline constexpr const char* kPhasingLimit = "a limit switch came on while the current held the rotor";
inline constexpr const char* kPhasingNotHeld =
    "the amplifier went off while the current held the rotor (the motor was killed or VEXA restarted)";
inline constexpr const char* kPhasingLinkLost = "VEXA stopped answering while the motor was phased";
// For motor 2 the text begins "VEXA did not take the kill of motor #2:".
inline std::string killRefused(int motor) {
  return "VEXA did not take the kill of motor #" + std::to_string(motor) +
         ": the motor may still be energised. Kill it by hand (Ctrl+K or the amplifier's own switch).";
}
// why must not be null. With kPhasingLimit the text reads "The motor was NOT phased: a limit
// switch came on while the current held the rotor. The motor was killed...".
inline std::string phasingFailed(const char* why) {
  return std::string("The motor was NOT phased: ") + why +
         ". The motor was killed and its settings were put back. Please remove the cause and phase it again.";
}
inline constexpr const char* kAnotherOpenLoop =
    "Please perform another open loop move so that we may verify proper operation.";
inline constexpr const char* kAnotherFinePhase =
    "Please perform another fine phase session so that we may verify proper operation.";

// --- Resolver power-on phasing ---
inline std::string noResolverAnswers(int motor) {
  // The number is turned into text once and used in both places; for motor 3 the text says "M375
  // reads 0".
  const std::string m = std::to_string(motor);
  return "No resolver answers at the DIP switch setting and channel chosen: M" + m +
         "75 reads 0. Check the converter board's switches, its channel and the resolver's cable, or go back "
         "and "
         "choose the encoder as the phase reference sensor. Nothing was written.";
}
inline constexpr const char* kCommutationDone =
    "You have successfully completed the commutation setup.  We will now proceed to tune the position or "
    "velocity loop. WARNING: Be sure you do not lose your phase position information as this may cause "
    "castastrophic failure such as runaway.  This can happen if you either reset VEXA or lose power to the "
    "sensors.";

}  // namespace kelvane::commissioning::texts
