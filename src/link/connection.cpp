/*
 * Chooses, opens and checks a controller device through the driver, and falls back to simulation
 * mode when no device is open. The window title is kept in step with the current mode. startUp,
 * communicationsMenu, communicationsButton and EnsureConnection each consult the device selector
 * and the dialogs, then return Continue or Exit to the caller. m_openStatus holds the last open
 * result and decides whether a device is closed when another one is chosen or simulation is
 * entered. EnsureConnection probes an open device with "ver" and offers to reselect when no reply
 * comes back.
 */
#include "link/connection.h"

#include <chrono>
#include <ctime>
#include <random>

#include "link/command_text.h"
#include "link/connection_texts.h"
#include "link/install_paths.h"

namespace kelvane::link {

namespace text = connection_text;

ConnectionHooks withDefaults(ConnectionHooks hooks) {
  // Each missing hook gets a default so later code can call it without a check. The defaults are a
  // no-op motor reset, a uniform number in [0, 1) from a randomly seeded Mersenne twister, and the
  // local date and time as text.
  if (!hooks.resetMotorSetup) hooks.resetMotorSetup = [](int, bool) {};
  if (!hooks.random01) {
    hooks.random01 = [engine = std::mt19937(std::random_device{}())]() mutable {
      return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
    };
  }
  const auto format = [](const char* pattern) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    // 32 bytes hold either pattern's output, "MM/DD/YYYY" or "HH:MM:SS".
    char out[32] = {};
    std::strftime(out, sizeof out, pattern, &local);
    return std::string(out);
  };
  if (!hooks.currentDate) hooks.currentDate = [format] { return format("%m/%d/%Y"); };
  if (!hooks.currentTime) hooks.currentTime = [format] { return format("%H:%M:%S"); };
  return hooks;
}

Connection::Connection(ControllerLink& link, DeviceSelector& selector, ProgramInfo program,
                       ConnectionHooks hooks)
    : m_link(link),
      m_selector(selector),
      m_program(std::move(program)),
      m_hooks(withDefaults(std::move(hooks))) {
  m_title = simulationTitle(m_program);
}

void Connection::setTitle(Mode mode) {
  const int32_t device = m_link.DeviceNumber();
  switch (mode) {
    case Mode::Simulation:
      m_title = simulationTitle(m_program);
      break;
    case Mode::Connected:
      m_title = connectedTitle(m_program, device, locationKind(m_link.driver().VexaGetLocation(device)));
      break;
    case Mode::Unverified:
      m_title = connectedTitle(m_program, device, kUnverifiedKind);
      break;
  }
  // The listener, when set, receives every new title, simulation titles included.
  if (m_titleListener) m_titleListener(m_title);
}

void Connection::goSimulation() {
  // A device opened and then refused must not stay open behind the program's back.
  if (m_link.isOpen() && m_openStatus != 0) m_link.driver().CloseVexaDevice(m_link.DeviceNumber());
  m_openStatus = 0;
  m_link.SetDeviceNumber(kNoDevice);
  setTitle(Mode::Simulation);
}

Outcome Connection::startUp(const std::string& commandLine) {
  DriverApi& driver = m_link.driver();
  Dialogs& dialogs = m_link.dialogs();
  const int32_t count = driver.DrvNumberOfDevices();
  if (count > 0) {
    const int32_t device =
        commandLine.empty() ? m_selector.VexaSelect() : static_cast<int32_t>(ReplyNumber(commandLine));
    m_link.SetDeviceNumber(device < 0 ? kNoDevice : device);
  } else {
    // With no devices present, the user either accepts simulation or the program exits.
    if (dialogs.askYesNo(text::kSimulationTitle, withFailureReasons(text::kSimulationQuestion, driver,
                                                                    kNoDevice)) != StandardAnswer::Yes)
      return Outcome::Exit;
    m_link.SetDeviceNumber(kNoDevice);
  }
  if (!m_link.isOpen()) setTitle(Mode::Simulation);
  // The motor setup is reset before any device is opened, in simulation as well.
  m_hooks.resetMotorSetup(0, false);
  if (!m_link.isOpen()) return Outcome::Continue;

  // A zero status means the open failed. Any other value counts as opened and goes on to the type
  // check.
  m_openStatus = driver.OpenVexaDevice(m_link.DeviceNumber());
  if (m_openStatus == 0) return afterFailedOpen();
  return typeCheck(text::kNotVexa, text::kIsThisVexaTitle, Mode::Unverified);
}

