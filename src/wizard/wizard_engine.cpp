/*
 * Drives the wizard pages of the current motor. Each page is built from the description
 * pageDescription returns for the motor's page number and the PageFacts taken from its setup
 * record; the result goes into m_frame, and the host is then told to redraw. Continue runs i9Check
 * and then the page's onContinue. When that returns 1, nextPage picks the next page number, which
 * is written back through the reference into MotorSetup before the page is built again. m_busy
 * marks a button being handled: a Continue or Back that arrives meanwhile only rebuilds the page.
 * The controller exchanges made here are skipped when the link is not open.
 */
#include "wizard/wizard_engine.h"

#include <cmath>

#include "link/command_text.h"
#include "link/connection_texts.h"
#include "wizard/number_text.h"
#include "wizard/page_navigation.h"
#include "wizard/page_settings.h"

namespace kelvane::wizard {
namespace {

constexpr int kNoStyle = 0;  // OK button, no icon
constexpr int kWarningStyle = link::style::kExclamation;
// Checked in linkAnswers: a refused command still counts as an answer, so it does not start the
// lost-link dialog.
constexpr int32_t kRefused = -2;  // reply count of a command the controller answered with an error

// Asked by i9Check when the reply to I9 holds no 2. Yes writes I9=2 and goes on; no ends the
// program.
const char* const kI9Question =
    "I9 is not set to 2. I9 must be set to 2, which sets I variable reporting to short hex format. Otherwise "
    "Kelvane will not properly work. May I change it? Choose yes to change it and go on, or no to exit.";

}  // namespace

WizardEngine::WizardEngine(link::ControllerLink& link, MotorSetup& setup, WizardHost& host)
    : m_link(link), m_setup(setup), m_host(host) {}

// Sends one command and returns the number the link took from its reply; the shown callers check
// open() first.
double WizardEngine::query(const std::string& command) {
  m_link.SendCommand(command);
  return m_link.replyValue();
}

// Copies from the current motor's record the values the page descriptions branch on. The six step
// counts move from record slots 0..5 to sixSteps[1..6], and kNotSetLong becomes 0. recommendedDac
// turns the zero-based option chosen by freeDacOption into a channel number, so option 2 gives 3;
// the DAC page falls back to the motor number when it is not above 0.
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
  f.phaseSensor = r.PhaseSensor;
  f.positionSensor = r.PositionSensor;
  f.velocitySensor = r.VelocitySensor;
  f.positionChannel = r.PositionChannel;
  f.velocityChannel = r.VelocityChannel;
  f.recommendedDac = freeDacOption(f.motor - 1, f.commutated()) + 1;
  return f;
}

void WizardEngine::setSystemDescription(int systemChannels, int expansionBoard, bool confirmed) {
  m_systemChannels = systemChannels;
  m_expansionBoard = expansionBoard;
  // Channel codes 1 and 2 keep their own option; 3 (eight axes), or any other code, selects option
  // 4.
  m_controls.system.systemOption = systemChannels == 1 ? 1 : systemChannels == 2 ? 2 : 4;
  m_controls.system.expansionOption = expansionBoard;
  // Once the description is confirmed, the system panel is locked; page 0's preset copies this
  // flag into the frame again on every build.
  m_systemPanelEnabled = !confirmed;
  m_frame.systemPanelEnabled = m_systemPanelEnabled;
  changed();
}

void WizardEngine::ShowWelcome() {
  m_frame = PageFrame{};
  // Page -1 is outside the page table; apart from the fields set here, the frame keeps PageFrame's
  // defaults.
  m_frame.page = -1;
  m_frame.title = "Welcome";
  m_frame.instruction = welcomeText();
  m_frame.helpTopic = kWelcomeHelpTopic;
  changed();
}

void WizardEngine::showSystemDescriptionPage() {
  // The page number lives in MotorSetup, and buildCurrentPage reads it back from there.
  m_setup.PageOfMotor(currentMotor()) = 0;
  buildCurrentPage();
}

void WizardEngine::buildCurrentPage() {
  BuildPage(m_setup.PageOfMotor(currentMotor()));
}

