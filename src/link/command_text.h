#pragma once
// Building command text and reading reply text: the naming rules of I-, M-variables, motor commands and
// addresses, and the decimal-separator and number conversions the program applies to what it sends and reads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane::link {

// "I" + motor + two-digit suffix: IVariableName(1, 30) == "I130". The motor number is written without blanks.
std::string IVariableName(int motor, int suffix);
// "I" + number: "I9", "I900".
std::string IVariableName(int number);
// The number of a motor's I-variable: IVariableNumber(1, 30) == 130.
int IVariableNumber(int motor, int suffix);
// "M" + motor + two-digit suffix: MVariableName(2, 31) == "M231".
std::string MVariableName(int motor, int suffix);
// "#" + motor + command: MotorCommand(1, "O0") == "#1O0".
std::string MotorCommand(int motor, std::string_view command);
// The encoder decode variable of a channel (1-based): "I" + (900 + 5 * (channel - 1)).
std::string EncoderDecodeVariable(int channel);
// "$" + upper-case hexadecimal without leading zeros: HexAddress(0x7F0) == "$7F0", HexAddress(0) == "$0".
std::string HexAddress(uint32_t value);

// The characters before the first carriage return or character code 0, at most 255.
std::string FirstLineOf(std::string_view text);
// Replaces the first "," by "." (a number typed with a decimal comma, before it is sent).
std::string PointDecimal(std::string_view text);
// A number as a technician types it into an entry: a decimal comma reads as a point, blanks around it are
// ignored. std::nullopt when the text is not one finite number.
std::optional<double> TypedNumber(std::string_view text);
// Replaces the first "." by ",".
std::string CommaDecimal(std::string_view text);
// The leading decimal number of a reply: leading blanks skipped, optional sign, digits with an optional
// fraction and exponent; a text that does not start with a number reads as 0.
double ReplyNumber(std::string_view text);
// The value a reply to a variable query holds, as the controller wrote it (ready to be written back): a
// decimal number ("100", "-0.5", "1.5e3") or "$" hexadecimal, on the reply's first line, blanks around it
// ignored. std::nullopt when the reply is anything else ("ERR003", words, "nan", nothing) or has more digits
// than any of the controller's values (48 bits, or a real number's 16 significant digits and an exponent):
// such a reply is a failed link, never a value to write back.
std::optional<std::string> ReplyValueText(std::string_view reply);
// True when a command line enables a motor's amplifier or moves a motor: a jog or closed loop (J/, J+,
// J=...), open-loop output (O), homing (HM, not HMZ), enabling a PLC, running a motion program (B...R, R).
bool EnablesOrMoves(std::string_view line);
// True when a line does nothing but kill: the kill-all character alone, or motor kills ("#1k", "#1K #2K").
bool OnlyKills(std::string_view line);

}  // namespace kelvane::link
