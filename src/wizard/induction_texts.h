/*
 * Holds the dialog captions, messages, button labels and titles used by the slip gain estimate
 * window and the tuning window. A few small builders insert the motor number directly before the
 * variable suffix, so motor 1 with suffix 78 reads I178.
 */
#pragma once
// The texts of the induction motor windows, word for word as the technicians know them (their spelling
// included).

#include <string>

namespace kelvane::wizard::texts {

inline constexpr const char* kInductionEstimateCaption = "Induction Motor Tuning";
// The numbers quoted here match kLargestSlipGain and kSafeSlipGain in the estimate code, and 1000
// / 8388607 ≈ 0.000119. If either constant changes, this text must change with it.
inline constexpr const char* kEstimateIntro =
    "Please provide the following information from your motor name plate and amplifier. Then click on the "
    "\"Calculate Approaximate Slip Gain\" button. If you are not sure about any of the values here then slip "
    "gain (Ix78) value of 1000 will be used as the initial value of slip gain . (The maximum value allowed "
    "is "
    "8388607, which corresponds to slip gain of 1.0. Therefore 1000 is a slip gain of about 0.000119)";
// This label is quoted again inside kEstimateIntro and kMissingNamePlate, so those texts name the
// button the user actually sees.
inline constexpr const char* kCalculateSlipGain = "Calculate Approaximate Slip Gain";
inline constexpr const char* kEstimateAnnouncement =
    "In the following screen an approaximate value for the slip gain (Ix78) for this motor will be estimated "
    "based on information from the motor name plate details.";
// Shown when every entry is a number but one of them is not positive, or the pole count is
// unknown. The estimate then returns 1000.
inline constexpr const char* kInadequateNamePlate =
    "The information provided is either inaccurate(negative values) or inadaquet. If correct values for the "
    "parameters are unavailable, the slip gain for your motor will be set to a safe value of 1000.";
// Shown when any name plate entry is not a number. The slip gain text stays as it was.
inline constexpr const char* kMissingNamePlate =
    "You did not enter all the necessary parameters. Enter the required values in the text boxes, and press "
    "the 'Calculate Approaximate Slip Gain' button again.";
inline constexpr const char* kSlipGainInvalid =
    "The value for slip gain is not valid. Please enter a valid number.";
// Asked with Yes/No for values above 84000. Only Yes lets the value be written.
inline constexpr const char* kSlipGainLarge =
    "The value for slip gain is larger than 10%. Are you sure you want to proceed?";
// Follows any answer other than Yes to kSlipGainLarge, and the window stays open.
inline constexpr const char* kSlipGainNotSet =
    "The value for slip gain is not set. Please re-enter the value";
// Example: slipGainSet(1, "3093") yields "The value for slip gain I178 has been set to 3093."
inline std::string slipGainSet(int motor, const std::string& value) {
  return "The value for slip gain I" + std::to_string(motor) + "78 has been set to " + value + ".";
}

inline constexpr const char* kInductionTuningCaption =
    "Induction Motor Slip Gain And Magnetizing Current Tuning";
// Asked as the tuning window opens when the controller reports Ix77 = 0. Yes puts 1000 into the
// entry and No keeps 0. kSlipGainZero does the same for Ix78.
inline constexpr const char* kMagnetizingZero =
    "The value for the magnetizing current must be larger than 0 for induction motor to do open loop and "
    "closed loop moves.  Would you want Kelvane to choose a value for you?.";
inline constexpr const char* kSlipGainZero =
    "The value for the slip gain must be larger than 0 for induction motor to do open loop and closed loop "
    "moves.  Would you want Kelvane to choose a value for you?.";
// These are the range messages of the move entry checks, each shown under kBadValueTitle for the
// first entry that fails.
inline constexpr const char* kMagnitudeRange =
    "The value for the magnitude must be between 1% and 100%.  Please choose a valid number.";
inline constexpr const char* kTimeRange =
    "The value for the open loop time must be between 1 and 30000 msec.  Please choose a valid number.";
inline constexpr const char* kSlipGainRange =
    "The value for the slip gain must be between 0 and 8388606 .  Please choose a valid number.";
inline constexpr const char* kMagnetizingRange =
    "The value for the mag. current must be between 1 and 30000.  Please choose a valid number.";
// Shown when any of the four move entries is not a number.
inline constexpr const char* kMissingMoveEntries =
    "You did not enter all the necessary parameters. Enter the required values in the text boxes, and press "
    "the 'Do Open Loop Move' button again.";
// For motor 3 this reads "...variable I301 =0...". It is asked when Ix01 reads 0 before an
// open-loop move, and declining cancels the move.
inline std::string commutationDisabled(int motor) {
  return "The commuatation enable variable I" + std::to_string(motor) +
         "01 =0. May I enable it by setting it "
         "to 1?";
}
inline std::string commutationEnabled(int motor) {
  return "I" + std::to_string(motor) + "01 is set to 1.";
}
// Shown when the tuning window closes and no open-loop move has reached the fault checks since a
// controller-backed open.
inline std::string magnetizingNotTested(int motor) {
  return "For safety consideration, the new value for the magnetizing current(I" + std::to_string(motor) +
         "77) will not be implemented until this setting is tested with an open loop move.";
}
inline constexpr const char* kMotorKilled = "Motor killed.";
// These two captions title the progress window, first for the magnetizing wait and then for the
// move itself.
inline constexpr const char* kMagnetizingCaption = "Magnetizing The Rotor For Testing...";
inline constexpr const char* kOpenLoopCaption = "Open Loop Test In Progress...";
// Shown when the upload after a finished move returns no velocity data.
inline constexpr const char* kNoGatheredData =
    "Unable to show plot because there is no gathered data in VEXA to upload.";
inline constexpr const char* kOpenLoopMoveButton = "Do Open Loop Move";
inline constexpr const char* kExamplePlotsButton = "Example Plots";

// The example pictures: what each shows.
inline constexpr const char* kExampleCaptions[3] = {
    "Fig 1: Slip gain is well tuned. Notice linear and fast inclination of velocity curve, and slight "
    "overshoot.",
    "Fig 2: Slip gain is low. Notice slower and non-linear inclination of the velocity curve (due to damped "
    "response).",
    "Fig 3: Slip gain is high. Notice that steady state velocity is lower and overshoot is too large."};

// Dialog titles, each passed together with a style that sets the buttons and icon.
inline constexpr const char* kNoticeTitle = "Notice";
inline constexpr const char* kWarningTitle = "Warning";
inline constexpr const char* kBadValueTitle = "Bad Value";
inline constexpr const char* kErrorTitle = "Error";
inline constexpr const char* kSuccessTitle = "Success";

// The procedure beside the tuning window, for motor n.
std::string slipTuningProcedure(int motor);

}  // namespace kelvane::wizard::texts
