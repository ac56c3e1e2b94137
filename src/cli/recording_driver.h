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

#define VEXALINK_FUNCTION(ReturnType, Name, Parameters, Arguments) ReturnType Name Parameters override;
#include "vexalink_functions.inc"
#undef VEXALINK_FUNCTION

 private:
  // Notes a call that reaches the controller, in the words a technician would type for it.
  template <class Arguments>
  void note(std::string_view name, const Arguments& arguments);
  void noteText(std::string_view name, std::string text);

  link::DriverApi& m_driver;
  std::vector<std::string> m_sent;
  std::vector<std::string> m_session;
};

}  // namespace kelvane::cli
