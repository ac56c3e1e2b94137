// Filling a page as it is built: panels, timers, the readings pages take from the controller, and the option
// presets, which act as the user's click (so their handlers apply the settings at once).
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "link/command_text.h"
#include "wizard/number_text.h"
#include "wizard/page_settings.h"
#include "wizard/page_texts.h"
#include "wizard/wizard_engine.h"

namespace kelvane::wizard {

void WizardEngine::presetPage(int page) {
  MotorSetupRecord& r = record();
  const int m = currentMotor();
  auto& panels = m_frame.panels;
  auto& c = m_controls;
  switch (page) {
    case 1:
      panels = {Panel::SSSerClk};
      m_frame.prevVisible = m_frame.restartVisible = false;
      if (c.lbl_I10.empty()) {
        // Show what the present choices give before the first click; nothing is sent until the user chooses.
        const ServoFrequency shown = servoFrequency(c.phaseClockOption, c.eJumperTicked);
        c.lbl_I10 = shown.i10Label;
        c.lbl_SIT = shown.timeLabel;
      }
      m_host.limitMotorTabs(motorCount(m_systemChannels));
      for (int motor = 1; motor <= kMotorCount; ++motor) m_setup.PageOfMotor(motor) = 1;
      break;
    case 2:
      panels = {Panel::MtrTypePanel};
      m_frame.prevVisible = m_frame.restartVisible = false;
      selectMotorType(r.MotorType);
      c.rotary = true;
      break;
    case 3: {
      c.enabledDacs = channelOptions();
      c.enabledPairs = existingDacPairs(m_systemChannels, m_expansionBoard);
      if (r.Commutated == kFalse) {
        panels = {Panel::DACChannelPanel};
        c.dacOption = -1;
        selectDac(m - 1);
      } else {
        panels = {Panel::SSPDacPair};
        c.dacPairOption = -1;
        selectDacPair(m - 1);
      }
      break;
    }
    case 4:
      panels = {Panel::AmpFaultPanel, Panel::TestForFlag};
      if (open()) m_frame.timers.insert(PageTimer::Timer1);
      if (c.flagComboItems.empty()) fillFlagCombo();
      c.ampFaultOption = r.AmpFaultPolarity == 1 ? 0 : r.AmpFaultPolarity == 0 ? 1 : 2;
      c.ampEnableOption = r.UseAmpEnable != kFalse ? 0 : 1;
      c.killOption = r.KillOption;
      c.posLimOption = r.UseLimits != kFalse ? 0 : 1;
      applyFlagWord();
      break;
    case 5:
      panels = {Panel::EncoderPanel, Panel::SSPCom};
      if (open()) m_frame.timers.insert(PageTimer::Timer4);
      c.enabledEncoders = channelOptions();
      activationCheck(page);
      readPage5();
      break;
    case 6:
      panels = {Panel::SixTestPanel};
      break;
    case 7:
      panels = {r.Linear != kFalse ? Panel::LinMtrCommPanel : Panel::RotMtrCommPanel};
      c.UnitsPerCommText = isSet(r.UnitsPerPolePair) ? trimmedNumber(std::lround(r.UnitsPerPolePair)) : "";
      c.CtsPerUnitText = isSet(r.CountsPerUnit) ? trimmedNumber(r.CountsPerUnit) : "";
      c.CtsPerRevText = isSet(r.CountsPerRev) ? trimmedNumber(r.CountsPerRev) : "";
      c.TimesLabel = timesText(r.CommDecode);
      c.autoDetectPoles = r.AutoDetectPoles != kFalse;
      presetPoles();
      break;
    case 8:
      panels = {Panel::PhasingPanel};
      break;
    case 9:
      if (r.MotorType == kAcInduction) {
        panels = {Panel::SlipMagPanel};
      } else {
        panels = {Panel::ApplyPhasePanel};
        c.commFbOption = r.PhaseSensor == kSensorResolver ? 0 : 3;
      }
      break;
    case 10:
      panels = {Panel::ResolverPanel};
      c.resChnItems = {"Channel 1", "Channel 2", "Channel 3", "Channel 4"};
      break;
    case 11:
    case 16:
      panels = {Panel::PosFBPanel};
      c.zLabel = page == 11 ? "I want my position feedback to come from:"
                            : "I want my velocity feedback to come from:";
      selectFeedbackSensor(page == 11 && r.PositionSensor == kSensorResolver ? 3 : 0);
      break;
    case 12:
    case 13:
      panels = {Panel::EncoderPanel, Panel::Frame6};
      presetEncoderPanel(r.Commutated == kFalse ? r.PositionChannel : r.CommChannel, 8);
      break;
    case 14:
      panels = {Panel::SSDac, Panel::SSPDac};
      if (open()) m_frame.timers.insert(PageTimer::TimerPosition);
      activationCheck(page);
      if (open()) readDacOffset();
      break;
    case 15:
      panels = {Panel::SSPOLM};
      readDecodeForTest(r.PositionChannel);
      break;
    case 17:
    case 18:
      panels = {Panel::EncoderPanel, Panel::Frame6};
      presetEncoderPanel(r.Commutated == kFalse ? r.VelocityChannel : r.CommChannel, 9);
      break;
    case 19:
      panels = {Panel::SSPOLM};
      readDecodeForTest(r.VelocityChannel);
      break;
    case 20:
      panels = {Panel::PTunePanel};
      m_tuningPending = true;
      break;
    case 21:
      panels = {Panel::CapturePanel, Panel::SSPHoming};
      if (open()) m_frame.timers.insert(PageTimer::Timer2);
      if (c.flagComboItems.empty()) fillFlagCombo();
      m_homing.buildPage();
      c.cmdHomeCaption = m_homing.controls().cmdHome;
      break;
    case 22:
      m_frame.nextVisible = false;
      break;
    default:
      break;
  }
}

void WizardEngine::activationCheck(int page) {
  if (!open()) return;
  const int m = currentMotor();
  const std::string variable = link::IVariableName(m, 0);
  if (static_cast<long>(query(variable)) == 1) return;
  std::string text = "The motor is not \"activated\" yet, so Kelvane can not read position of the motor #" +
                     std::to_string(m) + ". Kelvane will \"activate\" the motor so you can ";
  text += page == 5
              ? "moniter the encoder count as you turn or move the motor rotor."
              : "moniter the encoder count as you turn or move the motor shaft, and do DAC bias calibration";
  m_link.dialogs().ShowMessage(text, "notice", 0);
  m_link.SendCommand(variable + "=1");
  m_link.dialogs().ShowMessage(variable + " was set to 1! ", "notice", 0);
}

void WizardEngine::readPage5() {
  MotorSetupRecord& r = record();
  const int m = currentMotor();
  const int channel = (r.CommChannel >= 1 && r.CommChannel <= 16) ? r.CommChannel : m;
  std::string decodeReply;
  if (open()) {
    const std::string name = link::EncoderDecodeVariable(r.CommChannel);
    r.CommDecode = static_cast<int16_t>(query(name));
    decodeReply = link::FirstLineOf(m_link.ResponseBuffer());
    // Page 5 shows its own x1/x2/x4 group: preselect the multiplication the decode already has.
    const int d = r.CommDecode;
    if ((d >= 1 && d <= 3) || (d >= 5 && d <= 7)) m_controls.quadOption = 3 + (d - 1) % 4;
  }
  selectEncoder(channel - 1);
  if (open()) {
    m_controls.lblcomdcd = link::EncoderDecodeVariable(r.CommChannel) + "=" + decodeReply;
  }
  m_controls.Label8 = " Motor #" + std::to_string(m);
}

void WizardEngine::readDecodeForTest(int channel) {
  if (!open()) return;
  const std::string name = link::EncoderDecodeVariable(channel);
  const int decode = static_cast<int>(query(name));
  m_controls.lbli900 = name + " = " + link::FirstLineOf(m_link.ResponseBuffer());
  if ((decode >= 1 && decode <= 3) || (decode >= 5 && decode <= 7)) selectQuadrature((decode - 1) % 4);
}

void WizardEngine::presetEncoderPanel(int channel, int ixSuffix) {
  const int m = currentMotor();
  m_controls.enabledEncoders = channelOptions();
  selectEncoder((channel >= 1 && channel <= 16 ? channel : m) - 1);
  m_controls.lblLoopScale = link::IVariableName(m, ixSuffix) + " =";
  if (open()) {
    // The value read is what the controller holds: it counts as sent, so only an edit that differs from it is
    // written (a "last sent" text carried over from the other loop's page would swallow a real edit).
    m_link.SendCommand(link::IVariableName(m, ixSuffix));
    const LoopScaleEntry read = loopScaleEntry(link::FirstLineOf(m_link.ResponseBuffer()));
    m_loopScaleText = read.text;
    m_controls.txtLoopScale = std::to_string(read.value);
  }
}

void WizardEngine::readDacOffset() {
  const int m = currentMotor();
  const long value = m_link.getIVariable(link::IVariableNumber(m, 29));
  m_controls.VSDac = value;
  m_controls.ComDDir = value < 0 ? "-" : "+";
  m_controls.TxtDac = std::to_string(std::labs(value));
  m_controls.StepSzTxT = "0.01";
  m_controls.LblDac = "i" + std::to_string(m) + "29=" + m_controls.ComDDir + m_controls.TxtDac;
  char volts[32];
  std::snprintf(volts, sizeof volts, "%.4f", value * 10.0 / 32768.0);
  m_controls.LblDacVol = std::string(volts) + "Volts";
}

std::vector<int> WizardEngine::channelOptions() const {
  std::vector<int> options;
  for (int channel : existingChannels(m_systemChannels, m_expansionBoard)) options.push_back(channel - 1);
  return options;
}

void WizardEngine::fillFlagCombo() {
  m_controls.flagComboItems.clear();
  m_controls.flagComboChannels = existingChannels(m_systemChannels, m_expansionBoard);
  for (int channel : m_controls.flagComboChannels)
    m_controls.flagComboItems.push_back("Flag Input Ch" + std::to_string(channel));
  m_controls.flagIndex = flagIndexOf(currentMotor());
}

void WizardEngine::chooseFlagEntry(int index) {
  if (index < 0 || index >= static_cast<int>(m_controls.flagComboChannels.size())) return;
  m_controls.flagIndex = index;
  changed();
}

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
  m_controls.cmdHomeCaption = m_homing.controls().cmdHome;
  changed();
}

int WizardEngine::flagIndexOf(int channel) const {
  const auto& channels = m_controls.flagComboChannels;
  for (size_t i = 0; i < channels.size(); ++i)
    if (channels[i] == channel) return static_cast<int>(i);
  return 0;
}

int WizardEngine::flagChannel() const {
  const auto& channels = m_controls.flagComboChannels;
  const int index = m_controls.flagIndex;
  return index >= 0 && index < static_cast<int>(channels.size()) ? channels[static_cast<size_t>(index)]
                                                                 : index + 1;
}

void WizardEngine::presetPoles() {
  const int poles = record().Poles;
  m_controls.userDefPolesVisible = false;
  if (poles == 2 || poles == 4 || poles == 6 || poles == 8) {
    m_controls.polesOption = poles / 2 - 1;
  } else if (poles == kNotSet) {
    m_controls.polesOption = 1;
  } else {
    m_controls.polesOption = 4;
    m_controls.userDefPolesVisible = true;
    m_controls.UserDefPolesText = std::to_string(poles);
  }
}

}  // namespace kelvane::wizard
