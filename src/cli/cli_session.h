#pragma once
// One kelvane-cli run's link to the controller: the open device, the shared ControllerLink the cores use, and
// the Ctrl+C watch that kills every motor before the program ends.

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>

#include "cli/exit_status.h"
#include "link/controller_link.h"
#include "link/waiter.h"

namespace kelvane::cli {

// Thrown out of a wait after Ctrl+C, once the kill-all character has been sent. What unwinds puts back what
// it changed (link::MotorRun).
struct Interrupted : std::runtime_error {
  Interrupted() : std::runtime_error("interrupted") {}
};

// Set from the signal handler; the waiter acts on it at its next poll.
std::atomic<bool>& interruptRequested();
// The signal that interrupted the run (0: none).
std::atomic<int>& interruptingSignal();
// Installs the handler of SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE that only sets interruptRequested().
void watchInterrupts();
// "Ctrl+C", "SIGTERM", "SIGHUP" ... for the signal that came.
std::string interruptName();

// Steady-clock waits that notice Ctrl+C: every motor is killed (character 11) at once. While a core that can
// be stopped runs, its stop request is set here: the core is then told to stop at each later look, ends its
// wait and puts back what it changed, as on the window's Cancel. Otherwise, and on a second Ctrl+C, the wait
// ends with Interrupted.
class InterruptibleWaiter : public link::SteadyWaiter {
 public:
  void bind(link::ControllerLink* link) { m_link = link; }
  void processEvents() override;
  void sleepMs(int milliseconds) override;

  // The stop request of the running core (called again at every look; it must be harmless to repeat);
  // returns the one it replaces (cores nest: a test inside a command).
  std::function<void()> exchangeCancel(std::function<void()> cancel) {
    std::swap(m_cancel, cancel);
    return cancel;
  }
  // Ctrl+C went the cancel path of a core: the command ends as interrupted once the core is done.
  bool cancelledByInterrupt() const { return m_cancelled; }

 private:
  link::ControllerLink* m_link = nullptr;
  std::function<void()> m_cancel;
  bool m_cancelled = false;
};

// The stop request of a core for as long as it runs (nothing when there is no interruptible waiter).
class CancelOnInterrupt {
 public:
  CancelOnInterrupt(InterruptibleWaiter* waiter, std::function<void()> cancel) : m_waiter(waiter) {
    if (m_waiter) m_previous = m_waiter->exchangeCancel(std::move(cancel));
  }
  ~CancelOnInterrupt() {
    if (m_waiter) m_waiter->exchangeCancel(std::move(m_previous));
  }
  CancelOnInterrupt(const CancelOnInterrupt&) = delete;
  CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;

 private:
  InterruptibleWaiter* m_waiter;
  std::function<void()> m_previous;
};

class CliSession {
 public:
  CliSession(link::DriverApi& driver, link::Dialogs& dialogs, InterruptibleWaiter& waiter);
  ~CliSession();
  CliSession(const CliSession&) = delete;
  CliSession& operator=(const CliSession&) = delete;

  // Opens the device and checks that it answers as a VEXA1. On failure says why in error.
  ExitStatus open(int device, std::string& error);
  // As a setup session starts in the program: the M-variable definitions the status checks read, from
  // Mvar.VXA in programFolder. False (with the program's warning) when they could not be sent.
  bool downloadDefinitions(const std::string& programFolder);
  // Watches for a controller reset during the command's run: a controller that holds no reset stamp yet
  // (Y:$7F0 is 0 after it starts) gets one, as a setup session in the program writes one; a stamp already
  // there (the program's own session) is kept.
  void watchForResets();
  link::ControllerLink& link() { return m_link; }
  link::DriverApi& driver() { return m_driver; }

 private:
  link::DriverApi& m_driver;
  InterruptibleWaiter& m_waiter;
  link::ControllerLink m_link;
  bool m_opened = false;
};

}  // namespace kelvane::cli
