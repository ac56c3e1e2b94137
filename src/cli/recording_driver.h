#pragma once
// The driver as the cores see it, with every line that goes to the controller noted on the way: the JSON
// report lists what a command sent, and a command that failed before sending anything failed on its entries.

#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "link/driver_api.h"

namespace kelvane::cli {

class RecordingDriver : public link::DriverApi {
 public:
  explicit RecordingDriver(link::DriverApi& driver) : m_driver(driver) {}

  // Command lines, control characters ("^K") and I-variable writes of the command, in the order they went
  // out.
  const std::vector<std::string>& sent() const { return m_sent; }
  // What went out before the command began (the session's set-up); sent() starts empty again.
  void beginCommand() {
    m_session = std::move(m_sent);
    m_sent.clear();
  }
  const std::vector<std::string>& sessionSent() const { return m_session; }

  // Once the controller left a call unanswered, the run has lost it: nothing more goes out (each further call
  // would wait out the device's time-out, and a controller that restarted meanwhile must not be driven by
  // what this run meant for the one before). Calls then fail as unanswered ones do.
  bool linkLost() const { return m_lost; }
  // Why the link was lost, in the driver's words.
  const std::string& linkLostReason() const { return m_lostReason; }

#define VEXALINK_FUNCTION(ReturnType, Name, Parameters, Arguments) ReturnType Name Parameters override;
#include "vexalink_functions.inc"
#undef VEXALINK_FUNCTION

 private:
  // Notes a call that reaches the controller, in the words a technician would type for it.
  template <class Arguments>
  void note(std::string_view name, const Arguments& arguments);
  void noteText(std::string_view name, std::string text);

  // Calls that reach the controller; false for the library's own bookkeeping.
  static bool reachesController(std::string_view name);
  // After a call that reached the controller: was it left unanswered?
  void checkAnswered();
  template <class Result, class Call, class Arguments>
  Result forward(std::string_view name, Call call, const Arguments& arguments);

  link::DriverApi& m_driver;
  int32_t m_device = -1;
  bool m_lost = false;
  std::string m_lostReason;
  std::vector<std::string> m_sent;
  std::vector<std::string> m_session;
};

}  // namespace kelvane::cli
