/*
 * Toggles a zero-command open-loop run for one motor. The first press turns Ix00 on (asking first
 * if it reads 0) and sends o0. The next press sends k. m_running follows each press even with the
 * link closed, so the caption still alternates.
 */
#include "commissioning/dac_bias_test.h"

#include "link/command_text.h"
#include "link/controller_link.h"

namespace kelvane::commissioning {

void DacBiasTest::toggle(int motor) {
  if (m_running) {
    if (m_link.isOpen()) m_link.SendCommand(link::MotorCommand(motor, "k"));
    m_running = false;
    return;
  }
  if (m_link.isOpen()) {
    const std::string ix00 = link::IVariableName(motor, 0);
    if (m_link.getIVariable(100 * motor, 1) == 0) {
      const int answer = m_link.dialogs().ShowMessage(
          "Motor #" + std::to_string(motor) + "'s " + ix00 + " is set to 0.\rSet it to 1 and proceed?",
          "Problem", link::style::kYesNo | link::style::kQuestion);
      // Declining leaves m_running false, so the button keeps its idle caption.
      if (answer != link::answer::kYes) return;
    }
    m_link.SendCommand("i" + std::to_string(motor) + "00=1");
    m_link.SendCommand(link::MotorCommand(motor, "o0"));
  }
  m_running = true;
}

}  // namespace kelvane::commissioning
