/*
 * Fixed texts for the current protection window: its caption, intro, the four numbered questions
 * with their unit labels, and the skip hint. It also holds the dialog messages and titles that
 * CurrentProtection::accept shows while it checks the entries. accept pairs each message with one
 * of the titles here, Bad Value, Warning or Notice, and uses Invalid Selection for an entry that
 * reads 0.
 */
#pragma once
// The texts of the current protection window, word for word as the technicians know them (their spelling
// included).

namespace kelvane::tuning::texts {

inline constexpr const char* kCurrentProtectionCaption = "Current Protection";
inline constexpr const char* kCurrentProtectionIntro =
    "In this step we will setup your current protection parameters (Ix69, Ix57 and Ix58) based on the "
    "answers to the following questions:";
inline constexpr const char* kMaxDacQuestion =
    "1. What is the maximum DAC voltage (in volts) that  can be SAFELY applied to your motor ? (0 to 10 "
    "volts)";
inline constexpr const char* kInstantaneousQuestion =
    "2. What is the Instantaneous Current Limit of your system (The lesser value between the motor and "
    "amplifier instantaneous current limit)?";
inline constexpr const char* kContinuousQuestion =
    "3. What is the Continuous Current Limit of your system (The lesser value between the motor and "
    "amplifier continuous current limit)?";
inline constexpr const char* kMaxTimeQuestion =
    "4. What is the maximum time for which the instantaneous current limit is permitted?";
inline constexpr const char* kSkipHint = "Press \"Cancel\" button if you want to skip this step";
inline constexpr const char* kUnitVolts = "volts";
inline constexpr const char* kUnitAmps = "amps";
inline constexpr const char* kUnitSeconds = "secs";

// Shown when any of the four entries is empty or does not read as a number other than 0.
inline constexpr const char* kInvalidSelection = "Please enter a valid selection!";
inline constexpr const char* kInvalidSelectionTitle = "Invalid Selection";
inline constexpr const char* kBadValueTitle = "Bad Value";
inline constexpr const char* kWarningTitle = "Warning";
inline constexpr const char* kNoticeTitle = "Notice";
// Shown when the voltage is above 10 V, and the entries are rejected.
inline constexpr const char* kDacAboveTen = "DAC can not exceed 10 volts. Please choose a valid number.";
inline constexpr const char* kDacNotPositive =
    "DAC should be larger than 0 volts. Please choose a valid number.";
// Only informs the user, because accept clamps Ix69 to 32767 and carries on.
inline constexpr const char* kIx69TooLarge =
    "Ix69 resulted from the calculation is larger than 32767. For now, 32767 will be entered.";
inline constexpr const char* kInstantaneousNotLarger =
    "Instantenuous Current Limit must be larger than Continuous Current Limit.";
// Asked as a yes/no question when the continuous limit is above 20 A. No keeps the window open.
inline constexpr const char* kContinuousLarge =
    "Your Constant Current Limit seems to be too large. Would you like to proceed?";
inline constexpr const char* kContinuousNegative =
    "Your Constant Current Limit can not be less than 0. Please re-enter the correct value";
// Asked as a yes/no question when the time is above 50 s, with the same No behaviour.
inline constexpr const char* kTimeLarge =
    "Maximum Continuous Current Time limit is larger than 50 seconds. Are you sure you want to continue?";
inline constexpr const char* kTimeNegative =
    "Maximum Continuous Current Time limit is less than 0 seconds. Please re-enter the value.";
// Only informs the user, because Ix58 is clamped to 8388607 and the settings are still sent.
inline constexpr const char* kIx58TooLarge =
    "Calculated value for Integrated Current limit is higher than maximum value of 8388607. Kelvane will "
    "enter 8388607 instead of the calculated value, but your application will be safer if you enter "
    "reasonable values";
// Shown when the computed Ix58 rounds below 1, and the entries are rejected.
inline constexpr const char* kIx58TooSmall =
    "Calculated value for Integrated Current limit is less than 1 out of 8388607. Please re-enter the "
    "values.";
// Shown when the computed Ix69 is below Ix57, after Ix58 has passed its own checks.
inline constexpr const char* kLimitsTooClose =
    "Your Continuous Current Limit may be too close to Instantenous Current Limit. Your Dac Limit may be too "
    "low. If you have an induction motor, your Magnetizing Current may be too low also. Please make "
    "approperiate adjustments.";

}  // namespace kelvane::tuning::texts
