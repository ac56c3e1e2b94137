// Choosing and opening the controller, telling a VEXA1 from other models, falling back to simulation mode,
// preparing the controller when a setup session starts, and noticing lost communication and controller
// resets. Every question goes through Dialogs; a question answered with "exit" makes the operation return
// Outcome::Exit and the caller ends the program at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "link/connection_select.h"
#include "link/connection_title.h"
#include "link/controller_link.h"

namespace kelvane::link {

enum class Outcome { Continue, Exit };

// What the controller (or the simulation) says the system is.
struct SystemDescription {
  std::string text;            // as asked (without "Is this correct?")
  std::string summary;         // as shown on the system description screen
  int16_t SystemChannels = 3;  // 1 compact two-axis, 2 channels 1..4, 3 channels 1..8
  int16_t ExpansionBoard = 0;  // 0 none, 1 AXB-16 channels 9..12, 2 AXB-16 option 1 channels 9..16
  bool confirmed = false;      // the user answered Yes
};

// Reads what the controller says the system is (channel presence through I900..I960), without asking anyone;
// without a controller, the simulated eight-channel system.
SystemDescription readSystemDescription(ControllerLink& link);

// What the connection needs from outside the link: the setup records' reset (they live in the wizard), a
// source of random numbers in [0, 1) for the reset stamps, and the local date and time for the log header.
struct ConnectionHooks {
  std::function<void(int motor, bool restart)> resetMotorSetup;
  std::function<double()> random01;
  std::function<std::string()> currentDate;  // e.g. "12/12/2026"
  std::function<std::string()> currentTime;  // e.g. "22:18:42"
};

// Fills the hooks left empty with the real ones (random device, local clock); resetMotorSetup stays as given.
ConnectionHooks withDefaults(ConnectionHooks hooks);

class Connection {
 public:
  Connection(ControllerLink& link, DeviceSelector& selector, ProgramInfo program, ConnectionHooks hooks);

  // Start-up: device count, the command-line device (empty: the selection dialog), opening, type check,
  // title.
  Outcome startUp(const std::string& commandLine);
  // "&Communications..." of the Configure menu.
  Outcome communicationsMenu();
  // "&Communications" button of the Terminal tab.
  Outcome communicationsButton();
  // The welcome page's Start: reset stamp, firmware date, PLC warning, M-variable download, system
  // description, reply-format probe and command log.
  Outcome startSession();
  // Re-checks a connection or offers to open one. Returns at once while a call is already running.
  Outcome EnsureConnection();
  // The controller stopped answering and the user goes on without it: simulation mode and its title.
  void continueInSimulation();

  // Clears whatever the controller has pending; returns the last answer code (7 when the user gave up).
  int DrainResponses();
  std::string ReadFirmwareDate();
  bool CheckFirmwareDate();
  // True when no reset was seen; on a reset, asks whether to restart every motor's setup and writes a new
  // stamp.
  bool CheckControllerReset();
  // 1 = the controller answers like a VEXA1; 2 = it answers I182 with an address.
  int probeReplyFormat();
  // The system description (and its question); kept in systemDescription().
  SystemDescription describeSystem();
  // Downloads Mvar.VXA from the program's folder. False (and a warning) when the file could not be sent.
  bool downloadMVariables();
  // Closing: logging off, device closed.
  void exit();

  const std::string& title() const { return m_title; }
  // Called whenever the title changes.
  void setTitleListener(std::function<void(const std::string&)> listener) {
    m_titleListener = std::move(listener);
  }
  const SystemDescription& systemDescription() const { return m_system; }
  int32_t ResetStamp() const { return m_resetStamp; }
  int32_t openStatus() const { return m_openStatus; }
  int lastReplyCount() const { return m_lastReplyCount; }
  bool busy() const { return m_busy; }
  const ProgramInfo& program() const { return m_program; }
  std::string mVariableFile() const;

 private:
  enum class Mode { Simulation, Connected, Unverified };
  // Switches to simulation mode, closing a device this connection had open.
  void goSimulation();
  void setTitle(Mode mode);
  Outcome afterFailedOpen();
  Outcome typeCheck(const char* text, const char* title, Mode onCancel);
  // Select, open and type-check a device for EnsureConnection.
  Outcome reselect(const char* notVexa1Text);
  void dryRunNotice();
  int32_t newStamp(double range);
  void openCommandLog();

  ControllerLink& m_link;
  DeviceSelector& m_selector;
  ProgramInfo m_program;
  ConnectionHooks m_hooks;
  std::function<void(const std::string&)> m_titleListener;
  std::string m_title;
  SystemDescription m_system;
  int32_t m_openStatus = 0;
  int32_t m_resetStamp = 0;
  int m_lastReplyCount = 0;
  bool m_busy = false;
};

}  // namespace kelvane::link
