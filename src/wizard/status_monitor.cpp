/*
 * Serves the wizard's page timers. tick dispatches each timer to a read of flags, homing capture,
 * commutation counts or the motor position. Results go into status labels with a red or green
 * colour. A tick is refused while another runs or a page button is being handled, and a guard
 * clears the running flag however the tick ends. readPositionFrame separately fills the eight
 * motors' positions or following errors for the position frame.
 */
#include "wizard/status_monitor.h"

#include <cmath>
#include <sstream>

#include "link/command_text.h"
#include "wizard/homing.h"
#include "wizard/wizard_engine.h"

namespace kelvane::wizard {
namespace {

StatusLabel red(std::string text) {
  return {std::move(text), LabelColour::Red};
}
StatusLabel green(std::string text) {
  return {std::move(text), LabelColour::Green};
}

// Clears the flag while a tick runs, whatever way it ends.
class TickGuard {
 public:
  // Sets the flag for the guard's lifetime. The destructor clears it on every return path or
  // exception.
  explicit TickGuard(bool& flag) : m_flag(flag) { m_flag = true; }
  ~TickGuard() { m_flag = false; }
  TickGuard(const TickGuard&) = delete;
  TickGuard& operator=(const TickGuard&) = delete;

 private:
  bool& m_flag;
};

constexpr double kMVariableScale = 3072.0;  // motor 8's position register: 1/(32 x 96) count [cts per unit]

}  // namespace

// Timer3 runs every 500 ms, Timer1 and Timer2 every 50 ms, and the others every 100 ms. 100 ms is
// also used for any value outside the enum.
int timerIntervalMs(PageTimer timer) {
  switch (timer) {
    case PageTimer::Timer1:
    case PageTimer::Timer2:
      return 50;
    case PageTimer::Timer3:
      return 500;
    case PageTimer::Timer4:
    case PageTimer::TimerPosition:
      return 100;
  }
  return 100;
}

std::string wholeNumberText(double value) {
  // llround rounds halves away from zero: 2.5 gives "3" and -2.5 gives "-3".
  const long long whole = std::llround(value);
  return std::to_string(whole);
}

// Each call flips the caption and the button between positions and following errors.
void toggleFollowingError(PositionFrame& frame) {
  if (frame.showsPositions()) {
    frame.caption = "Following Error";
    frame.buttonCaption = "Show Position";
  } else {
    frame.caption = "Position";
    frame.buttonCaption = "Show Foll Err";
  }
}

std::array<long, 8> readPositionFrame(link::ControllerLink& link, const PositionFrame& frame) {
  std::array<long, 8> values{};
  // A closed link returns eight zeros.
  if (!link.isOpen()) return values;
  std::string all;
  if (frame.showsPositions()) {
    link.SendCommand(std::string(1, '\x10'));  // Ctrl+P: positions of all motors
    // The all-motor reply is copied before the motor-8 command is sent, because values[7] is read
    // from the reply to the last command.
    all = link.ResponseBuffer();
    link.SendCommand("m862");
  } else {
    link.SendCommand(std::string(1, '\x06'));  // Ctrl+F: following errors of all motors
    all = link.ResponseBuffer();
    // Motor 8's following error is computed into m1023 on the controller and then queried.
    link.SendCommand("m1023=m861-m862");
    link.SendCommand("m1023");
  }
  values[7] = static_cast<long>(std::lround(link.replyValue() / kMVariableScale));
  std::istringstream words(all);
  std::string word;
  // The first seven words fill motors 1..7. A shorter reply leaves the remaining entries at 0.
  for (size_t motor = 0; motor < 7 && words >> word;) {
    values[motor++] = static_cast<long>(std::lround(link::ReplyNumber(word)));
  }
  return values;
}

StatusMonitor::StatusMonitor(link::ControllerLink& link, WizardEngine& engine)
    : m_link(link), m_engine(engine) {}

bool StatusMonitor::tick(PageTimer timer) {
  // A tick never runs inside another tick or a page button's handling: it would take their replies.
  if (m_ticking || m_engine.handlingButton()) {
    // Skipped ticks are counted, and false tells the caller that nothing was read.
    ++m_skipped;
    return false;
  }
  TickGuard guard(m_ticking);
  switch (timer) {
    case PageTimer::Timer1:
      flagTick();
      return true;
    case PageTimer::Timer2:
      m_engine.homing().captureTick();
      return true;
    case PageTimer::Timer4:
      commutationCountTick();
      return true;
    case PageTimer::TimerPosition:
      positionTick();
      return true;
    case PageTimer::Timer3:
      // Timer3 has no work here and reports no read.
      return false;
  }
  return false;
}

double StatusMonitor::readNumber(const std::string& command) {
  m_link.SendCommand(command);
  return m_link.replyValue();
}

// A home search counts as complete when the motor's M-variable with suffix 33 reads 1 after
// rounding.
bool homeCompleted(link::ControllerLink& link, int motor) {
  link.SendCommand(link::MVariableName(motor, 33));
  return std::lround(link.replyValue()) == 1;
}

std::string homeCompletedText(int motor) {
  return "  #" + std::to_string(motor) + "Home Completed!";
}

bool StatusMonitor::readFlag(int motor, int suffix) {
  return std::lround(readNumber(link::MVariableName(motor, suffix))) == 1;
}

void StatusMonitor::flagTick() {
  const int index = m_engine.controls().flags.flagIndex;
  // Only the flag page chooses the motor's flag inputs; elsewhere (the homing page) Ix25 is left alone.
  const bool flagPage = m_engine.frame().panels.count(Panel::AmpFaultPanel) > 0;
  // Flag choices are applied when the selected flag input changed on the flag page. The last index
  // is tracked on every page, so leaving the flag page and coming back does not reapply an
  // unchanged choice.
  if (index != m_lastFlagIndex && flagPage) m_engine.applyFlagChoices();
  m_lastFlagIndex = index;
  // Flag readings need the TestForFlag panel and an open controller.
  if (m_engine.frame().panels.count(Panel::TestForFlag) == 0 || !m_link.isOpen()) return;
  const int m = m_engine.currentMotor();
  // Beside the flag choices the frame shows the flags; on the homing page it follows the homing move.
  if (m_engine.frame().panels.count(Panel::AmpFaultPanel) > 0) {
    flagPageLabels(m);
  } else {
    homingPageLabels(m);
  }
}

void StatusMonitor::flagPageLabels(int m) {
  const std::string ix25 = "i" + std::to_string(m) + "25";
  m_link.SendCommand(ix25);
  m_labels.lblIX25 = "    I" + std::to_string(m) + "25 = " + m_link.replyLine();
  m_labels.PosLim = readFlag(m, 21) ? red("Positive End Limit (-Lim) is high ")
                                    : green("Positive End Limit (-Lim) is low ");
  m_labels.NegLim = readFlag(m, 22) ? red("Negative End Limit (+Lim) is high ")
                                    : green("Negative End Limit (+Lim) is low ");
  // Amp-enable option 0 colours the label by the motor's M-variable with suffix 14: green when it
  // reads 1.
  if (m_engine.controls().flags.ampEnableOption == 0) {
    m_labels.HMFlag.text = "Amp Enable is used";
    m_labels.HMFlag.colour = readFlag(m, 14) ? LabelColour::Green : LabelColour::Red;
  } else {
    m_labels.HMFlag = green("Amp Enable is not used");
  }
  ampFaultLabel(m, 23);
}

void StatusMonitor::homingPageLabels(int m) {
  m_labels.PosLim = readFlag(m, 31) ? red("Positive End Limit (-Lim) is high ")
                                    : green("Positive End Limit (-Lim) is low ");
  m_labels.NegLim = readFlag(m, 32) ? red("Negative End Limit (+Lim) is high ")
                                    : green("Negative End Limit (+Lim) is low ");
  m_labels.HMFlag = readFlag(m, 45) ? red("Home Flag is High") : green("Home Flag is low");
  // A finished home search is reported whatever the home flag reads: after homing on the index pulse the
  // motor usually rests off the home switch.
  if (homeCompleted(m_link, m)) m_labels.lblIX25 = homeCompletedText(m);
  ampFaultLabel(m, 43);
}

void StatusMonitor::ampFaultLabel(int m, int suffix) {
  // Option 2 ("neither") skips the read entirely.
  if (m_engine.controls().flags.ampFaultOption == 2) {
    m_labels.AmpFltChk = green("Amplifier Fault is Not used");
    return;
  }
  m_labels.AmpFltChk =
      readFlag(m, suffix) ? red("Amplifier Fault Triggered") : green("Amplifier Fault Not Triggered");
}

void StatusMonitor::commutationCountTick() {
  if (!m_link.isOpen()) return;
  const int channel = m_engine.motorRecord().CommChannel;
  // $71F + channel equals conversionTableAddress(channel): channel 1 reads $720. The value is
  // divided by 32 and rounded.
  m_link.SendCommand("rx:" + link::HexAddress(static_cast<uint32_t>(0x71F + channel)));
  m_labels.Label14 = wholeNumberText(m_link.replyValue() / 32.0);
}

void StatusMonitor::positionTick() {
  if (!m_link.isOpen()) return;
  // Queries the position of the current motor with "#<motor>p" and shows it rounded to a whole
  // number.
  m_link.SendCommand("#" + std::to_string(m_engine.currentMotor()) + "p");
  m_labels.LabelPos = wholeNumberText(m_link.replyValue());
}

}  // namespace kelvane::wizard
