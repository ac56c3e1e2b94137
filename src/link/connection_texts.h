// The fixed texts and titles of the connection questions and notices.
#pragma once

namespace kelvane::link::connection_text {

inline constexpr const char* kSimulationQuestion =
    "Do you want to run in simulation Run Mode? (Communication can not be established with the VEXA. Please "
    "go "
    "to the control panel and load a device to talk to VEXA.)";
inline constexpr const char* kSimulationTitle = "simulation Run Mode?";
inline constexpr const char* kTryAgain =
    "The communication to vexa has not been established. Do you want to try again? (Press Yes to try again, "
    "No "
    "to exit the program  or Cancel to run in simulation mode)";
inline constexpr const char* kBrowseInSimulation =
    "The communication to vexa has not been established. Do you want to browse the program in simulation "
    "mode? "
    "(Press No to exit the program)";
// Title of the standard boxes the start-up gives none.
inline constexpr const char* kProgramTitle = "Kelvane";
inline constexpr const char* kNotVexa =
    "It has been detected that you are not using a VEXA. Do you want to browse the program? Press cancel if "
    "you "
    "are sure that you are using a VEXA. ";
inline constexpr const char* kIsThisVexaTitle = "Is this VEXA?";

inline constexpr const char* kNotSelected =
    "You have not selected a VEXA. You will remain in simulation run mode. ";
inline constexpr const char* kCannotCommunicate =
    "You are not able to communicate to VEXA. You will remain in simulation run mode. ";
inline constexpr const char* kPerhapsVexa2 =
    "It has been detected that you are not using a VEXA, but perhaps a VEXA2 or a VexaPlus. Do you want to "
    "browse "
    "through the program? Press cancel if you are sure that you are using a VEXA. ";
inline constexpr const char* kIsItVexaTitle = "Is it VEXA?";
// startSession asks this under kWarning with Yes/No. Anything but Yes returns Outcome::Exit, so
// the M-variable download and the later session steps run only after Yes.
inline constexpr const char* kPlcWarning =
    "Your PLC 30, 31, motion program 999, I, P and M variables 1..1023 definitions will be changed. Would "
    "you "
    "like to Continue?(if you want to save them press No to exit, save the parameters and then restart the "
    "program)";
inline constexpr const char* kTerminalVexa2 =
    "It has been detected that you are using a VEXA2 or VexaPlus. Do you want to run in simulation Run Mode? "
    "Press cancel if you are sure that you are using a VEXA1. ";

// startSession shows this as information under kNotice when probeReplyFormat does not return 1,
// and then returns Outcome::Exit.
inline constexpr const char* kNotVexa1 =
    "It has been detected that you are probably not using a VEXA1!  This software is designed to work only "
    "with "
    "VEXA1.  If you are uncertain about which type of VEXA you have, contact Corvane or your Corvane "
    "representative.";
// openCommandLog writes this directly followed by the date, " ; " and the time, e.g.
// "...created:12/12/2026 ; 22:18:42", with no blank after the colon.
inline constexpr const char* kLogHeader = "Kelvane Log created:";
// The log file name handed to VexaSetCommandLogging for the open device.
inline constexpr const char* kLogFile = "vexac.log";
inline constexpr const char* kMvarFile = "Mvar.VXA";
// Not a text of the original flow: a failed download would leave the status checks reading undefined
// M-variables, so the user is told.
inline constexpr const char* kMvarNotDownloaded =
    "The M-variable definition file could not be downloaded to VEXA. The limit and amplifier fault checks of "
    "this program will not work properly. File: ";

// The simulated-system question, asked through askYesNo under kSimulatedSystemTitle; confirmed
// becomes true only on Yes.
inline constexpr const char* kSimulatedSystem =
    "Kelvane will simulate 8-axis enabled VEXA-PC. Press Yes to continue, or No to set the simulation "
    "configuration differently.";
// The same statement without the Yes/No instructions, kept as the summary in simulation.
inline constexpr const char* kSimulatedSystemSummary = "Kelvane will simulate 8-axis enabled VEXA-PC.";
inline constexpr const char* kSimulatedSystemTitle = "Simulated mode !";
inline constexpr const char* kSystemDescriptionTitle = "System Description";
// The channel texts end with a blank, and readSystemDescription adds a CR after each one. When
// connected, kIsThisCorrect follows the last text directly.
inline constexpr const char* kCompact = "You have a Vexa Compact. ";
inline constexpr const char* kChannels1To4 = "You have a VEXA with Channels 1 through 4. ";
inline constexpr const char* kChannels1To8 = "You have a VEXA with Channels 1 through 8. ";
inline constexpr const char* kAxb16 = "You also have an AXB-16 (Channels 9 through 12). ";
// Appended after kAxb16 and its CR only when I960 also reads present; no CR follows it, so
// kIsThisCorrect comes right after.
inline constexpr const char* kAxb16Option1 = "You also have an AXB-16 Option 1(Channels 13 through 16). ";
inline constexpr const char* kIsThisCorrect = "Is this correct?";

inline constexpr const char* kNotEstablished =
    "Communications with VEXA1 has not been established yet.  Would you like to establish communications "
    "now?";
inline constexpr const char* kDryRunTitle = "Dry Run Mode?";
inline constexpr const char* kDryRunNotVexa =
    "It has been detected that you are not using a VEXA, but perhaps a VEXA2 or a VexaPlus. Do you want to "
    "run in "
    "Dry Run Mode? Press cancel if you are sure that you are using a VEXA. ";
inline constexpr const char* kDryRunVexa2 =
    "It has been detected that you are using a VEXA2 or VexaPlus. Do you want to run in Dry Run Mode? Press "
    "cancel if you are sure that you are using a VEXA. ";
inline constexpr const char* kDryRunNotice =
    "This program will remain in 'dry-run' mode until\rcommunications have been successfully established.";
inline constexpr const char* kLost =
    "Communications with VEXA1 has been lost.  Would you like to re-establish communications now?";
// DrainResponses shows this under kNotRespondingTitle with stop and Yes/No after 10000 lines. Yes
// keeps draining, and the answer code is what DrainResponses returns.
inline constexpr const char* kMayBeLost =
    "Communications to VEXA may have been lost.  Do you want to keep trying?";
inline constexpr const char* kNotRespondingTitle = "VEXA Not Responding To Communications";

// Shown under kWarning when the reply to "date" does not parse; CheckFirmwareDate then returns
// false.
inline constexpr const char* kDateNotDetected =
    "The date on your VEXA1's firmware has not been detected. This version may not function properly with "
    "this "
    "software. Go to terminal window and type 'date', and see if your PROM date is after 6/1/96.";
inline constexpr const char* kDateOutdatedStart = "The date on your VEXA1's firmware \ris ";
inline constexpr const char* kDateOutdatedEnd =
    ".  This version is out dated and may not function properly with this software.  Please contact Corvane "
    "for "
    "an updated firmware version.";

// CheckControllerReset asks this when the stamp read back differs. Yes calls resetMotorSetup(0,
// true), and a new stamp is written whatever the answer.
inline constexpr const char* kResetDetected =
    "It has been detected that VEXA has been possibly reset.  As a result, some or all of the I-variables "
    "set so "
    "far have been changed.  To ensure successful tuning, you should start motor setup for all motors all "
    "over "
    "again.  Do you wish to do this (recommended)?";

// Box titles: kWarning for the PLC question, firmware, download and reset messages; kNotice for
// the exit notice after the reply-format probe.
inline constexpr const char* kWarning = "Warning";
inline constexpr const char* kNotice = "Notice";

}  // namespace kelvane::link::connection_text
