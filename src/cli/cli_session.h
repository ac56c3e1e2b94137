#pragma once
// One kelvane-cli run's link to the controller: the open device, the shared ControllerLink the cores use, and
// the Ctrl+C watch that kills every motor before the program ends.

#include <atomic>
#include <stdexcept>
#include <string>

#include "cli/exit_status.h"
#include "link/controller_link.h"
#include "link/waiter.h"

namespace kelvane::cli {

// Thrown out of a wait after Ctrl+C, once the kill-all character has been sent.
struct Interrupted : std::runtime_error {
  Interrupted() : std::runtime_error("interrupted: every motor was killed") {}
};

// Set from the SIGINT handler; the waiter acts on it at its next poll.
std::atomic<bool>& interruptRequested();
// Installs the SIGINT / SIGTERM handler that only sets interruptRequested().
void watchInterrupts();

// Steady-clock waits that notice Ctrl+C: the motors are killed (character 11) and the wait ends with
// Interrupted.
class InterruptibleWaiter : public link::SteadyWaiter {
 public:
  void bind(link::ControllerLink* link) { m_link = link; }
  void processEvents() override;
  void sleepMs(int milliseconds) override;

 private:
  link::ControllerLink* m_link = nullptr;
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
  link::ControllerLink& link() { return m_link; }
  link::DriverApi& driver() { return m_driver; }

 private:
  link::DriverApi& m_driver;
  InterruptibleWaiter& m_waiter;
  link::ControllerLink m_link;
  bool m_opened = false;
};

}  // namespace kelvane::cli
