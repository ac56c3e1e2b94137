/*
 * Collects, as inline constexpr C strings, the captions, messages, legends, axis and unit labels,
 * save-dialog texts and button labels of the gathered-data plot window, grouped by plot kind.
 * Being inline constexpr in a header, each string has one definition shared by every file that
 * includes it. Messages come with a matching ...Title constant for the dialog caption, the way the
 * answers to the open-loop question use them. The step plot takes its title, both legends, the
 * counts and volts units and the position and output axis captions from here.
 */
#pragma once
// The texts the plot window shows, word for word as the technicians know them (their spelling included).
// The step statistics' names and captions are in step_statistics.h.

#include <array>

namespace kelvane::commissioning::texts {

inline constexpr const char* kWindowCaption = "Data Gathering Plot";
inline constexpr const char* kNoGatheredData =
    "Unable to show plot because there is no gathered data in VEXA to upload.";
inline constexpr const char* kNoGatheredDataTitle = "Error";
inline constexpr const char* kNotEnoughData = "There was not enough data. Please try again";
inline constexpr const char* kNotEnoughDataTitle = "Warning!";
inline constexpr const char* kNumericalError = "numerical error!!!!!!!";
inline constexpr const char* kNumericalErrorTitle = "Notice";
// Ends with a space, so text appended to it stands apart from the colon.
inline constexpr const char* kDateStampPrefix = "Kelvane Plot Date Stamp: ";

// Step response.
inline constexpr const char* kStepTitle = "Actual & Commanded Position (cts.) Vs. Time(msec.)";
// The step plot's two legends: Commanded names the white curve and Actual the red one, both drawn
// against the left axis in counts.
inline constexpr const char* kCommandedLegend = "Commanded";
inline constexpr const char* kActualLegend = "Actual";
inline constexpr const char* kStatisticsHeading = "Step Statistics";
inline constexpr const char* kFilterPlotData = "Filter the Plot Data";

// Parabolic move.
inline constexpr const char* kParabolicAdvice =
    "For the portions of the plot where the velocity is positive (white and red curves), the  \n"
    " following error (yellow curve) should remain relatively constant. If the following error curve  \n"
    " resembles the velocity curve, increase Ix32. Alternatively, if the following error curve  \n"
    " resembles a shape opposite to the velocity curve, decrease Ix32.                ";
inline constexpr const char* kParabolicVelocityTitle = " Velocity (cts/msec.) Vs. Time(msec.)";
inline constexpr const char* kParabolicPositionTitle = " Position (cts.) Vs. Time(msec.)";
inline constexpr const char* kParabolicAccelerationTitle = " Acceleration (cts/msec^2) Vs. Time(msec.)";
inline constexpr const char* kCmdVelocityLegend = "Cmd. Velocity (cts/msec)";
inline constexpr const char* kActVelocityLegend = "Act. Velocity (cts/msec)";
inline constexpr const char* kCmdPositionLegend = "Cmd Position(cts)";
inline constexpr const char* kActPositionLegend = "Act Position(cts)";
inline constexpr const char* kPositionLegendLabel = "--- Position (cts)";
inline constexpr const char* kCmdAccelerationLegend = "Cmd. Acceleration (cts/msec^2)";
inline constexpr const char* kActAccelerationLegend = "Act. Acceleration (cts/msec^2)";
inline constexpr const char* kFollowingErrorLegend = "Following Error (Cts.)";

// Open loop test.
inline constexpr const char* kOpenLoopTitle = "Command(bits.) & Velocity (cts/msec.) Vs. Time(msec.)";
inline constexpr const char* kCommandLegend = "Command";
inline constexpr const char* kVelocityLegend = "Velocity";
// The \n inside these warnings and advice texts fixes where their lines break, so edit them with
// those breaks in mind.
inline constexpr const char* kNegligibleVelocity =
    "!!!WARNING!!! Only negligible velocity was detected. Please check if your amplifier \n"
    "and encoder are working, or if the same DAC was assigned to another motor.";
// Ends with a line break, so anything appended after it starts on a new line.
inline constexpr const char* kReversedVelocity =
    "!!!WARNING!!! Positive command produced negative velocity. \n";
inline constexpr const char* kInvertDecodeAdvice =
    "Please click Invert Decode Direction button to correct the error.";
inline constexpr const char* kRedoCommutationAdvice =
    "Please set up the commuatation again to mach the desired decode direction!.";
inline constexpr const char* kSlipGainText =
    "This is the plot of DAC command versus velocity. \n"
    "If the slip gain is set correctly, the velocity will saturate adequetly fast enough.\n"
    "Look up the example plots to see how your plot compare. ";
inline constexpr const char* kEncoderText =
    "YOUR ENCODER IS DECODING CORRECTLY! You should see an increasing velocity \n"
    "curve during the positive segment of the current command, and a decreasing \n"
    " velocity curve during the negative segment of the current command. ";
// The question calls the velocity curve white and the command curve yellow, so it reads right only
// while the open-loop chart draws those two series in those colours.
inline constexpr const char* kOpenLoopQuestion =
    "You should see an increasing velocity curve (white) during the positive segment of the current command "
    "(yellow), and a decreasing velocity curve during the negative segment of the current command.  Looking "
    "at "
    "the graph on the left, do you observe this behavior?";

// Answers of the open loop question.
inline constexpr const char* kDecodingCorrect = "Your encoder is decoding correctly.";
// Caption for kDecodingCorrect, shown in the happy style; kDecodingSuggestion goes with
// kDecodingSuggestionTitle in the information style.
inline constexpr const char* kDecodingCorrectTitle = "Success";
inline constexpr const char* kDecodingSuggestion =
    "If positive dac causes negative acceleration, your encoder decode may be wrong. Press Invert Direction "
    "button to correct the direction.";
inline constexpr const char* kDecodingSuggestionTitle = "Suggestion";

// Beside the phase shift correction, for a motor commutated from the encoder that counted backwards.
inline constexpr const char* kPhaseShiftAdvice =
    "This motor is commutated from the encoder that counted backwards: inverting its decode would also turn "
    "the commutation around. Shift the commutation phase by 180 degrees instead, then repeat the open loop "
    "move.";

// Units of the plotted quantities and the captions of the axes.
inline constexpr const char* kUnitCounts = "cts";
inline constexpr const char* kUnitVelocity = "cts/ms";
// The step plot's control effort series uses this unit: its values are converted to volts from the
// gathered output word and drawn against the right axis captioned kOutputAxis.
inline constexpr const char* kUnitVolts = "V";
inline constexpr const char* kUnitOutputBits = "bits";
inline constexpr const char* kPositionAxis = "Position (cts)";
inline constexpr const char* kOutputAxis = "Output (V)";
// One caption covers two quantities, velocity and following error, for a chart that draws both
// against the same axis.
inline constexpr const char* kVelocityAndErrorAxis = "Velocity (cts/ms), following error (cts)";
inline constexpr const char* kFollowingErrorAxis = "Following error (cts)";
inline constexpr const char* kVelocityAxis = "Velocity (cts/ms)";
inline constexpr const char* kCommandAxis = "Command (bits of the 16-bit output)";
inline constexpr const char* kOutputColumn = "Output";

// Saving a plot.
inline constexpr const char* kSavePlotTitle = "Save plot...";
// A description followed by the wildcard in brackets, the usual form of a file-dialog filter.
inline constexpr const char* kSavePlotFilter = "PNG image (*.png)";
// Ends with "to " so the name of the file that failed can follow it directly.
inline constexpr const char* kSavePlotFailed = "The plot could not be saved to ";

// Buttons and labels of the window.
inline constexpr const char* kWarningLabel = "!!WARNING!!";
// The & marks the next letter as the button's keyboard access key, by the usual widget convention;
// it is not drawn.
inline constexpr const char* kClose = "&Close";
inline constexpr const char* kInvertDirection = "Invert Direction Decode";
inline constexpr const char* kCompensate = "Try 180 Degree Phase Shift Currection";
inline constexpr const char* kAbortFinePhase = "Abort Fine Phase Test";
inline constexpr const char* kSeeExample = "See Example";

}  // namespace kelvane::commissioning::texts
