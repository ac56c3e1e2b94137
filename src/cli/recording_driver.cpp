/*
 * Stands between the cores and the real driver: every driver function is generated from
 * vexalink_functions.inc and goes through forward(), which drops a call that would reach the
 * controller once the link is lost, notes the call in the words a technician would type, makes it,
 * remembers the device a successful open named, and then asks the driver whether the call went
 * unanswered. Notes pile up in m_sent; beginCommand() moves them to m_session, so the session's
 * set-up and the command's own lines are reported apart.
 */
#include "cli/recording_driver.h"

#include <array>
#include <string_view>
#include <type_traits>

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

// forward_as_tuple holds references, so each element type is stripped of reference and const
// before it is tested.
template <class T>
using Plain = std::decay_t<T>;

// The if constexpr keeps tuple_element_t from being formed past the end, so a call with too few
// arguments gives false instead of failing to compile.
template <class Arguments, std::size_t index>
constexpr bool isText() {
  if constexpr (index < std::tuple_size_v<Arguments>)
    return std::is_convertible_v<Plain<std::tuple_element_t<index, Arguments>>, const char*>;
  return false;
}

// Same guard as isText; char and bool count as integral here too.
template <class Arguments, std::size_t index>
constexpr bool isNumber() {
  if constexpr (index < std::tuple_size_v<Arguments>)
    return std::is_integral_v<Plain<std::tuple_element_t<index, Arguments>>>;
  return false;
}
}  // namespace

// The name is not used: every note is appended in call order, whatever produced it.
void RecordingDriver::noteText(std::string_view, std::string text) {
  m_sent.push_back(std::move(text));
}

template <class Arguments>
void RecordingDriver::note(std::string_view name, const Arguments& arguments) {
  // Local and session calls leave no entry, so sent() lists only what a command itself puts on the
  // wire.
  for (auto local : kLocalCalls)
    if (name == local) return;
  for (auto session : kSessionCalls)
    if (name == session) return;
  // The command text is the fourth argument; a null pointer is noted as an empty line. When the
  // generated signature has no text there, the branch compiles away and the call falls to the
  // generic note below.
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
  // Characters 1 to 31 are written in caret form: 11 gives '@' + 11 = 'K', noted as "^K"; 0, or 32
  // and above, gives "character 65" and the like.
  if (name == "VexaSendCharA") {
    if constexpr (isNumber<Arguments, 1>()) {
      const auto character = std::get<1>(arguments);
      noteText(name, character > 0 && character < 32 ? std::string("^") + static_cast<char>('@' + character)
                                                     : "character " + std::to_string(character));
      return;
    }
  }
  // Argument 1 is the variable number and argument 2 the value: a write of 2000 to 130 is noted
  // "I130=2000", a read just "I130". Both must be integral, or the generic note is used.
  if (name == "VexaSetIVariable" || name == "VexaGetIVariable" || name == "VexaGetIVariableLong") {
    if constexpr (isNumber<Arguments, 1>() && isNumber<Arguments, 2>()) {
      const std::string variable = "I" + std::to_string(std::get<1>(arguments));
      noteText(name, name == "VexaSetIVariable" ? variable + "=" + std::to_string(std::get<2>(arguments))
                                                : variable);
      return;
    }
  }
  // Any other remote call is noted by its name followed by "(...)", without its arguments.
  noteText(name, std::string(name) + "(...)");
}

// Unlike note(), this treats VexaGetVexaType and VexaGetLocation as remote: they are not listed,
// yet they are cut off once the link is lost and are checked for an answer.
bool RecordingDriver::reachesController(std::string_view name) {
  for (auto local : kLocalCalls)
    if (name == local) return false;
  return name != "OpenVexaDevice" && name != "CloseVexaDevice";
}

void RecordingDriver::checkAnswered() {
  // Runs only after a successful open set m_device, and only once: the first -1 from VexaLastError
  // marks the link lost for the rest of the run.
  if (m_device < 0 || m_lost || m_driver.VexaLastError(m_device) != -1) return;
  m_lost = true;
  std::array<char, 512> reason{};
  // A positive return means the driver wrote a reason into the zeroed buffer; otherwise the fixed
  // text below is used.
  if (m_driver.VexaLinkError(m_device, reason.data(), static_cast<int32_t>(reason.size())) > 0)
    m_lostReason = reason.data();
  if (m_lostReason.empty()) m_lostReason = "the controller did not answer";
}

// Passes a call on and notes it; once the link is lost a call that would reach the controller gives what the
// library gives when the controller does not answer.
template <class Result, class Call, class Arguments>
Result RecordingDriver::forward(std::string_view name, Call call, const Arguments& arguments) {
  const bool remote = reachesController(name);
  // Once lost, remote calls never reach the driver: void ones do nothing, VexaGetResponseA gives
  // -1, and the rest give a value-initialised result (0, false or null). Local calls still pass,
  // so error texts and locks keep working.
  if (m_lost && remote) {
    if constexpr (std::is_void_v<Result>) {
      return;
    } else {
      return name == "VexaGetResponseA" ? Result(-1) : Result{};
    }
  }
  // The note is made before the call, so a call that throws is already listed.
  note(name, arguments);
  if constexpr (std::is_void_v<Result>) {
    call();
    if (remote) checkAnswered();
  } else {
    const Result result = call();
    if constexpr (isNumber<Arguments, 0>()) {
      // The device number is argument 0 and is kept only when the open returned nonzero; open is
      // not remote, so no answer check follows it.
      if (name == "OpenVexaDevice" && result != 0) m_device = static_cast<int32_t>(std::get<0>(arguments));
    }
    // The caller still gets the driver's own result for the call that went unanswered; only the
    // calls after it are cut off.
    if (remote) checkAnswered();
    return result;
  }
}

// Arguments is the parenthesised argument list, so "m_driver.Name Arguments" makes the call inside
// the lambda and "std::forward_as_tuple Arguments" packs the same arguments by reference for
// note() and forward().
#define VEXALINK_FUNCTION(ReturnType, Name, Parameters, Arguments)                        \
  ReturnType RecordingDriver::Name Parameters {                                           \
    return forward<ReturnType>(                                                           \
        #Name, [&] { return m_driver.Name Arguments; }, std::forward_as_tuple Arguments); \
  }
#include "vexalink_functions.inc"
#undef VEXALINK_FUNCTION

}  // namespace kelvane::cli