// page is usually a reference into MotorSetup, so any number left in it by this build or by a page
// action stays the motor's page.
void WizardEngine::BuildPage(int16_t& page) {
  // A false answer from the reset check replaces the argument with the page stored for the motor.
  if (!m_host.checkControllerReset()) page = m_setup.PageOfMotor(currentMotor());

  const PageFacts facts = pageFacts();
  const PageDescription d = pageDescription(page, facts);
  m_frame = PageFrame{};
  m_frame.page = page;
  // A page without a way back has neither Back nor Restart; the last page has no Continue.
  m_frame.restartVisible = m_frame.prevVisible = d.back != nullptr;
  m_frame.nextVisible = page != kLastPage;
  m_frame.helpVisible = true;
  m_frame.nextEnabled = m_frame.restartEnabled = true;
  m_host.stopPlotWarning();
  // Pages 0 and 1 are global: Back and Restart stay disabled there, even when they are visible.
  if (page > 1) {
    m_frame.prevEnabled = m_frame.nextEnabled = true;
  } else {
    m_frame.restartEnabled = m_frame.prevEnabled = false;
  }
  // Labels from the previous page are cleared; the new page's timers fill them again.
  m_monitor.labels() = StatusLabels{};
  m_frame.stepLabel = stepLabel(page);
  m_frame.stepLabelVisible = true;
  m_frame.title = d.titleOf(facts);
  m_frame.instruction = d.textOf(facts);
  m_frame.helpTopic = d.helpTopic;
  const std::vector<Panel> panels = d.panelsOf(facts);
  m_frame.panels = {panels.begin(), panels.end()};
  // Timers are copied only with an open link, so simulation mode starts no live readouts.
  if (open()) m_frame.timers = {d.timers.begin(), d.timers.end()};
  // The preset runs after the frame is filled, so it may override frame fields such as
  // systemPanelEnabled, and before the host redraws.
  if (d.preset) d.preset(*this);
  changed();
}

// Describes pages 0..kLastPage with the current motor's facts; where a page has an appliesTo
// variant, the one that fits those facts is used.
std::vector<WizardEngine::PageLook> WizardEngine::pageLooks() {
  const PageFacts facts = pageFacts();
  std::vector<PageLook> looks;
  for (int page = 0; page <= kLastPage; ++page) {
    const PageDescription d = pageDescription(page, facts);
    const std::vector<Panel> panels = d.panelsOf(facts);
    looks.push_back({d.textOf(facts), {panels.begin(), panels.end()}});
  }
  return looks;
}

FeedbackLoop WizardEngine::currentLoop() {
  return pageDescription(currentPage(), pageFacts()).loop;
}

// Any loop other than commutation or velocity maps to the position channel.
int WizardEngine::loopChannel(FeedbackLoop loop) {
  const MotorSetupRecord& r = record();
  switch (loop) {
    case FeedbackLoop::Commutation:
      return r.CommChannel;
    case FeedbackLoop::Velocity:
      return r.VelocityChannel;
    default:
      return r.PositionChannel;
  }
}

