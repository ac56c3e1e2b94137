// The I-variable list of the "I-Variables" window: what the wizard has set for a motor, from its setup record
// (and Ix77, Ix78 from the controller when one is open), one "I102 = $C002" line per variable. Free of
// widgets.
#pragma once

#include <string>
#include <vector>

#include "link/controller_link.h"
#include "wizard/motor_setup.h"

namespace kelvane::app {

// The lines of update_IVar_list for motor (1..8).
std::vector<std::string> iVariableListLines(const wizard::MotorSetup& setup, int motor,
                                            link::ControllerLink& link);

// "I-variables set for Motor #2": the first printed line.
std::string iVariablePrintHeading(int motor);

// A stored value as the list shows it: plain decimal text (no exponent), "" when not set.
std::string storedValueText(double value);

}  // namespace kelvane::app
