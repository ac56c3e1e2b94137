// Checks that the I-variables the program stored in the setup memory still hold on the controller, and offers
// to write them back, start over, or ignore the difference.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "link/controller_link.h"
#include "wizard/motor_setup.h"

namespace kelvane::wizard {

// One stored I-variable: its number and the value the program last wrote.
using StoredIVariable = std::pair<int, double>;

// The stored values compared for motor (0 = the globals I900, I901, I902, I10), in comparing order, the unset
// ones (-999) left out.
std::vector<StoredIVariable> storedIVariables(const MotorSetup& setup, int motor);

// A stored value as decimal text, with a leading blank when it is not negative (" 3713707", "-1", " 0.5").
std::string storedValueText(double value);

// The three answers of the mismatch question.
enum class MismatchChoice { None = 0, WriteBack = 1, StartOver = 2, Ignore = 3 };

// Compares the stored values of motor (0 = globals) with the controller. Nothing is compared without a
// controller. Returns the user's choice on the first mismatch (after carrying it out), None when all match.
MismatchChoice CheckGlobalIVariables(link::ControllerLink& link, MotorSetup& setup, int motor);

}  // namespace kelvane::wizard
