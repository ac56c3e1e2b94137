#pragma once
// The "Dac Bias Test" toggle of the offset page: open loop with zero command, so the user sees what the
// present output offset does to the motor, and a second press kills the motor again.

#include <string>

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::commissioning {

class DacBiasTest {
 public:
  static constexpr const char* kIdleCaption = "Dac Bias Test";
  static constexpr const char* kRunningCaption = "Kill the Dac";

  explicit DacBiasTest(link::ControllerLink& link) : m_link(link) {}

  // One press of the button for motor (1..8).
  void toggle(int motor);
  bool running() const { return m_running; }
  const char* caption() const { return m_running ? kRunningCaption : kIdleCaption; }

 private:
  link::ControllerLink& m_link;
  bool m_running = false;
};

}  // namespace kelvane::commissioning
