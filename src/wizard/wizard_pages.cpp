// The wizard's pages, one description each, in page order: what the page shows, how its controls are filled,
// what Continue does and where Continue and Back lead. A new page action is one entry here; the helpers it
// calls live with the engine (page_presets.cpp, page_choices.cpp).
#include <cmath>
#include <cstdlib>

#include "link/command_text.h"
#include "wizard/number_text.h"
#include "wizard/page_description.h"
#include "wizard/page_settings.h"
#include "wizard/page_texts.h"
#include "wizard/wizard_engine.h"

namespace kelvane::wizard {
namespace {

// A one-character string of kLineBreak, joined between the sentences of the page texts.
const std::string LB(1, kLineBreak);

// Asked by page 20's Continue while tuning is still pending; any answer but yes keeps the wizard
// on the page.
const char* const kSkipTuningQuestion =
    "Are you sure you want to SKIP position loop tuning?  (If so, make sure you have previously set the PID "
    "gains for the position loop.)";

// Serves as the appliesTo of the induction variant of page 9, and in the routes of pages 7 and 11.
bool isInduction(const PageFacts& f) {
  return f.kind == MotorKind::Induction;
}

// Back from the commutation pages: a DC brush motor walks them one by one, a commutated one returns to
// page 4.
int backToFlags(int page, const PageFacts& f) {
  // Back from page 7, for example, gives 4 for a commutated motor and 6 for a DC brush motor.
  return f.commutated() ? 4 : page - 1;
}

// Builds page 7's text from the six-step counts. The total is the sum of their magnitudes, so
// steps of 100, -98, 102, -100, 99 and -101 give 600 cts. The rest asks for linear or rotary data,
// with the decode multiplier taken from timesText.
std::string commutationSizeText(const PageFacts& f) {
  std::string t = "The measured number of encoder counts between steps are as follows:" + LB;
  long total = 0;
  // Only entries 1..6 are read; pageFacts fills exactly those, and sixSteps[0] is not used.
  for (int k = 1; k <= 6; ++k) {
    t += numberText(f.sixSteps[k]) + " ";
    total += std::labs(f.sixSteps[k]);
  }
  t += LB + "The total measured number of encoder counts per commutation cycle is" + numberText(total) +
       " cts." + LB + LB + "We now need some information about your motor. ";
  if (f.linear) {
    t +=
        "Please select your units (inches or mm), the distance between pole pairs, and the number of encoder "
        "counts " +
        timesText(f.commDecode) +
        " per unit (as determined by your linear encoder). You may have to refer to your encoder/motor "
        "manual.  "
        "Select 'Continue' to proceed to the next step when finished.";
  } else {
    t += "Please supply the total number of encoder counts " + timesText(f.commDecode) +
         " per revolution of the motor.  Also, if you wish, indicate the number of poles this motor has.  "
         "Select 'Continue' to proceed to the "
         "next step.";
  }
  return t;
}

std::string feedbackSensorText(FeedbackLoop loop) {
  // The position and velocity sensor pages differ only in the loop's name.
  return std::string(loop == FeedbackLoop::Position
                         ? "We will now choose a feedback sensor for the motor's position loop.  "
                         : "We will now choose a feedback sensor for the motor's velocity loop.  ") +
         LB + LB + "Please make a selection from the shown choices and select 'Continue'.";
}

// Shared by pages 12, 13, 17 and 18; resolver picks the channel wording and velocity the feedback
// wording.
std::string feedbackChannelText(FeedbackLoop loop, bool resolver) {
  const bool velocity = loop == FeedbackLoop::Velocity;
  std::string t = velocity ? "Motor position control by VEXA requires on-going velocity feedback. "
                           : "Motor position control by VEXA requires on-going position feedback. ";
  t += resolver ? "Please select the channel to be used." : "Please select the encoder channel to be used.";
  t += LB + LB;
  // The velocity encoder page asks for nothing more.
  if (resolver || !velocity) t += "Please make a selection from the shown choices and select 'Continue'.";
  return t;
}

std::string decodeTestText(FeedbackLoop loop, int channel) {
  std::string t =
      loop == FeedbackLoop::Velocity
          ? "We will now do an Open Loop Move to determine the velocity encoder direction decode and set I"
          : "We will now do an Open Loop Move to determine the encoder direction decode and set I";
  // The decode I-variable named is 895 + 5 * channel, so channel 3 gives I910.
  return t + std::to_string(895 + 5 * channel) + "." + LB +
         " This is needed to get correct polarity for closing the position servo loop.Also, please choose "
         "either x4, x2 or x1 quadrature decode. "
         "Note that x4 quadrature decode is the default and is the most commonly used." +
         LB + LB + "WARNING!!!! Your motor may run away.TO AVOID INJURY AND BREAKAGE, " + LB +
         "MAKE SURE YOUR LOAD IS DETACHED FROM MOTOR!!!!!! ";
}

}  // namespace

// A friend of WizardEngine: the entries' presets and page actions reach the engine's page helpers.
const std::vector<PageDescription>& pageTable() {
  using E = WizardEngine;
  using F = const PageFacts&;
  // Built once, on the first call, and shared by pageDescription and the engine. Entries run in
  // page order, and page 9 has two. The induction entry, with its appliesTo, must stay before the
  // general one, because pageDescription returns the first entry that matches.
  static const std::vector<PageDescription> table{
      {
          .page = 0,
          .title = "System Description",
          .panels = {Panel::SSPSystem},
          .preset = [](E& e) { e.m_frame.systemPanelEnabled = e.m_systemPanelEnabled; },
          .onContinue =
              [](E& e, int16_t&) {
                // Limits the motor tabs and, with an open link, sends the conversion table; page
                // 0's Continue always succeeds.
                e.confirmSystemDescription();
                return 1;
              },
      },
      {
          .page = 1,
          .title = "Global Servo Frequency Selection ",
          .text =
              [](F) {
                return "Your choices for the servo frequency will determine the performance of your servo "
                       "loop and commutation. This software assumes that it is set to factory default value. "
                       "If you know the E-jumpers have been set differently than factory default, you may "
                       "need to physically examine the VEXA board's E-jumper settings and make corrections "
                       "here to ensure valid interface of the software and the hardware. If you feel that "
                       "there is any discrepancy in E-jumper set up, "
                       "please power off the VEXA and examine it. " +
                       LB + LB + "Afterwards, select 'Continue' to proceed to the next step...";
              },
          .helpTopic = 3,
          .panels = {Panel::SSSerClk},
          .preset =
              [](E& e) {
                auto& c = e.m_controls.servoClock;
                // The labels are worked out from the current phase clock option and E-jumper boxes
                // only while still empty, so a choice already made is not overwritten when the
                // page is shown again.
                if (c.lbl_I10.empty()) {
                  // Show what the present choices give before the first click; nothing is sent until the
                  // user chooses.
                  const ServoFrequency shown = servoFrequency(c.phaseClockOption, c.eJumperTicked);
                  c.lbl_I10 = shown.i10Label;
                  c.lbl_SIT = shown.timeLabel;
                }
                // Tabs above the system's motor count are disabled each time this page is shown.
                e.m_host.limitMotorTabs(motorCount(e.m_systemChannels));
                // Showing the global page puts every motor back on page 1, so selecting a motor's
                // tab afterwards opens it at page 2.
                for (int motor = 1; motor <= kMotorCount; ++motor) e.m_setup.PageOfMotor(motor) = 1;
              },
          .onContinue =
              [](E& e, int16_t&) {
                // With an open link, the servo interrupt time is read from I10; otherwise the
                // value held before stays.
                if (e.open()) e.m_servoInterruptTime = e.query(link::IVariableName(10));
                e.m_frame.mainTabEnabled = true;
                return 1;
              },
      },
      {
          .page = 2,
          .title = "Motor Type Selection",
          .text =
              [](F f) {
                return "Our next step is to specify the motor type. "
                       "Please select motor type for Motor #" +
                       numberText(f.motor) + ". " + LB +
                       "Don't forget to also specify if you have a conventional rotary or a linear motor, "
                       "if you have a DC brushless motor. " +
                       LB + LB +
                       "When you have made your selection, click on the 'Continue' button to proceed to the "
                       "next "
                       "step...";
              },
          .helpTopic = 4,
          .panels = {Panel::MtrTypePanel},
          .preset =
              [](E& e) {
                // Goes through the same handler as a click, so the stored motor type is shown and
                // its effects apply; the rotary box is reset to rotary on every showing.
                e.selectMotorType(e.record().MotorType);
                e.m_controls.motorType.rotary = true;
              },
          .onContinue =
              [](E& e, int16_t&) {
                // The record keeps the linear flag as kTrue or kFalse, the inverse of the rotary
                // box.
                e.record().Linear = e.m_controls.motorType.rotary ? kFalse : kTrue;
                e.record().SetupBegun = kTrue;
                return 1;
              },
      },
      {
          .page = 3,
          .title = "DAC Channel Selection",
          .text =
              [](F f) {
                const int m = f.motor;
                // When no free output is recommended (0 or below), the motor's own number is
                // suggested.
                const int dac = f.recommendedDac > 0 ? f.recommendedDac : m;
                if (!f.commutated()) {
                  return "Please choose the DAC output channel you will use for Motor #" + trimmedNumber(m) +
                         ".  " + "For a DC brush motor, you should use DAC channel " + numberText(dac) +
                         ".  " + LB + LB + "When you have made your choices, select 'Continue'...";
                }
                // A commutated motor uses a pair: pair n is channels 2n-1 and 2n, so pair 2 gives
                // 3 and 4.
                return "Please choose the DAC pair output you will use for motor #" + trimmedNumber(m) +
                       ".  " +
                       "For a DC brushless or an AC Induction motor, you probably are using DAC channel " +
                       numberText(2 * dac - 1) + " and " + numberText(2 * dac) + ".  " + LB + LB +
                       "When you have made your choices, select 'Continue'...";
              },
          .helpTopic = 5,
          .panelsFor = [](F f) -> std::vector<Panel> {
            // Chosen from the facts, so a DC brush motor sees single channels and a commutated one
            // sees pairs.
            return {f.commutated() ? Panel::SSPDacPair : Panel::DACChannelPanel};
          },
          .preset =
              [](E& e) {
                auto& c = e.m_controls.dac;
                // Only channels present in the system are enabled, both as single outputs and as
                // pairs.
                c.enabledDacs = e.channelOptions();
                c.enabledPairs = existingDacPairs(e.m_systemChannels, e.m_expansionBoard);
                // The motor's own channel is recommended, unless another motor of this run drives it.
                if (e.record().Commutated == kFalse) {
                  // The option is cleared to -1 first, and then selectDac picks one through the
                  // click handler; the pair branch below does the same with selectDacPair.
                  c.dacOption = -1;
                  e.selectDac(e.freeDacOption(e.currentMotor() - 1, false));
                } else {
                  c.dacPairOption = -1;
                  e.selectDacPair(e.freeDacOption(e.currentMotor() - 1, true));
                }
              },
          .onContinue =
              [](E& e, int16_t&) {
                // Filled when page 3 is left, so page 4 finds the flag channel list ready; page
                // 4's preset fills it only when it is still empty.
                e.fillFlagCombo();
                return 1;
              },
          .back = [](F) { return 2; },
      },
      {
          .page = 4,
          .title = "Amp Fault and Position Limit Selection",
          .text =
              [](F f) {
                return "Specify the input channel you wish to use for Motor #" + trimmedNumber(f.motor) +
                       ". " + LB +
                       "VEXA needs to know whether Amp Fault signal is High-true, Low-true, or Disabled "
                       "(None). "
                       "Also, you must specify if you wish to use the Amp Enable and Position limits." +
                       LB + LB +
                       "After setting the radio buttons to your settings, press 'Continue' to proceed to the "
                       "next "
                       "step...";
              },
          .helpTopic = 6,
          .panels = {Panel::AmpFaultPanel, Panel::TestForFlag},
          .timers = {PageTimer::Timer1},
          .preset =
              [](E& e) {
                // The options are refreshed from the record each time the page is shown.
                auto& c = e.m_controls.flags;
                const MotorSetupRecord& r = e.record();
                if (c.flagComboItems.empty()) e.fillFlagCombo();
                // Polarity 1 selects the first option, 0 the second, and any other value the third
                // (none).
                c.ampFaultOption = r.AmpFaultPolarity == 1 ? 0 : r.AmpFaultPolarity == 0 ? 1 : 2;
                c.ampEnableOption = r.UseAmpEnable != kFalse ? 0 : 1;
                c.killOption = r.KillOption;
                // Option 0 means the position limits are used and option 1 that they are not; the
                // amp enable choice follows the same order.
                c.posLimOption = r.UseLimits != kFalse ? 0 : 1;
                // Sends Ix25 built from these choices, but only when it differs from the word last
                // written.
                e.applyFlagWord();
              },
          .onContinue =
              [](E& e, int16_t&) {
                e.m_host.refreshIVariableList();
                // Continue always succeeds. The route then sends commutated motors to the
                // commutation pages (5) and DC brush motors to the position sensor page (11).
                return 1;
              },
          .next = [](F f) { return NextStep{f.commutated() ? 5 : 11}; },
          .back = [](F) { return 3; },
      },
      {
          .page = 5,
          .title = "'On-Going' Commutation Feedback Selection...",
          .text =
              [](F) {
                return "Motor commutation by VEXA requires an on-going commutation feedback. This is "
                       "normally done through the an incremental encoder or a resolver. "
                       "Please select the encoder channel to be used." +
                       LB + LB +
                       "Also, please choose quadrature decode. "
                       "WARNING!!! IF YOU ARE USING RDX-2 R TO D BOARD, DECODE MUST BE SET TO 7!!!.";
              },
          .helpTopic = 7,
          .panels = {Panel::EncoderPanel, Panel::SSPCom},
          .timers = {PageTimer::Timer4},
          .loop = FeedbackLoop::Commutation,
          .preset =
              [](E& e) {
                // The encoder options are limited to the channels present.
                e.m_controls.encoder.enabledEncoders = e.channelOptions();
                // Before page 5's count is read, an inactive motor is activated (Ix00=1) after the
                // user is told.
                e.activationCheck("moniter the encoder count as you turn or move the motor rotor.");
                e.readPage5();
              },
          .onContinue =
              [](E& e, int16_t&) {
                // Options 0..15 are stored as channels 1..16.
                e.record().CommChannel = static_cast<int16_t>(e.m_controls.encoder.encoderOption + 1);
                return 1;
              },
          .back = [](F f) { return backToFlags(5, f); },
      },
      {
          .page = 6,
          .title = " Six-Step  Test...",
          .text =
              [](F f) {
                // The decode I-variable named follows the motor number as 895 + 5 * motor, so
                // motor 2 gives I905. Continue hands the test to the host, whose result decides
                // the move and which may set the page itself.
                return std::string(f.linear ? "Now we will attempt to move the motor through one commutation "
                                              "cycle. "
                                            : "Now we will attempt to rotate the motor shaft through one "
                                              "commutation cycle. ") +
                       "This test will determine the correct polarity for the encoder's decode setting and "
                       "estimate the number of encoder counts per commutation cycle. "
                       "After the test, the correct values for encoder decode I-variable I" +
                       std::to_string(895 + 5 * f.motor) +
                       " and commutation I-variables Ix70, Ix71 and Ix72 will be set. " + LB +
                       "Please select a safe DAC output percentage and step-time for the test and choose "
                       "'Continue'. " +
                       LB + LB +
                       "WARNING! ALL CLOSED LOOP MOTOR WILL BECOME OPEN LOOP, AND ANY MOTOR WITH VERTICAL "
                       "LOAD MUST BE "
                       "BREAKED OR PUT IN SAFE POSITION. ";
              },
          .helpTopic = 9,
          .panels = {Panel::SixTestPanel},
          .onContinue = [](E& e, int16_t& page) { return e.m_host.continueSixStep(page); },
          .back = [](F f) { return backToFlags(6, f); },
      },
      {
          .page = 7,
          .title = "Commutation Size Verification",
          .text = commutationSizeText,
          .helpTopic = 10,
          .panelsFor = [](F f) -> std::vector<Panel> {
            // Linear motors get the units-and-pole-pitch panel; rotary motors get the
            // counts-per-revolution panel.
            return {f.linear ? Panel::LinMtrCommPanel : Panel::RotMtrCommPanel};
          },
          .preset =
              [](E& e) {
                auto& c = e.m_controls.commutationSize;
                const MotorSetupRecord& r = e.record();
                // Values not set give empty text; the units per pole pair are rounded to a whole
                // number.
                c.UnitsPerCommText =
                    isSet(r.UnitsPerPolePair) ? trimmedNumber(std::lround(r.UnitsPerPolePair)) : "";
                c.CtsPerUnitText = isSet(r.CountsPerUnit) ? trimmedNumber(r.CountsPerUnit) : "";
                c.CtsPerRevText = isSet(r.CountsPerRev) ? trimmedNumber(r.CountsPerRev) : "";
                // The multiplier label follows the commutation decode held in the record.
                c.TimesLabel = timesText(r.CommDecode);
                c.autoDetectPoles = r.AutoDetectPoles != kFalse;
                e.presetPoles();
              },
          .onContinue = [](E& e, int16_t& page) { return e.m_host.continueCommutationSize(page); },
          // An induction motor is not phased: the current protection window, then its slip and flux page.
          .next =
              [](F f) {
                // The second field asks nextButton to show the current protection window first;
                // motors other than induction go to phasing page 8.
                return isInduction(f) ? NextStep{9, true} : NextStep{8};
              },
          .back = [](F f) { return backToFlags(7, f); },
      },
      {
          .page = 8,
          .titleFor = [](F f) { return "Motor #" + trimmedNumber(f.motor) + " Phasing...."; },
          .text =
              [](F) {
                return "This test will locate the motor's approximate zero phase position which is necessary "
                       "for "
                       "commutation. " +
                       LB + LB +
                       "Please select the 'Phase This Motor' button for the test and choose 'Continue'. ";
              },
          .helpTopic = 12,
          .panels = {Panel::PhasingPanel},
          .next =
              [](F f) {
                // A commutated motor sees the current protection window before page 9.
                return NextStep{9, f.commutated()};
              },
          .back = [](F f) { return backToFlags(8, f); },
      },
      {
          .page = 9,
          .appliesTo = isInduction,
          .title = "Slip Gain And Magnitizing Current Selection",
          .text = [](F) -> std::string {
            return "Now that we have set commutation encoder variables, the slip gain and the magnitizing "
                   "current must be chosen according to data from your system. Please click Slip Gain "
                   "Estimation button first and enter approperiate values. Then click Slip Gain And "
                   "Magnetizing Current Inter-Active Tuning button to enter "
                   "approperiate value of Magnetizing Current and test it by pressing Do Open Loop Move.";
          },
          .helpTopic = 16,
          .panels = {Panel::SlipMagPanel},
          .next = [](F) { return NextStep{11}; },
          .back = [](F) { return 4; },
      },
      {
          .page = 9,
          .title = "Applying the Phase Register Value",
          .text =
              [](F) {
                return "Now that we have phased the motor, we must apply the resulting phase register value. "
                       " Depending on the type of sensor you are using for commutation, there are three "
                       "choices:  (a) Motionless Fine Phasing, "
                       "(b) Motionless Rough Phasing (followed by movement to a reference)," +
                       LB +
                       "(c) Rough Phasing with Motion (followed by movement to a reference), For choice (a), "
                       "you need a resolver or absolute encoder.  For choice (b), you need Hall effect "
                       "sensors or 'UVW' tracks on the encoder.  For choice (c), no additional sensors are "
                       "needed.  "
                       "Please make your selection.";
              },
          .helpTopic = 14,
          .panels = {Panel::ApplyPhasePanel},
          .preset =
              [](E& e) {
                // Option 0 shows a resolver; any other stored sensor, including one not chosen
                // yet, shows option 3.
                e.m_controls.phaseSensor.commFbOption = e.record().PhaseSensor == kSensorResolver ? 0 : 3;
              },
          .onContinue =
              [](E& e, int16_t&) {
                // Stores the choice back: option 0 is the resolver, and every other option is the
                // encoder.
                e.record().PhaseSensor =
                    e.m_controls.phaseSensor.commFbOption == 0 ? kSensorResolver : kSensorEncoder;
                return 1;
              },
          // A resolver goes on to its power-on phasing page only when the commutation decode allows it; with
          // neither sensor known the page action has chosen the page.
          .next =
              [](F f) {
                // Page 10 is the default, and the route a non-commutated motor gets.
                NextStep s{10};
                if (!f.commutated()) return s;
                // Facts are read after this page's action, so the sensor just stored decides: an
                // encoder goes on to position sensor page 11.
                if (f.phaseSensor == kSensorEncoder) {
                  s.page = 11;
                } else if (f.phaseSensor == kSensorResolver) {
                  // The resolver route keeps page 10 but asks nextButton to check the commutation
                  // decode before moving.
                  s.resolverDecodeCheck = true;
                } else {
                  s.page = 9;
                  s.keepPageFromAction = true;
                }
                return s;
              },
          .back = [](F f) { return backToFlags(9, f); },
      },
      {
          .page = 10,
          .title = "Resolver Selection for Motionless Phasing",
          .text =
              [](F) {
                return "You must now specify how the resolver's signal will be brought into VEXA.  If you "
                       "are using VEXA's RDX-2 (the resolver to digital converter board), please select Yes "
                       "and choose the board's multiplexed address.This address is determined by the 'SW1' "
                       "DIP switch settings on the board (for more details, refer "
                       "to the RDX-2 manual).  " +
                       LB + LB + "When you have made your selection, choose 'Continue'.";
              },
          .helpTopic = 43,
          .panels = {Panel::ResolverPanel},
          .preset =
              [](E& e) {
                // The resolver channel list is refilled with four entries each time the page is
                // shown.
                e.m_controls.resolver.resChnItems = {"Channel 1", "Channel 2", "Channel 3", "Channel 4"};
              },
          .onContinue = [](E& e, int16_t&) { return e.m_host.continueResolverPhasing(); },
          .back = [](F) { return 9; },
      },
      {
          .page = 11,
          .title = "Position Loop Feedback Sensor Setup",
          .text = [](F) { return feedbackSensorText(FeedbackLoop::Position); },
          .helpTopic = 44,
          .panels = {Panel::PosFBPanel},
          .preset = [](E& e) { e.presetFeedbackSensor(FeedbackLoop::Position); },
          .onContinue = [](E& e, int16_t&) { return e.takeFeedbackSensor(FeedbackLoop::Position); },
          .next = [](F f) { return NextStep{f.positionSensor == kSensorResolver ? 13 : 12}; },
          .back = [](F f) { return f.commutated() && !isInduction(f) ? 9 : 4; },
      },
      {
          .page = 12,
          .title = "Position Encoder Channel Selection",
          .text = [](F) { return feedbackChannelText(FeedbackLoop::Position, false); },
          .helpTopic = 45,
          .panels = {Panel::EncoderPanel, Panel::Frame6},
          .loop = FeedbackLoop::Position,
          .preset = [](E& e) { e.presetEncoderPanel(FeedbackLoop::Position); },
          .onContinue = [](E& e, int16_t&) { return e.takeFeedbackChannel(FeedbackLoop::Position); },
          .next = [](F f) { return NextStep{f.commutated() ? 15 : 14}; },
          .back = [](F) { return 11; },
      },
      {
          .page = 13,
          .title = "Position Resolver Channel Selection",
          .text = [](F) { return feedbackChannelText(FeedbackLoop::Position, true); },
          .helpTopic = 46,
          .panels = {Panel::EncoderPanel, Panel::Frame6},
          .loop = FeedbackLoop::Position,
          .preset = [](E& e) { e.presetEncoderPanel(FeedbackLoop::Position); },
          .onContinue = [](E& e, int16_t&) { return e.takeFeedbackChannel(FeedbackLoop::Position); },
          .next = [](F f) { return NextStep{f.commutated() ? 15 : 14}; },
          .back = [](F) { return 11; },
      },
      {
          .page = 14,
          .title = "DAC Offset Removal",
          .text =
              [](F f) {
                // The offset I-variable is named as the motor number followed by 29, so motor 3
                // gives I329.
                return "DAC bias can introduce error and limit command output from amplifier. To use full "
                       "range of available output, it is recommended to adjust the potentiometer in the "
                       "amplifier, THEN perform software DAC offset adjustment using Kelvane. First choose "
                       "calibration step size and the maximum DAC voltage limit, and then click Calibrate "
                       "DAC button. You may repeat the DAC calibration from larger Calibration step size to "
                       "smaller Calibration step size to "
                       "'zero in' the software DAC offset variable I" +
                       trimmedNumber(f.motor) + "29. " + LB +
                       "Ideally, you want to have bias near 0 volts when o0 command is issued. " + LB + LB +
                       "WARNING!!!! Your motor may run away.TO AVOID INJURY AND BREAKAGE, " + LB +
                       "MAKE SURE YOUR LOAD IS DETACHED FROM MOTOR!!!!!! ";
              },
          .helpTopic = 23,
          .panels = {Panel::SSDac, Panel::SSPDac},
          .timers = {PageTimer::TimerPosition},
          .preset =
              [](E& e) {
                // Before the offset is read, an inactive motor is activated (Ix00=1) after the
                // user is told.
                e.activationCheck(
                    "moniter the encoder count as you turn or move the motor shaft, and do DAC bias "
                    "calibration");
                // The offset is read only with an open link; the page's position timer then keeps
                // the motor position label current.
                if (e.open()) e.readDacOffset();
              },
          .back = [](F) { return 11; },
      },
      {
          .page = 15,
          .title = "Position Encoder Direction Decode Test",
          .text = [](F f) { return decodeTestText(FeedbackLoop::Position, f.positionChannel); },
          .helpTopic = 47,
          .panels = {Panel::SSPOLM},
          .loop = FeedbackLoop::Position,
          .preset = [](E& e) { e.readDecodeForTest(); },
          .back = [](F) { return 11; },
      },
      {
          .page = 16,
          .title = "Velocity Loop Feedback Sensor Setup",
          .text = [](F) { return feedbackSensorText(FeedbackLoop::Velocity); },
          .helpTopic = 48,
          .panels = {Panel::PosFBPanel},
          .preset = [](E& e) { e.presetFeedbackSensor(FeedbackLoop::Velocity); },
          .onContinue = [](E& e, int16_t&) { return e.takeFeedbackSensor(FeedbackLoop::Velocity); },
          .next = [](F f) { return NextStep{f.velocitySensor == kSensorResolver ? 18 : 17}; },
          .back = [](F) { return 11; },
      },
      {
          .page = 17,
          .title = "Velocity Encoder Channel Selection",
          .text = [](F) { return feedbackChannelText(FeedbackLoop::Velocity, false); },
          .helpTopic = 49,
          .panels = {Panel::EncoderPanel, Panel::Frame6},
          .loop = FeedbackLoop::Velocity,
          .preset = [](E& e) { e.presetEncoderPanel(FeedbackLoop::Velocity); },
          .onContinue = [](E& e, int16_t&) { return e.takeFeedbackChannel(FeedbackLoop::Velocity); },
          // A velocity encoder of its own gets its own direction decode test.
          .next = [](F f) { return NextStep{f.velocityChannel != f.positionChannel ? 19 : 20}; },
          .back = [](F) { return 16; },
      },
      {
          .page = 18,
          .title = "Velocity Resolver Channel Selection",
          .text = [](F) { return feedbackChannelText(FeedbackLoop::Velocity, true); },
          .helpTopic = 50,
          .panels = {Panel::EncoderPanel, Panel::Frame6},
          .loop = FeedbackLoop::Velocity,
          .preset = [](E& e) { e.presetEncoderPanel(FeedbackLoop::Velocity); },
          .onContinue = [](E& e, int16_t&) { return e.takeFeedbackChannel(FeedbackLoop::Velocity); },
          .next = [](F f) { return NextStep{f.velocityChannel != f.positionChannel ? 19 : 20}; },
          .back = [](F) { return 16; },
      },
      {
          .page = 19,
          .title = " Velocity Encoder Direction Decode Test",
          .text = [](F f) { return decodeTestText(FeedbackLoop::Velocity, f.velocityChannel); },
          .helpTopic = 29,
          .panels = {Panel::SSPOLM},
          .loop = FeedbackLoop::Velocity,
          .preset = [](E& e) { e.readDecodeForTest(); },
          .back = [](F) { return 16; },
      },
      {
          .page = 20,
          .title = "Position Loop Tuning",
          .text =
              [](F) {
                return "In Interactive Tuning, you can set your system gain and then Press Do A Step or Do A "
                       "Parabolic buttons to find out your system performance. In Auto-Tuning, you may "
                       "specify the system performance requirements (Desired Bandwidth and "
                       "Damping Ratio) so Kelvane can choose gains for you." +
                       LB + LB +
                       " You may want to try tuning without attaching the load to the motor, and then tune "
                       "again after attaching the load to the motor. THE GAIN VALUE OBTAINED AFTER "
                       "THE LOAD IS ATTACHED ARE THE TRUE VALUES FOR YOUR SYSTEM. " +
                       LB + LB + "Click on 'Continue' to go on to the next step...";
              },
          .helpTopic = 30,
          .panels = {Panel::PTunePanel},
          .preset = [](E& e) { e.m_tuningPending = true; },
          // Going on without having tuned needs the user's word.
          .onContinue =
              [](E& e, int16_t&) {
                // Returns 0, keeping the wizard on this page, only while tuning is still pending
                // and the user does not answer yes. The preset sets the flag on every showing, and
                // once clearTuningPending has cleared it, Continue asks nothing.
                return e.m_tuningPending &&
                               e.m_link.dialogs().ShowMessage(kSkipTuningQuestion, "Warning",
                                                              link::style::kYesNo) != link::answer::kYes
                           ? 0
                           : 1;
              },
          .back = [](F) { return 16; },
      },
      {
          .page = 21,
          .title = "Motor Homing Setup",
          .text =
              [](F f) {
                return "The homing of the motor can be set to a captureable input such as the home flag "
                       "and/or C-channel and/or user flag input. VEXA home flag default is C-channel of your "
                       "position encoder. If you would like to use other user flags for home reference "
                       "signal, please select flag channels and signals. You can also select homing "
                       "direction and speed by changing the Home Speed.(Toggle " +
                       LB + "the button in front of the Home Speed" + LB +
                       "textbox to change the direction of  " + LB + "homing.) After selecting home speed, " +
                       LB + "press Home #" + trimmedNumber(f.motor) + " button. " + LB + LB +
                       "Afterwards, select 'Continue'" + LB + " to proceed to the next step.";
              },
          .helpTopic = 51,
          .panels = {Panel::CapturePanel, Panel::SSPHoming},
          .timers = {PageTimer::Timer2},
          .preset =
              [](E& e) {
                // The flag list is filled here when it is still empty, for example when page 3's
                // Continue did not run for this motor.
                if (e.m_controls.flags.flagComboItems.empty()) e.fillFlagCombo();
                // Homing builds its own page state first, and the home button's caption is then
                // copied from it into the page controls.
                e.m_homing.buildPage();
                e.m_controls.homing.cmdHomeCaption = e.m_homing.controls().cmdHome;
              },
          .back = [](F) { return 20; },
      },
      {
          .page = 22,
          .title = "Motor Setup Complete!",
          .text =
              [](F f) {
                return LB + "Congratulations! " + LB + LB +
                       "You have successfully completed the tuning of motor" + numberText(f.motor) + ". " +
                       LB + LB +
                       "At this point, you are ready to begin to write your motion programs for this "
                       "motor. " +
                       LB + LB +
                       "Don't forget to issue a SAVE command in the terminal window and to backup this "
                       "motor's settings to "
                       "a file. " +
                       LB + LB + "To setup another motor, select its corresponding tab at the top.";
              },
          .helpTopic = 39,
          .back = [](F) { return 21; },
      },
  };
  return table;
}

// Returns a copy of the first entry for the page whose appliesTo is absent or accepts the facts.
PageDescription pageDescription(int page, const PageFacts& facts) {
  for (const PageDescription& d : pageTable())
    if (d.page == page && (!d.appliesTo || d.appliesTo(facts))) return d;
  // An unknown page number gets a bare description. It has no back route, so BuildPage hides Back
  // and Restart, and no action, so ContinuePage reports 1.
  return PageDescription{.page = page};
}

}  // namespace kelvane::wizard
