// The per-motor setup memory of the whole run: the records of motors 1..8, the page each motor is on and the
// global I-variables stored beside them. Reset only at start-up, after a detected controller reset and by the
// restart choice of the consistency check.
#pragma once

#include <array>
#include <cstdint>

#include "wizard/motor_setup_record.h"

namespace kelvane::wizard {

inline constexpr int kMotorCount = 8;

// The global I-variables last written by the program; -999.0 until written.
struct StoredGlobals {
  float I900 = kNotSetReal;
  float I901 = kNotSetReal;
  float I902 = kNotSetReal;
  float I10 = kNotSetReal;  // servo interrupt time [1/8388608 ms]
};

class MotorSetup {
 public:
  MotorSetup();

  // motor 0..16; entries 1..8 are used.
  MotorSetupRecord& operator[](int motor) { return m_records.at(static_cast<std::size_t>(motor)); }
  const MotorSetupRecord& operator[](int motor) const {
    return m_records.at(static_cast<std::size_t>(motor));
  }

  // The page motor (0..8) is on; 0 means never opened.
  int16_t& PageOfMotor(int motor) { return m_pageOfMotor.at(static_cast<std::size_t>(motor)); }
  int16_t PageOfMotor(int motor) const { return m_pageOfMotor.at(static_cast<std::size_t>(motor)); }

  StoredGlobals& globals() { return m_globals; }
  const StoredGlobals& globals() const { return m_globals; }

  // motor below 1: the globals, every record and every page (2 with restart, else 0); motor 1..8: that record
  // only. Motors above 8 have no record and are left alone.
  void ResetMotorSetup(int motor, bool restart);

 private:
  std::array<MotorSetupRecord, 17> m_records;
  std::array<int16_t, 9> m_pageOfMotor{};
  StoredGlobals m_globals;
};

}  // namespace kelvane::wizard
