// The steps the page descriptions' presets and page actions take: the readings pages take from the controller
// and the option presets, which act as the user's click (so their handlers apply the settings at once).
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "link/command_text.h"
#include "wizard/number_text.h"
#include "wizard/page_settings.h"
#include "wizard/page_texts.h"
#include "wizard/wizard_engine.h"

namespace kelvane::wizard {

// If the motor's I-variable with suffix 0 does not read 1, this warns the user, sets it to 1 and
// confirms it. With no open controller it does nothing. `purpose` finishes the warning's last
// sentence.
void WizardEngine::activationCheck(const char* purpose) {
  if (!open()) return;
  const int m = currentMotor();
  const std::string variable = link::IVariableName(m, 0);
  if (static_cast<long>(query(variable)) == 1) return;
  std::string text = "The motor is not \"activated\" yet, so Kelvane can not read position of the motor #" +
                     std::to_string(m) + ". Kelvane will \"activate\" the motor so you can " + purpose;
  m_link.dialogs().ShowMessage(text, "notice", 0);
  m_link.SendCommand(variable + "=1");
  m_link.dialogs().ShowMessage(variable + " was set to 1! ", "notice", 0);
}

void WizardEngine::readPage5() {
  MotorSetupRecord& r = record();
  const int m = currentMotor();
  // A commutation channel outside 1..16 falls back to the motor's own number: motor 3 with channel
  // 0 selects encoder option 2.
  const int channel = (r.CommChannel >= 1 && r.CommChannel <= 16) ? r.CommChannel : m;
  std::string decodeReply;
  if (open()) {
    const std::string name = link::EncoderDecodeVariable(r.CommChannel);
    r.CommDecode = static_cast<int16_t>(query(name));
    // The reply is copied at once, so the label shows the decode read here whatever
    // selectEncoder's handling sends later.
    decodeReply = link::FirstLineOf(m_link.ResponseBuffer());
    // Page 5 shows its own x1/x2/x4 group: preselect the multiplication the decode already has.
    const int d = r.CommDecode;
    // Decodes 1..3 and 5..7 map onto options 3..5 by multiplication: decode 3 or 7 gives option 5
    // (x4), decode 5 gives option 3 (x1). Decodes 0, 4 and any other value leave the option as it
    // was.
    if ((d >= 1 && d <= 3) || (d >= 5 && d <= 7)) m_controls.quadrature.quadOption = 3 + (d - 1) % 4;
  }
  selectEncoder(channel - 1);
  if (open()) {
    m_controls.quadrature.lblcomdcd = link::EncoderDecodeVariable(r.CommChannel) + "=" + decodeReply;
  }
  m_controls.encoder.Label8 = " Motor #" + std::to_string(m);
}

void WizardEngine::readDecodeForTest() {
  if (!open()) return;
  // Reads the decode of the channel behind the page's loop and selects its x1/x2/x4 option 0..2:
  // decode 6 gives option 1 (x2).
  const std::string name = link::EncoderDecodeVariable(loopChannel(currentLoop()));
  const int decode = static_cast<int>(query(name));
  m_controls.quadrature.lbli900 = name + " = " + link::FirstLineOf(m_link.ResponseBuffer());
  if ((decode >= 1 && decode <= 3) || (decode >= 5 && decode <= 7)) selectQuadrature((decode - 1) % 4);
}

void WizardEngine::presetEncoderPanel(FeedbackLoop loop) {
  const int m = currentMotor();
  // A commutated motor's loops start from its commutation encoder.
  const int channel = record().Commutated == kFalse ? loopChannel(loop) : record().CommChannel;
  // The velocity loop scale is suffix 9 and every other loop uses 8, so motor 2's velocity page
  // labels the I-variable with suffix 9 of motor 2.
  const int ixSuffix = loop == FeedbackLoop::Velocity ? 9 : 8;
  m_controls.encoder.enabledEncoders = channelOptions();
  m_controls.encoder.Label8 = " Motor #" + std::to_string(m);  // the encoder pages name their own motor
  // A channel outside 1..16 selects the motor's own encoder instead.
  selectEncoder((channel >= 1 && channel <= 16 ? channel : m) - 1);
  m_controls.loopScale.lblLoopScale = link::IVariableName(m, ixSuffix) + " =";
  if (open()) {
    // The value read is what the controller holds: it counts as sent, so only an edit that differs from it is
    // written (a "last sent" text carried over from the other loop's page would swallow a real edit).
    m_link.SendCommand(link::IVariableName(m, ixSuffix));
    const LoopScaleEntry read = loopScaleEntry(link::FirstLineOf(m_link.ResponseBuffer()));
    m_loopScaleText = read.text;
    m_controls.loopScale.txtLoopScale = std::to_string(read.value);
  }
}

void WizardEngine::presetFeedbackSensor(FeedbackLoop loop) {
  const bool position = loop == FeedbackLoop::Position;
  m_controls.feedbackSensor.zLabel =
      position ? "I want my position feedback to come from:" : "I want my velocity feedback to come from:";
  // The resolver option 3 is preselected only on the position page when the position sensor is
  // already the resolver. The velocity page always starts on option 0.
  selectFeedbackSensor(position && record().PositionSensor == kSensorResolver ? 3 : 0);
}

int WizardEngine::takeFeedbackSensor(FeedbackLoop loop) {
  // Option 0 stores the incremental encoder and any other option stores the resolver.
  const int16_t sensor = m_controls.feedbackSensor.posFbOption == 0 ? kSensorEncoder : kSensorResolver;
  (loop == FeedbackLoop::Velocity ? record().VelocitySensor : record().PositionSensor) = sensor;
  return 1;
}

int WizardEngine::takeFeedbackChannel(FeedbackLoop loop) {
  // Options are 0-based and channels 1-based: option 4 stores channel 5.
  const auto channel = static_cast<int16_t>(m_controls.encoder.encoderOption + 1);
  (loop == FeedbackLoop::Velocity ? record().VelocityChannel : record().PositionChannel) = channel;
  return 1;
}

// Splits the controller's Ix29 into sign and magnitude for the entry. With -3277 counts, ComDDir
// is "-", TxtDac is "3277", and the label reads "-1.0001Volts" (-3277 x 10 / 32768). The step size
// goes back to 0.01.
void WizardEngine::readDacOffset() {
  const int m = currentMotor();
  const long value = m_link.getIVariable(link::IVariableNumber(m, 29));
  auto& c = m_controls.dacOffset;
  c.VSDac = value;
  c.ComDDir = value < 0 ? "-" : "+";
  c.TxtDac = std::to_string(std::labs(value));
  c.StepSzTxT = "0.01";
  c.LblDac = "i" + std::to_string(m) + "29=" + c.ComDDir + c.TxtDac;
  char volts[32];
  std::snprintf(volts, sizeof volts, "%.4f", value * 10.0 / 32768.0);
  c.LblDacVol = std::string(volts) + "Volts";
  // Keeps the raw value so later offset steps start from what the controller holds.
  m_dacBias = static_cast<int16_t>(value);
}

// Refreshes the label of the current loop's decode after a test changed it. Nothing happens when
// there is no loop, the channel lies outside 1..16 or no controller is open.
void WizardEngine::decodeChangedByTest() {
  if (!open()) return;
  const FeedbackLoop loop = currentLoop();
  const int channel = loopChannel(loop);
  if (loop == FeedbackLoop::None || channel < 1 || channel > 16) return;
  const std::string name = link::EncoderDecodeVariable(channel);
  query(name);
  const std::string held = link::FirstLineOf(m_link.ResponseBuffer());
  if (loop == FeedbackLoop::Commutation) {
    // The commutation label keeps its own format: no blanks around "=" and two trailing blanks.
    m_controls.quadrature.lblcomdcd = name + "=" + held + "  ";
  } else {
    m_controls.quadrature.lbli900 = name + " = " + held;
  }
  changed();
}

void WizardEngine::offsetChangedByTest(const std::string& stepSize) {
  if (!open() || currentPage() != 14) return;
  // readDacOffset resets the step size to 0.01, so the caller's step size is put back afterwards.
  readDacOffset();
  m_controls.dacOffset.StepSzTxT = stepSize;
  changed();
}

// Returns 0-based option indexes of the channels present: a two-axis board with a 12-channel
// expansion gives 0, 1, 8..11.
std::vector<int> WizardEngine::channelOptions() const {
  std::vector<int> options;
  for (int channel : existingChannels(m_systemChannels, m_expansionBoard)) options.push_back(channel - 1);
  return options;
}

void WizardEngine::fillFlagCombo() {
  FlagControls& c = m_controls.flags;
  c.flagComboItems.clear();
  c.flagComboChannels = existingChannels(m_systemChannels, m_expansionBoard);
  for (int channel : c.flagComboChannels)
    c.flagComboItems.push_back("Flag Input Ch" + std::to_string(channel));
  // The motor number is looked up as a flag channel. When that channel is absent the first entry
  // is selected.
  c.flagIndex = flagIndexOf(currentMotor());
}

// Swaps the capture panel for the flag test while homing and back afterwards. Timer1 runs only
// with an open controller, but is stopped regardless.
void WizardEngine::showHomingStatus(bool homing) {
  auto& panels = m_frame.panels;
  if (homing) {
    panels.erase(Panel::CapturePanel);
    panels.insert(Panel::TestForFlag);
    if (open()) m_frame.timers.insert(PageTimer::Timer1);
  } else {
    panels.insert(Panel::CapturePanel);
    panels.erase(Panel::TestForFlag);
    m_frame.timers.erase(PageTimer::Timer1);
  }
  m_controls.homing.cmdHomeCaption = m_homing.controls().cmdHome;
  changed();
}

// Returns the list position of the first entry for the channel, or 0 when none matches.
int WizardEngine::flagIndexOf(int channel) const {
  const auto& channels = m_controls.flags.flagComboChannels;
  for (size_t i = 0; i < channels.size(); ++i)
    if (channels[i] == channel) return static_cast<int>(i);
  return 0;
}

int WizardEngine::flagChannel() const {
  return flagChannelOf(m_controls.flags.flagIndex);
}

// An index outside the list still maps to a channel, as index + 1: index 9 of a six-entry list
// gives 10.
int WizardEngine::flagChannelOf(int index) const {
  const auto& channels = m_controls.flags.flagComboChannels;
  return index >= 0 && index < static_cast<int>(channels.size()) ? channels[static_cast<size_t>(index)]
                                                                 : index + 1;
}

void WizardEngine::presetPoles() {
  const int poles = record().Poles;
  CommutationSizeControls& c = m_controls.commutationSize;
  c.userDefPolesVisible = false;
  // Pole counts 2, 4, 6 and 8 map to options 0..3: 6 poles gives option 2.
  if (poles == 2 || poles == 4 || poles == 6 || poles == 8) {
    c.polesOption = poles / 2 - 1;
  } else if (poles == kNotSet) {
    // An unset pole count preselects option 1, which is 4 poles.
    c.polesOption = 1;
  } else {
    // Any other count, such as 10, selects the user-defined option 4 and shows the count in its
    // text box.
    c.polesOption = 4;
    c.userDefPolesVisible = true;
    c.UserDefPolesText = std::to_string(poles);
  }
}

}  // namespace kelvane::wizard
