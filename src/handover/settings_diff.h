// The differences between a settings file and a controller, or between two settings files: one line per
// variable whose values differ or that only one side holds.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "handover/settings_file.h"
#include "link/controller_link.h"

namespace kelvane::handover {

struct Difference {
  int number = 0;                     // I<number>
  std::optional<SettingValue> file;   // the value the file holds (none: the file does not set it)
  std::optional<SettingValue> other;  // the controller's value, or the other file's
  int line = 0;                       // its line in the file (0: not in the file)
  std::string meaning;                // what the variable sets, where the program knows it
};

// "I130" and the values as the controller writes them; "" for a side without the variable.
std::string variableName(const Difference& difference);
std::string valueText(const std::optional<SettingValue>& value);

// file against other: every variable of either file, in order of number.
std::vector<Difference> compareFiles(const SettingsFile& file, const SettingsFile& other);
// file against the values a controller holds (a variable the controller did not give a value stays unset).
std::vector<Difference> compareWithController(const SettingsFile& file,
                                              const std::map<int, SettingValue>& controller);

struct ControllerValues {
  std::map<int, SettingValue> values;
  bool answered = true;  // false: the controller stopped answering (values holds what came before)
};

// Reads each variable of the file from the controller, one query a variable. A reply without a number (a
// refused query) leaves the variable out; no answer ends the reading.
ControllerValues readControllerValues(link::ControllerLink& link, const SettingsFile& file);

// The motors the controller has, from its channels: 2, 4 or 8.
int controllerMotorCount(link::ControllerLink& link);

// A table of the differences as text, one per line, under a heading naming the two sides:
// "I130   4000   2000   proportional gain".
std::string differenceTable(const std::vector<Difference>& differences, const std::string& fileSide,
                            const std::string& otherSide);

}  // namespace kelvane::handover
