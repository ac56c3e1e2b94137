#include "cli/recording_driver.h"

#include <array>

namespace kelvane::cli {

namespace {
// Calls that stay inside the library (device list, error texts, arithmetic, locks, the log) send nothing.
constexpr std::array<std::string_view, 14> kLocalCalls = {"DrvNumberOfDevices",
                                                          "DrvDeviceNumber",
                                                          "DrvDeviceDescription",
                                                          "DrvConfigurationProblems",
                                                          "VexaLastError",
                                                          "VexaLinkError",
                                                          "LockVexa",
                                                          "ReleaseVexa",
                                                          "ConvertToHex",
                                                          "VexaSetCommandLogging",
                                                          "VexaCommandLog",
                                                          "CalculateStepStatistics",
                                                          "DifferentiateTheData",
                                                          "VexaGetLineA"};
// Opening and the model and location questions are the session's, not the command's.
constexpr std::array<std::string_view, 4> kSessionCalls = {"OpenVexaDevice", "CloseVexaDevice",
                                                           "VexaGetVexaType", "VexaGetLocation"};

template <class T>
using Plain = std::decay_t<T>;

template <class Arguments, std::size_t index>
constexpr bool isText() {
  if constexpr (index < std::tuple_size_v<Arguments>)
    return std::is_convertible_v<Plain<std::tuple_element_t<index, Arguments>>, const char*>;
  return false;
}

template <class Arguments, std::size_t index>
constexpr bool isNumber() {
  if constexpr (index < std::tuple_size_v<Arguments>)
    return std::is_integral_v<Plain<std::tuple_element_t<index, Arguments>>>;
  return false;
}
}  // namespace

void RecordingDriver::noteText(std::string_view, std::string text) {
  m_sent.push_back(std::move(text));
}

template <class Arguments>
void RecordingDriver::note(std::string_view name, const Arguments& arguments) {
  for (auto local : kLocalCalls)
    if (name == local) return;
  for (auto session : kSessionCalls)
    if (name == session) return;
  if (name == "VexaGetResponseA") {
    if constexpr (isText<Arguments, 3>()) {
      const char* command = std::get<3>(arguments);
      noteText(name, command ? command : "");
      return;
    }
  }
  if (name == "VexaSendLineA" || name == "VexaSave" || name == "VexaReset") {
    if constexpr (isText<Arguments, 1>()) {
      const char* line = std::get<1>(arguments);
      noteText(name, line ? line : "");
      return;
    }
  }
  if (name == "VexaSendCharA") {
    if constexpr (isNumber<Arguments, 1>()) {
      const auto character = std::get<1>(arguments);
      noteText(name, character > 0 && character < 32 ? std::string("^") + static_cast<char>('@' + character)
                                                     : "character " + std::to_string(character));
      return;
    }
  }
  if (name == "VexaSetIVariable" || name == "VexaGetIVariable" || name == "VexaGetIVariableLong") {
    if constexpr (isNumber<Arguments, 1>() && isNumber<Arguments, 2>()) {
      const std::string variable = "I" + std::to_string(std::get<1>(arguments));
      noteText(name, name == "VexaSetIVariable" ? variable + "=" + std::to_string(std::get<2>(arguments))
                                                : variable);
      return;
    }
  }
  noteText(name, std::string(name) + "(...)");
}

#define VEXALINK_FUNCTION(ReturnType, Name, Parameters, Arguments) \
  ReturnType RecordingDriver::Name Parameters {                    \
    note(#Name, std::forward_as_tuple Arguments);                  \
    return m_driver.Name Arguments;                                \
  }
#include "vexalink_functions.inc"
#undef VEXALINK_FUNCTION

}  // namespace kelvane::cli
