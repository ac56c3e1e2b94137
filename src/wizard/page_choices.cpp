// The page controls' handlers: each computes its value, updates its label, stores the record field and sends
// the command (only with a controller open, and for Ix02, Ix25, I10 and the loop scale only when the value
// differs from the one last written).
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "link/command_text.h"
#include "wizard/page_settings.h"
#include "wizard/wizard_engine.h"

namespace kelvane::wizard {
namespace {

const char* const kInterpolatorQuestion =
    "Are you using the Corvane IPX-4 Intrapolation Board? (If you are using the Hidenhein Box please select "
    "Incremental encoder and resume.)";

std::string hex(long value) {
  return link::HexAddress(static_cast<uint32_t>(value));
}

}  // namespace

void WizardEngine::selectSystemOption(int option) {
  m_controls.system.systemOption = option;
  // Option 1 gives one channel, option 4 gives three and any other option gives two; freeDacOption
  // passes this count to existingDacPairs when it looks for a free pair.
  m_systemChannels = option == 1 ? 1 : option == 4 ? 3 : 2;
  changed();
}

void WizardEngine::selectExpansionOption(int option) {
  m_controls.system.expansionOption = option;
  // Kept beside the option as the board number that existingDacPairs receives.
  m_expansionBoard = option;
  changed();
}

void WizardEngine::selectPhaseClock(int option) {
  m_controls.servoClock.phaseClockOption = option;
  applyServoFrequency();
}

void WizardEngine::toggleEJumper(int box, bool ticked) {
  m_controls.servoClock.eJumperTicked.at(static_cast<size_t>(box)) = ticked;
  applyServoFrequency();
}

// The labels always show the computed value. An invalid result only shows the notice and leaves
// m_servoInterruptTime and m_lastI10 as they were, so nothing is sent.
void WizardEngine::applyServoFrequency() {
  auto& c = m_controls.servoClock;
  const ServoFrequency f = servoFrequency(c.phaseClockOption, c.eJumperTicked);
  c.lbl_I10 = f.i10Label;
  c.lbl_SIT = f.timeLabel;
  if (!f.valid) {
    m_link.dialogs().ShowMessage(kI10TooHighNotice, "Notice", 0);
    changed();
    return;
  }
  m_servoInterruptTime = static_cast<double>(f.i10);
  m_host.refreshIVariableList();
  // I10 is sent only when a controller is open and the value differs from the last valid one.
  // m_lastI10 advances even without a controller, so a value computed while the link was closed is
  // not sent later unless it changes again.
  if (f.i10 != m_lastI10 && open()) {
    m_link.SendCommand("i10=" + std::to_string(f.i10));
    // Storing I10 in the globals makes CheckGlobalIVariables compare it for motor 0.
    m_setup.globals().I10 = static_cast<float>(f.i10);
  }
  m_lastI10 = f.i10;
  changed();
}

// An option outside the three motor types leaves the record untouched, but the linear choice is
// still hidden.
void WizardEngine::selectMotorType(int option) {
  auto& c = m_controls.motorType;
  MotorSetupRecord& r = record();
  c.motorTypeOption = option;
  c.linearVisible = false;
  switch (option) {
    case kDcBrush:
      r.Commutated = kFalse;
      r.MotorType = kDcBrush;
      c.phasingMenuEnabled = false;
      break;
    case kDcBrushless:
      // Commutated 1 is nonzero, so dacOwner treats this motor as driving two adjacent DAC
      // outputs.
      r.Commutated = 1;
      r.MotorType = kDcBrushless;
      c.phasingMenuEnabled = true;
      c.phasingMenuCaption = "Motor 'Rough' Phasing...";
      c.linearVisible = true;
      break;
    case kAcInduction:
      r.Commutated = 1;
      r.MotorType = kAcInduction;
      c.phasingMenuEnabled = true;
      c.phasingMenuCaption = "Slip and Flux Tuning";
      break;
    default:
      break;
  }
  changed();
}

void WizardEngine::selectRotary(bool rotary) {
  m_controls.motorType.rotary = rotary;
  changed();
}

void WizardEngine::selectDac(int option) {
  m_controls.dac.dacOption = option;
  // Options are zero-based and dacAddress takes the one-based number. The conflict warning does
  // not stop the address from being applied.
  warnDacConflict(dacAddress(option + 1), false);
  applyDacAddress(dacAddress(option + 1), m_controls.dac.lblIx02);
}

void WizardEngine::selectDacPair(int option) {
  m_controls.dac.dacPairOption = option;
  warnDacConflict(dacPairAddress(option), true);
  applyDacAddress(dacPairAddress(option), m_controls.dac.LblDacPair);
}

// Returns the lowest-numbered other motor whose outputs overlap the ones this address would take,
// or 0 if none do. A pair or a commutated motor claims first and first+1, so a pair at A conflicts
// with a single output at A+1 even though the two addresses differ. The current motor and motors
// with no Ix02 yet are skipped.
int WizardEngine::dacOwner(long address, bool pair) const {
  const auto outputs = [](long first, bool both) {
    return both ? std::vector<long>{first, first + 1} : std::vector<long>{first};
  };
  const std::vector<long> mine = outputs(address, pair);
  for (int other = 1; other <= 8; ++other) {
    const MotorSetupRecord& r = m_setup[other];
    if (other == currentMotor() || r.DacAddress == kNotSetLong) continue;
    for (long theirs : outputs(r.DacAddress, r.Commutated != kFalse)) {
      if (std::find(mine.begin(), mine.end(), theirs) != mine.end()) return other;
    }
  }
  return 0;
}

// Returns the preferred option when it is free. Otherwise it returns the first free candidate
// (pairs from existingDacPairs, singles from channelOptions), or the preferred option again even
// though it is taken.
int WizardEngine::freeDacOption(int preferred, bool pair) const {
  const auto address = [pair](int option) { return pair ? dacPairAddress(option) : dacAddress(option + 1); };
  if (dacOwner(address(preferred), pair) == 0) return preferred;
  for (int option : pair ? existingDacPairs(m_systemChannels, m_expansionBoard) : channelOptions()) {
    if (dacOwner(address(option), pair) == 0) return option;
  }
  return preferred;
}

// Only warns; the caller still applies the address.
void WizardEngine::warnDacConflict(long address, bool pair) {
  const int other = dacOwner(address, pair);
  if (other == 0) return;
  const MotorSetupRecord& r = m_setup[other];
  const std::string theirs = r.Commutated != kFalse ? "the commutation outputs " + hex(r.DacAddress) +
                                                          " and " + hex(r.DacAddress + 1)
                                                    : "the output " + hex(r.DacAddress);
  m_link.dialogs().ShowMessage("Motor #" + std::to_string(other) + " already drives " + theirs + ". Motor #" +
                                   std::to_string(currentMotor()) + " on " + hex(address) +
                                   (pair ? " and " + hex(address + 1) : std::string()) +
                                   " would fight it for that output: choose another DAC channel.",
                               "Warning", link::style::kExclamation);
}

// The label shows the assignment whether or not it is sent. The command goes out only when a
// controller is open and the value differs from the stored Ix02.
void WizardEngine::applyDacAddress(long value, std::string& label) {
  MotorSetupRecord& r = record();
  const std::string assignment = link::IVariableName(currentMotor(), 2) + "=" + hex(value);
  label = "  " + assignment;
  if (open() && value != r.DacAddress) {
    m_link.SendCommand(assignment);
    label = "  " + assignment;
    m_host.refreshIVariableList();
  }
  // The value is stored even without a controller, so storedIVariables lists it as Ix02 and a
  // later check compares it with the controller.
  r.DacAddress = static_cast<int32_t>(value);
  changed();
}

void WizardEngine::selectFlagChannel(int index) {
  m_controls.flags.flagIndex = index;
  applyFlagWord();
}
void WizardEngine::selectAmpFault(int option) {
  m_controls.flags.ampFaultOption = option;
  applyFlagWord();
}
void WizardEngine::selectAmpEnable(int option) {
  m_controls.flags.ampEnableOption = option;
  applyFlagWord();
}
void WizardEngine::selectKillOption(int option) {
  m_controls.flags.killOption = option;
  applyFlagWord();
}
void WizardEngine::selectPositionLimits(int option) {
  m_controls.flags.posLimOption = option;
  applyFlagWord();
}

void WizardEngine::applyFlagWord() {
  auto& c = m_controls.flags;
  // Without a controller only the chosen options are kept; the record's flag fields and Ix25 stay
  // as they were.
  if (!open()) {
    changed();
    return;
  }
  MotorSetupRecord& r = record();
  // flagChannel() is one-based, while flagWord takes the zero-based index.
  const FlagWord w =
      flagWord({flagChannel() - 1, c.ampFaultOption, c.ampEnableOption, c.killOption, c.posLimOption});
  r.FlagAddress = static_cast<int32_t>(w.flagAddress);
  r.AmpFaultPolarity = static_cast<int16_t>(w.ampFaultPolarity);
  r.UseAmpEnable = w.useAmpEnable ? kTrue : kFalse;
  r.KillOption = static_cast<int16_t>(w.killOption);
  r.UseLimits = w.useLimits ? kTrue : kFalse;
  // Ix25 is written only when the computed word differs from the stored one, and it is stored only
  // when written.
  if (w.word != r.FlagWord) {
    m_link.SendCommand(link::IVariableName(currentMotor(), 25) + "=" + std::to_string(w.word));
    r.FlagWord = static_cast<int32_t>(w.word);
  }
  changed();
}

void WizardEngine::selectEncoder(int option) {
  MotorSetupRecord& r = record();
  const int m = currentMotor();
  // Options are zero-based; channels start at 1.
  const int channel = option + 1;
  const FeedbackLoop loop = currentLoop();
  m_controls.encoder.encoderOption = option;
  r.PickedChannel = static_cast<int16_t>(channel);
  // The commutation loop sets Ix83 and then reads back the encoder's decode. The bare decode
  // variable name is sent as a query, and the first line of the reply goes into the decode label.
  if (loop == FeedbackLoop::Commutation) {
    const std::string assignment = link::IVariableName(m, 83) + "=" + hex(commutationEncoderAddress(channel));
    m_controls.encoder.LblEnc = " " + assignment;
    r.CommChannel = static_cast<int16_t>(channel);
    r.CommAddress = static_cast<float>(commutationEncoderAddress(channel));
    if (open()) {
      m_link.SendCommand(assignment);
      const std::string decode = link::EncoderDecodeVariable(channel);
      m_link.SendCommand(decode);
      m_controls.quadrature.lblcomdcd = decode + "=" + link::FirstLineOf(m_link.ResponseBuffer());
    }
  } else if (loop == FeedbackLoop::Position || loop == FeedbackLoop::Velocity) {
    const bool position = loop == FeedbackLoop::Position;
    const std::string assignment =
        link::IVariableName(m, position ? 3 : 4) + "=" + hex(conversionTableAddress(channel));
    m_controls.encoder.LblEnc = "  " + assignment;
    (position ? r.PositionChannel : r.VelocityChannel) = static_cast<int16_t>(channel);
    // The record keeps the channel even when nothing is sent.
    if (open()) m_link.SendCommand(assignment);
  }
  changed();
}

void WizardEngine::selectQuadrature(int option) {
  MotorSetupRecord& r = record();
  const FeedbackLoop loop = currentLoop();
  m_controls.quadrature.quadOption = option;
  if (!open()) {
    changed();
    return;
  }
  // The current decode is read from the controller first, and it is written only when
  // decodeForMultiplication returns a result. option % 3 folds the option onto one of three
  // multiplications.
  const std::string name = link::EncoderDecodeVariable(loopChannel(loop));
  int decode = static_cast<int>(query(name));
  if (const auto next = decodeForMultiplication(decode, option % 3)) {
    decode = *next;
    m_link.SendCommand(name + "=" + std::to_string(decode));
  }
  // Only the commutation loop's decode goes into StoredDecode, which storedIVariables compares
  // against the commutation channel's decode variable.
  if (loop == FeedbackLoop::Commutation) {
    m_controls.quadrature.lblcomdcd = name + "=" + std::to_string(decode) + "  ";
    r.StoredDecode = static_cast<float>(decode);
  } else {
    m_controls.quadrature.lbli900 = name + " = " + std::to_string(decode);
  }
  changed();
}

void WizardEngine::editLoopScale(const std::string& text) {
  // Typing only keeps the text: a gain scale of 1 or 9696 on a live axis on the way to 96 is dangerous.
  m_controls.loopScale.txtLoopScale = text;
}

// The scale is sent only when a controller is open and the committed entry text differs from the
// last one sent; it goes to Ix09 for the velocity loop and to Ix08 otherwise. m_loopScaleText
// changes only on a send, so an entry committed while the link was closed is sent by a later
// commit once the link is open.
void WizardEngine::commitLoopScale() {
  const auto [entry, value] = loopScaleEntry(m_controls.loopScale.txtLoopScale);
  if (entry != m_loopScaleText && open()) {
    const int suffix = currentLoop() == FeedbackLoop::Velocity ? 9 : 8;
    m_link.SendCommand(link::IVariableName(currentMotor(), suffix) + "=" + std::to_string(value));
    m_loopScaleText = entry;
  }
  // The box is rewritten with the value as loopScaleEntry read it.
  m_controls.loopScale.txtLoopScale = std::to_string(value);
  changed();
}

void WizardEngine::selectUnits(int option) {
  auto& c = m_controls.commutationSize;
  c.unitsOption = option;
  c.UnitsLabel = option == 0 ? "inches" : "mm";
  c.UnitsFrame = option == 0 ? "Counts per inch are:" : "Counts per millimeter are:";
  changed();
}

void WizardEngine::selectPoles(int option) {
  auto& c = m_controls.commutationSize;
  c.polesOption = option;
  c.userDefPolesVisible = option == 4;
  changed();
}

void WizardEngine::setAutoDetectPoles(bool on) {
  m_controls.commutationSize.autoDetectPoles = on;
  record().AutoDetectPoles = on ? kTrue : kFalse;
  // presetPoles runs only when detection is turned off.
  if (!on) presetPoles();
  changed();
}

// Typing only keeps the texts: there is no changed() call, so nothing is redrawn or sent until
// another handler runs.
void WizardEngine::editPage7(const std::string& unitsPerComm, const std::string& ctsPerUnit,
                             const std::string& ctsPerRev, const std::string& userDefPoles) {
  auto& c = m_controls.commutationSize;
  c.UnitsPerCommText = unitsPerComm;
  c.CtsPerUnitText = ctsPerUnit;
  c.CtsPerRevText = ctsPerRev;
  c.UserDefPolesText = userDefPoles;
}

void WizardEngine::selectFeedbackSensor(int option) {
  // Option 4 is kept only when the user answers Yes to the interpolator question; No falls back to
  // option 0.
  if (option == 4 && m_link.dialogs().ShowMessage(kInterpolatorQuestion, "Intrapolator board",
                                                  link::style::kYesNo) == link::answer::kNo)
    option = 0;
  m_controls.feedbackSensor.posFbOption = option;
  // Option 3 disables the quadrature choice and option 0 enables it; any other option leaves it as
  // it was.
  if (option == 3) m_controls.quadrature.quadEnabled = false;
  if (option == 0) m_controls.quadrature.quadEnabled = true;
  changed();
}

void WizardEngine::selectPhaseSensor(int option) {
  m_controls.phaseSensor.commFbOption = option;
  changed();
}

void WizardEngine::typeDacOffset(const std::string& text) {
  auto& c = m_controls.dacOffset;
  c.TxtDac = dacOffsetEntry(text);
  // dacOffsetEntry filters the typed text, and its magnitude takes the sign ComDDir currently
  // shows; for example, "250" with "-" gives VSDac -250.
  const long magnitude = std::atol(c.TxtDac.c_str());
  c.VSDac = c.ComDDir == "-" ? -magnitude : magnitude;
  refreshDacOffset();
}

void WizardEngine::moveDacOffset(long value) {
  auto& c = m_controls.dacOffset;
  c.VSDac = value;
  // The slider value splits into the sign button and the magnitude text; for example, -300 gives
  // "-" and "300".
  c.ComDDir = value < 0 ? "-" : "+";
  c.TxtDac = std::to_string(std::labs(value));
  refreshDacOffset();
}

void WizardEngine::toggleDacOffsetSign() {
  auto& c = m_controls.dacOffset;
  c.ComDDir = c.ComDDir == "-" ? "+" : "-";
  // The magnitude is kept and only the sign flips.
  const long magnitude = std::labs(c.VSDac);
  c.VSDac = c.ComDDir == "-" ? -magnitude : magnitude;
  refreshDacOffset();
}

void WizardEngine::refreshDacOffset() {
  auto& c = m_controls.dacOffset;
  // The text is capped at kMaxDacOffset before the volt label is computed from it and from
  // ComDDir's sign character.
  if (std::atol(c.TxtDac.c_str()) > kMaxDacOffset) c.TxtDac = std::to_string(kMaxDacOffset);
  c.LblDac = link::IVariableName(currentMotor(), 29) + "=" + std::to_string(c.VSDac);
  c.LblDacVol = dacOffsetVolts(std::atol(c.TxtDac.c_str()), c.ComDDir[0]);
  // Written only when it differs from what the controller holds: a sign turned on zero changes nothing.
  if (open() && c.VSDac != m_dacBias) {
    // m_dacBias keeps the last value written, so repeated refreshes with the same value send
    // nothing.
    m_link.setIVariable(link::IVariableNumber(currentMotor(), 29), static_cast<int32_t>(c.VSDac));
    m_dacBias = static_cast<int16_t>(c.VSDac);
  }
  changed();
}

}  // namespace kelvane::wizard
