// A settings file read back: the program's own motor backup (.dat) or any text of "Ixx=value" lines. The file
// is outside input: every line must be a comment, blank, or one I-variable assignment with a number (decimal,
// or "$" hexadecimal); anything else refuses the whole file with its line number. Only the parsed number and
// value are ever turned into command text, never the file's own words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::handover {

inline constexpr int kHighestIVariable = 1023;

// A value as the controller writes it: a decimal number, or an address / bit pattern in hexadecimal.
struct SettingValue {
  double number = 0;
  bool hex = false;
  // Command text for the value: "$C00A", "2000", "0.25", "-16".
  std::string text() const;
  bool operator==(const SettingValue&) const = default;
};

// Two values are the same setting when their numbers agree (a "$" form and its decimal are equal); decimal
// fractions agree to nine significant digits, as the controller prints them.
bool sameValue(const SettingValue& a, const SettingValue& b);

struct Setting {
  int number = 0;  // I<number>
  SettingValue value;
  int line = 0;  // 1-based line of the file
};

// The motor an I-variable belongs to: 1..8 for I100..I899, 0 for the general ones (I0..I99, I900..).
int motorOfVariable(int number);

struct SettingsFile {
  std::vector<Setting> settings;  // in file order, each variable once
  std::vector<int> motors;        // motors with variables in the file, increasing
};

struct ParseProblem {
  int line = 0;  // 1-based
  std::string text;
  std::string message() const;  // "Line 7: ..."
};

struct ParseResult {
  SettingsFile file;
  std::optional<ParseProblem> problem;
};

// Reads the text of a settings file. A value's range is checked where the program knows it (the servo
// period, output limits, gains, addresses); a variable that appears twice with two values is refused.
ParseResult parseSettings(std::string_view text);
// The same for a file on disk; a file that cannot be read is a problem of line 0.
ParseResult readSettingsFile(const std::string& path);

// The motors the controller has (2, 4 or 8): a file with variables of another motor is refused, naming the
// first line that holds one.
std::optional<ParseProblem> checkMotors(const SettingsFile& file, int motorCount);

// Only the variables of the chosen motors (the general ones are left out); a chosen motor the file holds
// nothing of is a problem.
ParseResult selectMotors(const SettingsFile& file, const std::vector<int>& motors);

// A value as a controller reply states it: "2000", "$C00A", "I130=2000" (the I9=3 form). nullopt for a reply
// that holds no number.
std::optional<SettingValue> parseReplyValue(std::string_view reply);

}  // namespace kelvane::handover
