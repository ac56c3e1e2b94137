/*
 * Finds the differences between the settings in two files, or between a file and the values read
 * from a controller, and lays them out as a text table. readControllerValues queries the
 * controller once per variable of the file, and compareWithController then compares the file
 * against that map. Each Difference carries its file value, the other side's value, its file line
 * and the meaning from iVariableMeaning. Values count as equal when sameValue agrees, so "$C00A"
 * and 49162 are not a difference.
 */
#include "handover/settings_diff.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "handover/ivariable_meaning.h"
#include "link/command_text.h"
#include "link/connection.h"

namespace kelvane::handover {

std::string variableName(const Difference& difference) {
  return link::IVariableName(difference.number);
}

std::string valueText(const std::optional<SettingValue>& value) {
  return value ? value->text() : "";
}

namespace {

// The map holds pointers into file.settings, so the file must outlive it; emplace keeps the first
// entry if a number repeats.
std::map<int, const Setting*> byNumber(const SettingsFile& file) {
  std::map<int, const Setting*> settings;
  for (const Setting& setting : file.settings) settings.emplace(setting.number, &setting);
  return settings;
}

}  // namespace

std::vector<Difference> compareFiles(const SettingsFile& file, const SettingsFile& other) {
  const auto left = byNumber(file);
  const auto right = byNumber(other);
  // A std::set merges the numbers of both files without repeats and in ascending order, so the
  // result is sorted with no extra step.
  std::set<int> numbers;
  for (const auto& [number, setting] : left) numbers.insert(number);
  for (const auto& [number, setting] : right) numbers.insert(number);
  std::vector<Difference> differences;
  for (const int number : numbers) {
    const auto a = left.find(number);
    const auto b = right.find(number);
    // line stays 0 and file stays unset unless the first file holds the variable.
    Difference difference{number, {}, {}, 0, iVariableMeaning(number)};
    if (a != left.end()) {
      difference.file = a->second->value;
      difference.line = a->second->line;
    }
    if (b != right.end()) difference.other = b->second->value;
    // A variable is dropped only when both sides hold it with the same value; one held by only one
    // side is always listed.
    if (difference.file && difference.other && sameValue(*difference.file, *difference.other)) continue;
    differences.push_back(difference);
  }
  return differences;
}

std::vector<Difference> compareWithController(const SettingsFile& file,
                                              const std::map<int, SettingValue>& controller) {
  std::vector<Difference> differences;
  for (const Setting& setting : file.settings) {
    const auto held = controller.find(setting.number);
    // A variable the controller gave no value for is still listed, with other left unset.
    if (held != controller.end() && sameValue(held->second, setting.value)) continue;
    Difference difference{setting.number, setting.value, {}, setting.line, iVariableMeaning(setting.number)};
    if (held != controller.end()) difference.other = held->second;
    differences.push_back(difference);
  }
  // The file's order need not be ascending, so the list is sorted by number to match compareFiles.
  std::sort(differences.begin(), differences.end(),
            [](const Difference& a, const Difference& b) { return a.number < b.number; });
  return differences;
}

ControllerValues readControllerValues(link::ControllerLink& link, const SettingsFile& file) {
  ControllerValues read;
  for (const Setting& setting : file.settings) {
    const int32_t count = link.SendCommand(link::IVariableName(setting.number));
    // Of the negative counts, -2 marks a refused query; any other negative means the link failed,
    // and the reading stops with the values gathered so far.
    if (count == -2 || count == 0) continue;  // refused, or no reply line: no value to compare
    if (count < 0) {
      read.answered = false;
      return read;
    }
    // A reply that holds no number leaves the variable out, and the comparison then shows it with
    // no controller value.
    if (const auto value = parseReplyValue(link.ResponseBuffer()))
      read.values.emplace(setting.number, *value);
  }
  return read;
}

int controllerMotorCount(link::ControllerLink& link) {
  // One channel gives 2 motors, two give 4, and any other count gives 8.
  switch (link::readSystemDescription(link).SystemChannels) {
    case 1:
      return 2;
    case 2:
      return 4;
    default:
      return 8;
  }
}

std::string differenceTable(const std::vector<Difference>& differences, const std::string& fileSide,
                            const std::string& otherSide) {
  // The value columns take the widest value or heading, so every row lines up; each column also
  // gets two spaces of padding.
  std::size_t width = std::max(fileSide.size(), otherSide.size());
  for (const Difference& d : differences)
    width = std::max({width, valueText(d.file).size(), valueText(d.other).size()});
  std::ostringstream table;
  auto row = [&](const std::string& name, const std::string& a, const std::string& b,
                 const std::string& meaning) {
    // Names are padded to eight characters with at least one space: "I130" is followed by four
    // spaces.
    table << name << std::string(name.size() < 8 ? 8 - name.size() : 1, ' ') << a
          << std::string(width + 2 - a.size(), ' ') << b << std::string(width + 2 - b.size(), ' ') << meaning
          << "\n";
  };
  row("", fileSide, otherSide, "");
  for (const Difference& d : differences)
    row(variableName(d), d.file ? d.file->text() : "-", d.other ? d.other->text() : "-", d.meaning);
  return table.str();
}

}  // namespace kelvane::handover