// A click that comes while a previous Continue is still being handled only redraws and clears the
// flag, so the action neither runs twice nor moves the page.
void WizardEngine::nextButton() {
  int16_t& page = m_setup.PageOfMotor(currentMotor());
  if (m_busy) {
    BuildPage(page);
    m_busy = false;
    return;
  }
  m_busy = true;
  int ok = 0;
  // ok stays 0 when i9Check ends the program or the page action refuses; the page is then rebuilt
  // where it is.
  ContinuePage(page, ok);
  if (ok == 1) {
    // The route is computed from facts read after the action, so a choice the action just stored
    // (such as page 9's phase sensor) steers it.
    const NextStep step = nextPage(page, pageFacts());
    if (step.currentProtectionFirst) m_host.showCurrentProtection();
    if (step.resolverDecodeCheck) {
      // With a resolver, the step's page is taken only when the decode check passes; otherwise the
      // motor stays on the current page.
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
  // While a button is being handled, Back does not move; it only rebuilds the current page and
  // clears the flag.
  if (!m_busy) page = static_cast<int16_t>(previousPage(page, pageFacts()));
  BuildPage(page);
  m_busy = false;
}

void WizardEngine::restartButton() {
  int16_t& page = m_setup.PageOfMotor(currentMotor());
  // Restart always goes back to the motor type page and at once runs its Continue, which stores
  // the rotary choice shown and marks the setup as begun; the result is ignored.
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
  // Tabs outside 0..7, and the tab already shown, are ignored.
  if (tab < 0 || tab > 7 || tab == currentMotor() - 1) return;
  m_link.SetCurrentMotor(static_cast<int16_t>(tab + 1));
  int16_t& page = m_setup.PageOfMotor(currentMotor());
  // A motor never opened starts at page 1 and one past the global page 1 at page 2; one already begun goes on
  // from the page where it was left.
  if (page <= 1) page = static_cast<int16_t>(page + 1);
  BuildPage(page);
  // With an open link and a reset reported, the page is built once more from the stored number.
  if (open() && !m_host.checkControllerReset()) buildCurrentPage();
}

void WizardEngine::stopPicture() {
  if (!open()) {
    m_host.showStatus("Kill all: no controller is connected (simulation mode); nothing was sent.");
    return;
  }
  // The kill character is sent on its own as the whole command text.
  m_link.SendCommand(std::string(1, static_cast<char>(link::kKillAllCharacter)));
  m_host.showStatus("Kill all sent (Ctrl+K): every motor of the controller is killed.");
}

bool WizardEngine::linkAnswers(int32_t replyCount) {
  // Loops until a reply or a refusal arrives, or the link closes.
  while (replyCount < 1 && replyCount != kRefused && open()) {
    // Silence is no setting: say the link is lost and let the user try again or go on without the controller.
    if (m_link.dialogs().ShowMessage(link::connection_text::kLost, link::connection_text::kWarning,
                                     link::style::kYesNo) != link::answer::kYes) {
      m_host.continueInSimulation();
      m_link.SetDeviceNumber(link::kNoDevice);
      return false;
    }
    // Probes the link again with the version command; its reply count decides whether to ask once
    // more.
    replyCount = m_link.SendCommand("ver", 128);
  }
  return open();
}

// Returns false only when the user refuses the change and the host is told to close. In simulation
// mode, or after switching to it, the check passes.
bool WizardEngine::i9Check() {
  if (!open()) return true;
  const std::string i9 = link::IVariableName(9);
  const int32_t count = m_link.SendCommand(i9);
  if (!linkAnswers(count)) return true;
  if (count < 1) m_link.SendCommand(i9);  // the link is back: read it anew
  // Any 2 anywhere in the reply buffer is taken as I9 being 2.
  if (m_link.ResponseBuffer().find('2') != std::string::npos) return true;
  if (m_link.dialogs().ShowMessage(kI9Question, "Notice", link::style::kYesNo) == link::answer::kYes) {
    m_link.SendCommand(i9 + "=2");
    return true;
  }
  m_host.closeProgram();
  return false;
}

void WizardEngine::ContinuePage(int16_t& page, int& ok) {
  ok = 0;
  if (!i9Check()) return;
  const PageDescription d = pageDescription(page, pageFacts());
  // A page without an action lets the wizard move on.
  ok = d.onContinue ? d.onContinue(*this, page) : 1;
}

bool WizardEngine::resolverDecodeAllowsPage10() {
  if (!open()) return true;
  const std::string name = link::EncoderDecodeVariable(record().CommChannel);
  const int decode = static_cast<int>(query(name));
  // Values 0..6 lead to the warning; any other value, such as 7, lets page 10 open.
  if (decode < 0 || decode > 6) return true;
  std::string text = "it has been detected that commutation encoder decode " + name +
                     " is not set to 7. The resolver absolute position reading for power on phasing ";
  // Decodes 0..3 get the advice to swap the sine/cosine leads; 4..6 are only told to start over.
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
  // Restart is enabled so that the motor can be set up again with decode 7.
  m_frame.restartEnabled = true;
  return false;
}

void WizardEngine::confirmSystemDescription() {
  // The motor tabs are limited even in simulation mode; the conversion table goes only to an open
  // controller.
  m_host.limitMotorTabs(motorCount(m_systemChannels));
  if (!open()) return;
  for (const std::string& command : conversionTableCommands(m_systemChannels, m_expansionBoard))
    m_link.SendCommand(command);
}

}  // namespace kelvane::wizard
