/*
 * Reads, and never writes, I10 and then a fixed list of a motor's variables from the open
 * controller, pairing each value with its meaning for the report's settings table.
 */
#include "handover/report_settings.h"

#include "handover/ivariable_meaning.h"
#include "handover/settings_file.h"
#include "link/command_text.h"

namespace kelvane::handover {

// Built once on first call; this order is the order of the report's rows.
const std::vector<int>& commissionedSuffixes() {
  static const std::vector<int> suffixes = {0,  1,  2,  3,  4,  8,  9,  10, 23, 25, 29, 30, 31, 32, 33, 34, 35,
                                            36, 37, 38, 39, 57, 58, 60, 68, 69, 70, 71, 72, 77, 78, 79, 81, 83};
  return suffixes;
}

std::vector<SettingRow> controllerSettingRows(link::ControllerLink& link, int motor) {
  std::vector<SettingRow> rows;
  auto read = [&](int number) {
    std::string value;
    // A value is kept only when the command returns at least 1 and the reply parses; otherwise the
    // row still appears with an empty value, so there is always one row per variable read.
    if (link.SendCommand(link::IVariableName(number)) >= 1)
      if (const auto held = parseReplyValue(link.ResponseBuffer())) value = held->text();
    rows.push_back({link::IVariableName(number), value, iVariableMeaning(number)});
  };
  read(10);
  for (const int suffix : commissionedSuffixes()) read(link::IVariableNumber(motor, suffix));
  return rows;
}

}  // namespace kelvane::handover