Outcome Connection::afterFailedOpen() {
  Dialogs& dialogs = m_link.dialogs();
  const std::string tryAgain = withFailureReasons(text::kTryAgain, m_link.driver(), m_link.DeviceNumber());
  // Yes tries another device and Cancel continues in simulation. Any other answer exits.
  switch (dialogs.askYesNoCancel(text::kProgramTitle, tryAgain)) {
    case StandardAnswer::Yes:
      break;
    case StandardAnswer::Cancel:
      goSimulation();
      return Outcome::Continue;
    default:
      return Outcome::Exit;
  }
  // Try again: the newly chosen device is opened and checked like the first one.
  const int32_t device = m_selector.VexaSelect();
  if (device >= 0) {
    m_link.SetDeviceNumber(device);
    m_openStatus = m_link.driver().OpenVexaDevice(device);
    if (m_openStatus != 0) return typeCheck(text::kNotVexa, text::kIsThisVexaTitle, Mode::Unverified);
  }
  // Reached when the selector gives no device or the second open also fails. The user then chooses
  // between simulation and exiting.
  const std::string browse = withFailureReasons(text::kBrowseInSimulation, m_link.driver(), device);
  if (dialogs.askYesNo(text::kProgramTitle, browse) != StandardAnswer::Yes) return Outcome::Exit;
  goSimulation();
  return Outcome::Continue;
}

Outcome Connection::typeCheck(const char* question, const char* title, Mode onCancel) {
  // Type 1 is accepted without a question. For any other type, Yes means simulation, Cancel keeps
  // the device under the onCancel mode, and any other answer exits.
  if (m_link.driver().VexaGetVexaType(m_link.DeviceNumber()) == 1) {
    setTitle(Mode::Connected);
    return Outcome::Continue;
  }
  switch (m_link.dialogs().askYesNoCancel(title, question)) {
    case StandardAnswer::Yes:
      goSimulation();
      return Outcome::Continue;
    case StandardAnswer::Cancel:
      setTitle(onCancel);
      return Outcome::Continue;
    default:
      return Outcome::Exit;
  }
}

Outcome Connection::communicationsMenu() {
  DriverApi& driver = m_link.driver();
  Dialogs& dialogs = m_link.dialogs();
  if (driver.DrvNumberOfDevices() > 0) {
    const int32_t previous = m_link.DeviceNumber();
    const int32_t device = m_selector.VexaSelect();
    // The previous device is closed only when its open succeeded and a different device was
    // chosen. Choosing the same device again leaves it open before it is reopened.
    if (previous != kNoDevice && previous != device && m_openStatus != 0) driver.CloseVexaDevice(previous);
    if (device < 0) {
      m_openStatus = 0;
      dialogs.showStandardMessage(text::kSimulationTitle, text::kNotSelected);
      goSimulation();
    } else {
      m_link.SetDeviceNumber(device);
      m_openStatus = driver.OpenVexaDevice(device);
      if (m_openStatus == 0) {
        dialogs.showStandardMessage(text::kSimulationTitle,
                                    withFailureReasons(text::kCannotCommunicate, driver, device));
        goSimulation();
      } else if (typeCheck(text::kPerhapsVexa2, text::kIsItVexaTitle, Mode::Unverified) == Outcome::Exit) {
        return Outcome::Exit;
      }
    }
  } else {
    if (dialogs.askYesNo(text::kSimulationTitle, withFailureReasons(text::kSimulationQuestion, driver,
                                                                    kNoDevice)) != StandardAnswer::Yes)
      return Outcome::Exit;
    goSimulation();
  }
  // Declining the PLC warning exits, whatever device was chosen. M-variables are downloaded only
  // when a device is open.
  if (dialogs.ShowMessage(text::kPlcWarning, text::kWarning, style::kYesNo) != answer::kYes)
    return Outcome::Exit;
  if (m_link.isOpen()) downloadMVariables();
  return Outcome::Continue;
}

