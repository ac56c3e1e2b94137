#include "wizard/wizard_engine.h"

#include <cmath>

#include "link/command_text.h"
#include "link/connection_texts.h"
#include "wizard/number_text.h"
#include "wizard/page_settings.h"

namespace kelvane::wizard {
namespace {

constexpr int kNoStyle = 0;  // OK button, no icon
constexpr int kWarningStyle = link::style::kExclamation;
constexpr int32_t kRefused = -2;  // reply count of a command the controller answered with an error

const char* const kI9Question =
    "I9 is not set to 2. I9 must be set to 2, which sets I variable reporting to short hex format. Otherwise "
    "Kelvane will not properly work. May I change it? Choose yes to change it and go on, or no to exit.";
const char* const kSkipTuningQuestion =
    "Are you sure you want to SKIP position loop tuning?  (If so, make sure you have previously set the PID "
    "gains for the position loop.)";

}  // namespace

WizardEngine::WizardEngine(link::ControllerLink& link, MotorSetup& setup, WizardHost& host)
    : m_link(link), m_setup(setup), m_host(host) {}

double WizardEngine::query(const std::string& command) {
  m_link.SendCommand(command);
  return m_link.replyValue();
}

PageFacts WizardEngine::pageFacts() {
  const MotorSetupRecord& r = record();
  PageFacts f;
  f.motor = currentMotor();
  f.kind = static_cast<MotorKind>(r.MotorType);
  f.linear = r.Linear != kFalse;
  f.commDecode = r.CommDecode;
  for (int k = 1; k <= 6; ++k) {
    const int32_t step = r.SixStepCounts[static_cast<size_t>(k - 1)];
    f.sixSteps[static_cast<size_t>(k)] = step == kNotSetLong ? 0 : step;
  }
  f.positionChannel = r.PositionChannel;
  f.velocityChannel = r.VelocityChannel;
  return f;
}

RouteFacts WizardEngine::routeFacts() {
  const MotorSetupRecord& r = record();
  RouteFacts f;
  f.kind = static_cast<MotorKind>(r.MotorType);
  f.phaseSensor = r.PhaseSensor;
  f.positionSensor = r.PositionSensor;
  f.velocitySensor = r.VelocitySensor;
  f.positionChannel = r.PositionChannel;
  f.velocityChannel = r.VelocityChannel;
  return f;
}

void WizardEngine::setSystemDescription(int systemChannels, int expansionBoard, bool confirmed) {
  m_systemChannels = systemChannels;
  m_expansionBoard = expansionBoard;
  m_controls.systemOption = systemChannels == 1 ? 1 : systemChannels == 2 ? 2 : 4;
  m_controls.expansionOption = expansionBoard;
  m_frame.systemPanelEnabled = !confirmed;
  changed();
}

void WizardEngine::ShowWelcome() {
  m_frame = PageFrame{};
  m_frame.page = -1;
  m_frame.title = "Welcome";
  m_frame.instruction = welcomeText();
  m_frame.helpTopic = kWelcomeHelpTopic;
  changed();
}

void WizardEngine::showSystemDescriptionPage() {
  m_setup.PageOfMotor(currentMotor()) = 0;
  buildCurrentPage();
}

void WizardEngine::buildCurrentPage() {
  BuildPage(m_setup.PageOfMotor(currentMotor()));
}

void WizardEngine::BuildPage(int16_t& page) {
  if (!m_host.checkControllerReset()) page = m_setup.PageOfMotor(currentMotor());

  const bool systemPanelEnabled = m_frame.systemPanelEnabled;
  m_frame = PageFrame{};
  m_frame.page = page;
  m_frame.restartVisible = m_frame.prevVisible = m_frame.nextVisible = m_frame.helpVisible = true;
  m_frame.nextEnabled = m_frame.restartEnabled = true;
  m_host.stopPlotWarning();
  if (page > 1) {
    m_frame.prevEnabled = m_frame.nextEnabled = true;
  } else {
    m_frame.restartEnabled = m_frame.prevEnabled = false;
  }
  m_monitor.labels() = StatusLabels{};
  m_frame.stepLabel = stepLabel(page);
  m_frame.stepLabelVisible = true;
  if (page == 0) {
    // The system description screen of the Start step.
    m_frame.title = "System Description";
    m_frame.panels = {Panel::SSPSystem};
    m_frame.systemPanelEnabled = systemPanelEnabled;
    m_frame.prevVisible = m_frame.restartVisible = false;
  }
  fillPage(page);
  changed();
}

void WizardEngine::fillPage(int page) {
  if (page < 1 || page > kLastPage) return;
  const PageFacts facts = pageFacts();
  m_frame.title = pageTitle(page, facts);
  m_frame.instruction = instructionText(page, facts);
  m_frame.helpTopic = wizard::helpTopic(page, facts);
  presetPage(page);
}

void WizardEngine::nextButton() {
  int16_t& page = m_setup.PageOfMotor(currentMotor());
  if (m_busy) {
    BuildPage(page);
    m_busy = false;
    return;
  }
  m_busy = true;
  int ok = 0;
  ContinuePage(page, ok);
  if (ok == 1) {
    const NextStep step = nextPage(page, routeFacts());
    if (step.currentProtectionFirst) m_host.showCurrentProtection();
    if (step.resolverDecodeCheck) {
      if (resolverDecodeAllowsPage10()) page = static_cast<int16_t>(step.page);
    } else if (!step.keepPageFromAction) {
      page = static_cast<int16_t>(step.page);
    }
  }
  BuildPage(page);
  m_busy = false;
}

void WizardEngine::prevButton() {
  int16_t& page = m_setup.PageOfMotor(currentMotor());
  if (!m_busy) page = static_cast<int16_t>(previousPage(page, routeFacts()));
  BuildPage(page);
  m_busy = false;
}

void WizardEngine::restartButton() {
  int16_t& page = m_setup.PageOfMotor(currentMotor());
  page = 2;
  BuildPage(page);
  m_busy = false;
  int ok = 0;
  ContinuePage(page, ok);
}

void WizardEngine::resumeTutor() {
  if (open()) m_host.checkControllerReset();
  m_host.selectTab(currentMotor() - 1);
  buildCurrentPage();
}

void WizardEngine::selectMotorTab(int tab) {
  if (tab < 0 || tab > 7 || tab == currentMotor() - 1) return;
  m_link.SetCurrentMotor(static_cast<int16_t>(tab + 1));
  int16_t& page = m_setup.PageOfMotor(currentMotor());
  page = page == 0 ? 1 : 2;
  BuildPage(page);
  if (open() && !m_host.checkControllerReset()) buildCurrentPage();
}

void WizardEngine::stopPicture() {
  if (open()) m_link.SendCommand(std::string(1, static_cast<char>(link::kKillAllCharacter)));
}

bool WizardEngine::linkAnswers(int32_t replyCount) {
  while (replyCount < 1 && replyCount != kRefused && open()) {
    // Silence is no setting: say the link is lost and let the user try again or go on without the controller.
    if (m_link.dialogs().ShowMessage(link::connection_text::kLost, link::connection_text::kWarning,
                                     link::style::kYesNo) != link::answer::kYes) {
      m_host.continueInSimulation();
      m_link.SetDeviceNumber(link::kNoDevice);
      return false;
    }
    replyCount = m_link.SendCommand("ver", 128);
  }
  return open();
}

bool WizardEngine::i9Check() {
  if (!open()) return true;
  const int32_t count = m_link.SendCommand("I9");
  if (!linkAnswers(count)) return true;
  if (count < 1) m_link.SendCommand("I9");  // the link is back: read it anew
  if (m_link.ResponseBuffer().find('2') != std::string::npos) return true;
  if (m_link.dialogs().ShowMessage(kI9Question, "Notice", link::style::kYesNo) == link::answer::kYes) {
    m_link.SendCommand("I9=2");
    return true;
  }
  m_host.closeProgram();
  return false;
}

void WizardEngine::ContinuePage(int16_t& page, int& ok) {
  ok = 0;
  if (!i9Check()) return;
  MotorSetupRecord& r = record();
  ok = 1;
  switch (page) {
    case 0:
      confirmSystemDescription();
      break;
    case 1:
      if (open()) m_servoInterruptTime = query("I10");
      m_frame.mainTabEnabled = true;
      break;
    case 2:
      r.Linear = m_controls.rotary ? kFalse : kTrue;
      r.SetupBegun = kTrue;
      break;
    case 3:
      fillFlagCombo();
      break;
    case 4:
      m_host.refreshIVariableList();
      break;
    case 5:
      r.CommChannel = static_cast<int16_t>(m_controls.encoderOption + 1);
      break;
    case 6:
      ok = m_host.continueSixStep(page);
      break;
    case 7:
      ok = m_host.continueCommutationSize(page);
      break;
    case 9:
      if (r.MotorType != kAcInduction)
        r.PhaseSensor = m_controls.commFbOption == 0 ? kSensorResolver : kSensorEncoder;
      break;
    case 10:
      ok = m_host.continueResolverPhasing();
      break;
    case 11:
      r.PositionSensor = m_controls.posFbOption == 0 ? kSensorEncoder : kSensorResolver;
      break;
    case 12:
    case 13:
      r.PositionChannel = static_cast<int16_t>(m_controls.encoderOption + 1);
      break;
    case 16:
      r.VelocitySensor = m_controls.posFbOption == 0 ? kSensorEncoder : kSensorResolver;
      break;
    case 17:
    case 18:
      r.VelocityChannel = static_cast<int16_t>(m_controls.encoderOption + 1);
      break;
    case 20:
      if (m_tuningPending && m_link.dialogs().ShowMessage(kSkipTuningQuestion, "Warning",
                                                          link::style::kYesNo) != link::answer::kYes)
        ok = 0;
      break;
    default:
      break;
  }
}

bool WizardEngine::resolverDecodeAllowsPage10() {
  if (!open()) return true;
  const int n = 895 + 5 * record().CommChannel;
  const int decode = static_cast<int>(query("i" + std::to_string(n)));
  if (decode < 0 || decode > 6) return true;
  const std::string name = "I" + std::to_string(n);
  std::string text = "it has been detected that commutation encoder decode " + name +
                     " is not set to 7. The resolver absolute position reading for power on phasing ";
  if (decode <= 3) {
    text +=
        "will not work unless it is set to 7. "
        "If you want to preserve this direction sense, please swap the resolver sine/cosine leads and start "
        "over again with " +
        name + "=7.";
  } else {
    text += "will not work unless it is set to 7.Please start over and set " + name + "=7.";
  }
  m_link.dialogs().ShowMessage(text, "Warning!!!", kWarningStyle);
  m_frame.restartEnabled = true;
  return false;
}

void WizardEngine::confirmSystemDescription() {
  m_host.limitMotorTabs(motorCount(m_systemChannels));
  if (!open()) return;
  for (const std::string& command : conversionTableCommands(m_systemChannels, m_expansionBoard))
    m_link.SendCommand(command);
}

}  // namespace kelvane::wizard
