#include "cli/cli_session.h"

#include <csignal>
#include <random>

#include "link/command_text.h"
#include "link/connection.h"
#include "link/connection_select.h"

namespace kelvane::cli {

std::atomic<bool>& interruptRequested() {
  static std::atomic<bool> requested{false};
  return requested;
}

std::atomic<int>& interruptingSignal() {
  static std::atomic<int> signal{0};
  return signal;
}

namespace {
extern "C" void onInterrupt(int signal) {
  interruptingSignal().store(signal);
  interruptRequested().store(true);
}
}  // namespace

void watchInterrupts() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a sleeping wait wakes up at once. A closed terminal or SSH session (SIGHUP),
  // Ctrl+Backslash (SIGQUIT) and a reader that went away (SIGPIPE) end the run as Ctrl+C does: the motors are
  // made safe first. With SIGPIPE caught, a write to a closed pipe fails instead of ending the program.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::sigaction(signal, &action, nullptr);
}

std::string interruptName() {
  switch (interruptingSignal().load()) {
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGPIPE:
      return "SIGPIPE";
    default:
      return "Ctrl+C";
  }
}

void InterruptibleWaiter::processEvents() {
  if (interruptRequested().load()) {
    if (m_link) m_link->KillAll();  // every motor stops at once, whatever comes next
    // A second Ctrl+C, or one where no core has a way out, ends the wait here.
    if (!m_cancel || m_cancelled) throw Interrupted();
    interruptRequested().store(false);
    m_cancelled = true;
  }
  // The running core is told to stop at every look once Ctrl+C came: a core that was still preparing its test
  // hears it as soon as its wait begins.
  if (m_cancelled && m_cancel) {
    const auto cancel = m_cancel;
    cancel();
  }
}

void InterruptibleWaiter::sleepMs(int milliseconds) {
  processEvents();
  SteadyWaiter::sleepMs(milliseconds);
  processEvents();
}

CliSession::CliSession(link::DriverApi& driver, link::Dialogs& dialogs, InterruptibleWaiter& waiter)
    : m_driver(driver), m_waiter(waiter), m_link(driver, dialogs, waiter) {
  m_waiter.bind(&m_link);
}

CliSession::~CliSession() {
  m_waiter.bind(nullptr);
  if (m_opened) m_driver.CloseVexaDevice(m_link.DeviceNumber());
}

ExitStatus CliSession::open(int device, std::string& error) {
  if (device < 0) {
    error = "--device must be 0 or more";
    return ExitStatus::BadInput;
  }
  if (m_driver.OpenVexaDevice(device) == 0) {
    error = "device " + std::to_string(device) + " did not open";
    const std::string reason = link::openFailureReason(m_driver, device);
    if (!reason.empty()) error += ": " + reason;
    const std::string problems = link::configurationProblems(m_driver);
    if (!problems.empty()) error += "\n" + problems;
    return ExitStatus::LinkFailure;
  }
  m_opened = true;
  m_link.SetDeviceNumber(device);
  if (m_driver.VexaGetVexaType(device) != 1) {
    error = "device " + std::to_string(device) + " does not answer as a VEXA1";
    return ExitStatus::LinkFailure;
  }
  return ExitStatus::Done;
}

void CliSession::watchForResets() {
  constexpr int32_t kLargestStamp = 1500000;
  if (m_link.SendCommand("RY$7F0") < 1) return;
  const auto stamp = link::TypedNumber(m_link.replyLine());
  if (stamp && *stamp == 0) {
    std::random_device random;
    const int32_t chosen = std::uniform_int_distribution<int32_t>(1, kLargestStamp)(random);
    m_link.SendCommand("WY$7F0," + std::to_string(chosen));
  }
  m_link.watchResets(true);
}

bool CliSession::downloadDefinitions(const std::string& programFolder) {
  link::ListDeviceSelector selector(m_driver, m_link.dialogs());
  link::ProgramInfo program;
  program.folder = programFolder;
  link::ConnectionHooks hooks;
  hooks.resetMotorSetup = [](int, bool) {};
  link::Connection connection(m_link, selector, program, hooks);
  return connection.downloadMVariables();
}

}  // namespace kelvane::cli