Outcome Connection::communicationsButton() {
  DriverApi& driver = m_link.driver();
  Dialogs& dialogs = m_link.dialogs();
  if (driver.DrvNumberOfDevices() <= 0) {
    if (dialogs.askYesNo(text::kSimulationTitle, withFailureReasons(text::kSimulationQuestion, driver,
                                                                    kNoDevice)) != StandardAnswer::Yes)
      return Outcome::Exit;
    goSimulation();
    return Outcome::Continue;
  }
  const int32_t previous = m_link.DeviceNumber();
  const int32_t device = m_selector.VexaSelect();
  if (previous != kNoDevice && previous != device && m_openStatus != 0) driver.CloseVexaDevice(previous);
  if (device < 0) {
    m_openStatus = 0;
    goSimulation();
    return Outcome::Continue;
  }
  m_link.SetDeviceNumber(device);
  m_openStatus = driver.OpenVexaDevice(device);
  if (m_openStatus == 0) {
    // Commands to a device that did not open would all go unanswered: stay in simulation mode instead.
    dialogs.showStandardMessage(text::kSimulationTitle,
                                withFailureReasons(text::kCannotCommunicate, driver, device));
    goSimulation();
    return Outcome::Continue;
  }
  // Unlike typeCheck, any type below 2, including 0 and negative values, is accepted as connected
  // without a question.
  if (driver.VexaGetVexaType(device) < 2) {
    setTitle(Mode::Connected);
    return Outcome::Continue;
  }
  switch (dialogs.askYesNoCancel(text::kSimulationTitle, text::kTerminalVexa2)) {
    case StandardAnswer::Yes:
      goSimulation();
      return Outcome::Continue;
    case StandardAnswer::Cancel:
      setTitle(Mode::Unverified);
      return Outcome::Continue;
    default:
      return Outcome::Exit;
  }
}

void Connection::dryRunNotice() {
  // The dialog's answer goes into m_lastReplyCount, the same field that holds the reply count of
  // the "ver" probe.
  m_lastReplyCount = m_link.dialogs().ShowMessage(text::kDryRunNotice, text::kNotice, style::kInformation);
}

Outcome Connection::reselect(const char* notVexa1Text) {
  const int32_t device = m_selector.VexaSelect();
  if (device < 0) {
    dryRunNotice();
    return Outcome::Continue;
  }
  m_link.SetDeviceNumber(device);
  m_openStatus = m_link.driver().OpenVexaDevice(device);
  if (m_openStatus == 0) {
    goSimulation();
    dryRunNotice();
    return Outcome::Continue;
  }
  // Only another model (a type above 1) is asked about; a device that does not tell its type is kept as it
  // is.
  const int32_t type = m_link.driver().VexaGetVexaType(device);
  // Types 1 and above go through typeCheck, which accepts 1 and asks about higher types.
  if (type < 1) {
    setTitle(Mode::Unverified);
    return Outcome::Continue;
  }
  return typeCheck(notVexa1Text, text::kDryRunTitle, Mode::Unverified);
}

void Connection::continueInSimulation() {
  goSimulation();
}

Outcome Connection::EnsureConnection() {
  // While m_busy is set, a second call returns Continue at once instead of showing the dialogs
  // again.
  if (m_busy) return Outcome::Continue;
  m_busy = true;
  Outcome outcome = Outcome::Continue;
  Dialogs& dialogs = m_link.dialogs();
  if (!m_link.isOpen()) {
    m_lastReplyCount = dialogs.ShowMessage(text::kNotEstablished, text::kNotice, style::kYesNo);
    if (m_lastReplyCount == answer::kYes)
      outcome = reselect(text::kDryRunNotVexa);
    else
      dryRunNotice();
  } else {
    // A reply count below 1 for "ver" is taken to mean the device no longer answers.
    m_lastReplyCount = m_link.SendCommand("ver", 128);
    if (m_lastReplyCount < 1) {
      m_lastReplyCount = dialogs.ShowMessage(text::kLost, text::kWarning, style::kYesNo);
      if (m_lastReplyCount == answer::kYes)
        outcome = reselect(text::kDryRunVexa2);
      else
        dryRunNotice();  // the device stays selected, so the next call probes it again
    }
  }
  m_busy = false;
  return outcome;
}

void Connection::exit() {
  if (!m_link.isOpen()) return;
  // The logging call with 0 is made while the device is still open, before the close. Resetting
  // m_openStatus afterwards keeps later paths from closing the device again.
  m_link.driver().VexaSetCommandLogging(m_link.DeviceNumber(), 0, text::kLogFile);
  m_link.driver().CloseVexaDevice(m_link.DeviceNumber());
  m_openStatus = 0;
}

std::string Connection::mVariableFile() const {
  return dataFile(m_program.folder, text::kMvarFile);
}

}  // namespace kelvane::link
