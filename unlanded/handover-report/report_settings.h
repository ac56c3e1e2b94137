// The settings a report lists for a motor: the I-variables the set-up and the tuning write, as the controller
// holds them, each with what it sets.
#pragma once

#include <string>
#include <vector>

#include "link/controller_link.h"

namespace kelvane::handover {

struct SettingRow {
  std::string variable;  // "I130"
  std::string value;     // as the controller writes it; "" when it gave none
  std::string meaning;
};

// The suffixes of a motor's variables that the program sets (Ix00 ... Ix83), in order.
const std::vector<int>& commissionedSuffixes();

// The servo period I10 and the motor's commissioned variables read from the controller; nothing is written.
std::vector<SettingRow> controllerSettingRows(link::ControllerLink& link, int motor);

}  // namespace kelvane::handover
