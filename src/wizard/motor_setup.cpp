/*
 * Creates default motor records and resets the setup memory. The constructor clears everything
 * through ResetMotorSetup(0); that call renews the globals, every page and records 1..8, while a
 * motor 1..8 renews only its own record.
 */
#include "wizard/motor_setup.h"

namespace kelvane::wizard {

MotorSetupRecord MotorSetupRecord::freshFor(int motor) {
  MotorSetupRecord record;
  const auto own = static_cast<int16_t>(motor);
  record.MotorNumber = own;
  record.PositionChannel = own;
  record.VelocityChannel = own;
  record.CommChannel = own;
  record.PickedChannel = own;
  return record;
}

MotorSetup::MotorSetup() {
  ResetMotorSetup(0, false);
}

void MotorSetup::ResetMotorSetup(int motor, bool restart) {
  if (motor < 1) {
    m_globals = StoredGlobals{};
    // Records 0 and 9..16 of the 17 are never renewed and keep whatever they hold.
    for (int m = 1; m <= kMotorCount; ++m) {
      m_pageOfMotor[static_cast<std::size_t>(m)] = restart ? 2 : 0;
      m_records[static_cast<std::size_t>(m)] = MotorSetupRecord::freshFor(m);
    }
    return;
  }
  if (motor <= kMotorCount) m_records[static_cast<std::size_t>(motor)] = MotorSetupRecord::freshFor(motor);
}

}  // namespace kelvane::wizard
