/*
 * Holds the text constants the tuning windows show: dialog titles, button captions that change at
 * run time, and the message of each check, grouped by the window that shows them. Some are pieces
 * a caller joins with other text. kSetItToOne follows an activation lead, the following-error
 * advice takes a motor number between its two parts, and the bandwidth suggestion takes a value
 * between its head and tail. The strings keep their exact spacing, including doubled spaces and
 * trailing blanks, so editing one changes exactly what the user reads.
 */
#pragma once
// The tuning windows' own texts: captions that change at run time, titles and every message, word for word.

namespace kelvane::tuning::texts {

// Titles
inline constexpr const char* kBadValue = "Bad Value";
// Titles are passed as the caption of a message box; the shared checks and the kill button use
// kWarning, kProblem, kBadValue and kSuccess.
inline constexpr const char* kWarning = "Warning";
inline constexpr const char* kProblem = "Problem";
inline constexpr const char* kFailure = "Failure";
inline constexpr const char* kError = "Error";
inline constexpr const char* kNotice = "Notice";
inline constexpr const char* kSuccess = "Success";
inline constexpr const char* kSuggestion = "Suggestion";
inline constexpr const char* kInvalidFormatTitle = "Invalid number format";
// Ends with a trailing blank, like the matching message kept on the homing page.
inline constexpr const char* kInvalidFormat =
    "Please check the numbers you entered to make sure they are correct. ";

// Shared by the tuning windows
inline constexpr const char* kMotorKilled = "Motor killed.";
// gantryPartner picks this one when the typed number equals the motor's own number, before any
// range test.
inline constexpr const char* kGantrySameMotor =
    "Your gantry motor pair is assigned to same motor. Please re-enter the value.";
// Shown for text that is not a number, or for a partner outside 1 to 8.
inline constexpr const char* kGantryOutOfRange =
    "Your gantry motor pair is assigned incorrectly. VEXA has motor 1 to 8. Please re enter the value.";
// In confirmGantryPair, Yes here goes on to compare the two Ix30 gains; any other answer stops.
inline constexpr const char* kGantryCalibrated =
    "You requested gantry tuning. Has both motor been DAC calibrated?  ";
// Worded so that Yes means stop and check, and confirmGantryPair returns false on Yes. The 30 %
// matches gainsComparable, which accepts 0.7 to 1.3 times the first gain.
inline constexpr const char* kGantryGainsDiffer =
    "Your proportional gains in the first and second motor axis differ more than 30%. Are you using "
    "different "
    "hardware for second motor axis? If yes, you are likely to have similar gain setting for both motors. "
    "Would "
    "you like to check your second motor gain setting before going further?";
// ensureActivated appends this after the lead and a carriage return, giving for motor 1 "Motor
// #1's I100 is set to 0.\rSet it to 1 and proceed?".
inline constexpr const char* kSetItToOne = "Set it to 1 and proceed?";
inline constexpr const char* kNoGatheredData =
    "Unable to show plot because there is no gathered data in VEXA to upload.";

// Interactive tuning
inline constexpr const char* kOriginalGains = "Original Gains";
inline constexpr const char* kAutoTuneGains = "Auto Tune Gains";
inline constexpr const char* kExitTuning = "E&xit Tuning";
inline constexpr const char* kGoBackDots = "&Go back...";
// The bounds in these texts (at least 10 counts, 1 to 30000 ms) appear only as words here. A check
// that shows one of them must test the same bounds for the message to stay true.
inline constexpr const char* kStepSizeTooSmall =
    "The value for the step size must be at least 10 counts.  Please choose a valid number.";
inline constexpr const char* kStepTimeRange =
    "The value for the step time must be between 1 and 30000 msec.  Please choose a valid number.";
inline constexpr const char* kMoveSizeTooSmall =
    "The value for the move size must be at least 10 counts.  Please choose a valid number.";
inline constexpr const char* kMoveTimeRange =
    "The value for the move time must be between 1 and 30000 msec.  Please choose a valid number.";
// The two kill messages differ only in the move they name, and both say nothing was plotted.
inline constexpr const char* kStepKilled =
    "The step move was stopped: the motor was killed. Nothing is plotted; re-enable the motor to move it "
    "again.";
inline constexpr const char* kParabolicKilled =
    "The parabolic move was stopped: the motor was killed. Nothing is plotted; re-enable the motor to move "
    "it "
    "again.";
// Time-out texts for the two interactive moves, again differing only in the move they name.
inline constexpr const char* kStepTimedOut =
    "The allowed time for the step move has been exceeded.  Please check for possible fault conditions.";
inline constexpr const char* kParabolicTimedOut =
    "The allowed time for the parabolic move has been exceeded.  Please check for possible fault conditions.";

// Automatic tuning
inline constexpr const char* kBeginCaption = "&Begin PID Loop Auto-Tuning";
inline constexpr const char* kRecalculateCaption = "Recalculate Auto-Gains";
// The ranges stated here (bandwidth 0.1 to 100, damping 0.4 to 2, magnitude 1 % to 100 %) must
// match whatever test shows them.
inline constexpr const char* kBandwidthRange =
    "The value for Band Width must be between 0.1 and 100.  Please choose a valid number.";
inline constexpr const char* kDampingRange =
    "The value for Damping Ratio must be between 0.4 and 2.  Please choose a valid number.";
inline constexpr const char* kMagnitudeRange =
    "The value for the excitation magnitude must be between 1% and 100%.  Please choose a valid number.";
// The Begin and Again forms give the same 10 % warning for two moments: one asks whether to
// continue, the other whether the value is correct. The iteration messages below are paired the
// same way.
inline constexpr const char* kMagnitudeAbove10Begin =
    "The value for the excitation magnitude is greater than 10%! Do you wish to continue?";
inline constexpr const char* kMagnitudeAbove10Again =
    "The value for the excitation magnitude is greater than 10%! Is this value correct?";
inline constexpr const char* kExcitationTimeRange =
    "The value for the excitation time must be between 1 and 30000 msec.  Please choose a valid number.";
// Minimum travel must be greater than 100 counts, so 100 itself falls outside what this text
// allows.
inline constexpr const char* kMinTravel =
    "The value for the Minimum Travel distance must be greater than 100 counts.  Please choose a valid "
    "number.";
inline constexpr const char* kMaxTravelNeeded =
    "The value for the Maximum Travel distance needed. Please choose a valid number.";
inline constexpr const char* kMaxBelowMin =
    "The value for the Maximum Travel Distance must be greater than Minimum Travel Distance.  Please choose "
    "a "
    "valid number.";
inline constexpr const char* kIterationsNeededBegin =
    "User must have at least 1 iteration of testing to do tuning or calculation. Go to Advanced settings... "
    "and "
    "change the number of iterations.";
inline constexpr const char* kIterationsNeededAgain = "User must have at least 1 iteration of testing.";
inline constexpr const char* kIterationsRange =
    "The value for the iteration must be between 1 to 100.  Please choose a valid number.";
inline constexpr const char* kComputationalProblem =
    "Auto Tune Routine had a computational Problem. Please try again with different values.";
inline constexpr const char* kZeroGain = "Error, Max Hardware Gain is Zero !";
// Joined as kFollowingErrorAdvice, then the motor number, then kFollowingErrorAdviceTail, so the
// variable named is Ix30 of that motor. For motor 2 it reads "increase I230 in SMALL INCREMENTS".
inline constexpr const char* kFollowingErrorAdvice =
    "Also, go to Interactive Tuning and try Do A Step, and see if your response is at least 60% of the "
    "commanded value. If not, increase I";  // + motor + the tail below
inline constexpr const char* kFollowingErrorAdviceTail =
    "30 in SMALL INCREMENTS. (Warning! Very high gain is a Safety Hazard, as it may destabilize your "
    "system.)";
inline constexpr const char* kRunTimedOut =
    "The allowed time for completed motion has been exceeded.  Please try again.";
// Names I48 and the value 0 only as text; nothing here checks them.
inline constexpr const char* kUploadBlocked =
    "Something is preventing gathered data from being uploaded.  Make sure I48 is set to 0 and please try "
    "again.";
inline constexpr const char* kTooFewSamples =
    "Not enough samples were gathered to perform calculations.  Please try again";
inline constexpr const char* kNoMotion =
    "No motion was detected. Is your system properly powered?.  Please try again";
inline constexpr const char* kRunCancelled = "The autotune move has been cancelled.";
inline constexpr const char* kAutoTuningKilled =
    "Automatic tuning was stopped: the motor was killed. No gains were computed; nothing moves the motor "
    "again until it is enabled.";
inline constexpr const char* kNegativeTravelShort =
    "Motion detected was less than specified min travel limit.  Increase excitation time excitation "
    "magnitude or "
    "decrease min travel limit.";
// One text for each flag condition the run can report: both limits, the positive one, the negative
// one, or the amplifier fault.
inline constexpr const char* kBothLimitFlags =
    "Your Positive(-Lim) and Negative(+Lim) Flags are triggered. Check your limit switches or Ix25 value.";
inline constexpr const char* kPositiveLimitFlag =
    "Your Positive End Limit (-Lim) is triggered. Please jog your motor out of the Positive End Limit";
inline constexpr const char* kNegativeLimitFlag =
    "Your Negative End Limit (+Lim) is triggered. Please jog your motor out of the Negative End Limit";
inline constexpr const char* kAmpFaultFlag =
    "Your Amplifier Fault is triggered. Please Cycle Power or Reset your Amplifier.";
// Explains the automatic bandwidth choice before it is made; the factor of four it states is
// repeated in kSuggestionTail.
inline constexpr const char* kAutoBandwidthNotice =
    "By selecting this option, a 'safe' and conservative bandwidth will be chosen and its value will be "
    "placed in "
    "the Bandwidth text box above.  You may select a higher bandwidth of up 4 times this amount if you wish "
    "after "
    "doing an autotune with this option.";
// The chosen bandwidth goes between head and tail, and the tail begins with "Hz.". The tail's
// question treats No as carrying on with auto-tuning.
inline constexpr const char* kSuggestionHead = "We have chosen a 'safe and conservative' bandwidth of";
inline constexpr const char* kSuggestionTail =
    "Hz.  As mentioned before, you may chose a larger bandwidth of up to four times this value.  Do you wish "
    "to "
    "go back and now change this bandwidth (if you say no, the auto-tuning process will continue)?";
// For gantry fields, where only a whole motor number makes sense.
inline constexpr const char* kDecimalInGantry = "Do not enter decimal points. Enter integer";

// Filters
inline constexpr const char* kRemovePreviousFilter =
    "Please remove the previous filter before you implement a new filter.";
// Resonant and plain frequency messages share the range 1 to 100000 Hz.
inline constexpr const char* kResonantRange =
    "Valid resonant frequencies are from 1 to 100000 Hz.  Please select a proper value.";
inline constexpr const char* kFrequencyRange =
    "Valid frequencies are from 1 to 100000 Hz.  Please select a proper value.";
inline constexpr const char* kDampingRatioRange =
    "Valid damping ratio values are from 0.001 to 2.0.  Please select a proper value.";
inline constexpr const char* kCutoffPositive =
    "The cutoff frequency must be above 0 Hz.  Please select a proper value.";
// Shown when runs are compared without a step or parabolic move both before and after the new
// gains.
inline constexpr const char* kNoRunToCompare =
    "There is no run to compare yet: make a step (or parabolic move) before implementing new gains, and one "
    "after.";

}  // namespace kelvane::tuning::texts
