/*
 * Captions, dialog titles, questions and range messages for the open loop test window, plus the
 * cancelled and timed-out notices and the absolute encoder window's choices. open_loop_test.cpp
 * passes them to the dialogs; the thresholds they name (10 and 1..100 repetitions, 10% and 1..100%
 * magnitude, 1000 and 1..30000 ms) match the checks in checkEntries.
 */
#pragma once
// The texts of the open loop test window, word for word as the technicians know them (their spelling
// included), and the few the program adds for the way out of a wait.

#include <string>

namespace kelvane::commissioning::texts {

inline std::string openLoopCaption(int motor) {
  return "Open Loop Test for Motor #" + std::to_string(motor);
}
// The "&" marks the caption's keyboard accelerator letter, so it is not shown.
inline constexpr const char* kRepsCaption = "Number of &repetitions:";
inline constexpr const char* kTimeCaption = "Open Loop Time (msec):";
inline constexpr const char* kMagnitudeCaption = "&Open Loop Magnitude (%):";
inline constexpr const char* kOpenLoopButton = "Do &Open Loop Test";
inline constexpr const char* kCancelWait = "&Cancel";

inline constexpr const char* kWarningTitle = "Warning";
inline constexpr const char* kBadValueTitle = "Bad Value";
inline constexpr const char* kProblemTitle = "Problem";
// checkEntries asks this before the range check, so a typed 150 is asked about first and then
// refused with kRepsRange.
inline constexpr const char* kRepsDangerous =
    "The value for the number of repetitions is greater than 10 and potentially dangerous! Do you wish to "
    "continue?";
inline constexpr const char* kRepsRange =
    "Number of repetitions must be between 1 and 100.  Please choose a valid number.";
inline constexpr const char* kMagnitudeRange =
    "The value for the magnitude must be between 1% and 100%.  Please choose a valid number.";
// For the magnitude the order is reversed: a value outside 1..100 is refused before this question
// is asked.
inline constexpr const char* kMagnitudeLarge =
    "The value for the magnitude is greater than 10%! Do you wish to continue?";
inline constexpr const char* kTimeDangerous =
    "The value for the open loop time is greater than 1000 and potentially dangerous! Do you wish to "
    "continue?";
inline constexpr const char* kTimeRange =
    "The value for the open loop time must be between 1 and 30000 msec.  Please choose a valid number.";

// The "\r" breaks the message box text into two lines; for motor 3 it reads "Motor #3's I300 is
// set to 0." followed by the question.
inline std::string motorDisabledQuestion(int motor) {
  const std::string n = std::to_string(motor);
  return "Motor #" + n + "'s I" + n + "00 is set to 0.\rSet it to 1 and proceed?";
}

// The way out of the wait for the controller's "finished".
inline constexpr const char* kStoppedTitle = "Notice";
inline std::string openLoopCancelled(int motor) {
  return "The open loop test was stopped. Motor #" + std::to_string(motor) + " has been killed.";
}
// waitedMs is the limit from openLoopWaitLimitMs; with 3 repetitions of 500 ms it is 2 x (2 x 3 x
// 500) + 5000 = 11000.
inline std::string openLoopTimedOut(int motor, long long waitedMs) {
  return "The open loop test did not report its end (P996) within " + std::to_string(waitedMs) +
         " msec. Motor #" + std::to_string(motor) + " has been killed.";
}
inline constexpr const char* kTimedOutTitle = "Error";

// The absolute encoder window.
inline constexpr const char* kAbsEncCaption = "Absolute Encoder Selection";
inline constexpr const char* kAbsEncChoices[3] = {"Yaskawa Absolute Encoder", "Gray Scale Parallel Encoder",
                                                  "Binary Parallel Encoder"};

}  // namespace kelvane::commissioning::texts
