/*
 * Passes raw command lines to the controller and prints each reply, for the send command. The
 * lines come from the arguments or, when there are none, from standard input, one command a line.
 * A two-character word such as ^K is sent as that single control character. Replies are split into
 * lines, and each exchange is kept in the results. A refused command is recorded and the run goes
 * on, but an unanswered one ends it.
 */
#include <istream>
#include <ostream>
#include <vector>

#include "cli/cli_session.h"
#include "cli/command.h"
#include "link/controller_link.h"

namespace kelvane::cli {

namespace {
// Room for a whole listing, which the program's 255-character reply buffer would cut.
constexpr int32_t kReplyCapacity = 1 << 16;

// "^K" names control character 11 (Ctrl+K), as the terminal echoes it; 0 when the word is no such name.
int controlCharacter(const std::string& word) {
  if (word.size() != 2 || word[0] != '^') return 0;
  // Clearing bit 0x20 folds a lower-case letter to upper case: "^k" gives 'K', and 'K' - 'A' + 1 =
  // 11. A non-letter such as "^1" gives 0, so that word is sent as an ordinary command.
  const char letter = static_cast<char>(word[1] & ~0x20);
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : 0;
}

// Splits on both CR and LF and drops empty pieces, so "A\r\nB\r" gives {"A", "B"} and a reply of
// only line ends gives none.
std::vector<std::string> replyLines(const std::string& reply) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : reply) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}
}  // namespace

ExitStatus runSend(CommandContext& context) {
  std::vector<std::string> commands = context.options.arguments;
  if (commands.empty()) {
    std::string line;
    while (std::getline(context.in, line)) {
      // Strips the CR of CRLF input, and blank lines are skipped, so they send nothing.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) commands.push_back(line);
    }
  }
  const int32_t device = context.link->DeviceNumber();
  std::vector<char> reply(kReplyCapacity);
  nlohmann::json exchanges = nlohmann::json::array();
  ExitStatus status = ExitStatus::Done;
  for (const auto& command : commands) {
    // The interrupt is checked before each command: every motor is killed before Interrupted is
    // thrown, and the commands not yet sent are never sent.
    if (interruptRequested().load()) {
      context.link->KillAll();
      throw Interrupted();
    }
    nlohmann::json exchange = {{"command", command}};
    if (const int character = controlCharacter(command)) {
      const int32_t sent = context.driver.VexaSendCharA(device, character);
      exchange["sent"] = sent >= 0;
      exchanges.push_back(exchange);
      context.out << command << "\n";
      continue;
    }
    // Clears the buffer so that a reply which writes nothing reads as empty instead of as the
    // previous reply.
    reply[0] = '\0';
    const int32_t count =
        context.driver.VexaGetResponseA(device, reply.data(), kReplyCapacity, command.c_str());
    // -2 is the controller's refusal. Its error number is padded to three digits, so 3 prints as
    // ERR003 and 42 as ERR042, and the run goes on with the status set to Failure.
    if (count == -2) {
      const int32_t number = context.driver.VexaLastError(device);
      exchange["error"] = number;
      context.out << command << "\n  ERR" << (number < 10 ? "00" : number < 100 ? "0" : "") << number << "\n";
      status = ExitStatus::Failure;
      context.error = "the controller refused a command";
      exchanges.push_back(exchange);
      continue;
    }
    // Any other negative count ends the run, but the exchanges so far are stored first so the
    // results show where it stopped.
    if (count < 0) {
      exchange["error"] = "no answer";
      exchanges.push_back(exchange);
      context.results["exchanges"] = exchanges;
      context.error = "the controller did not answer \"" + command + "\"";
      return ExitStatus::LinkFailure;
    }
    const auto lines = replyLines(std::string(reply.data()));
    exchange["reply"] = lines;
    exchanges.push_back(exchange);
    context.out << command << "\n";
    for (const auto& line : lines) context.out << "  " << line << "\n";
  }
  context.results["exchanges"] = exchanges;
  return status;
}

}  // namespace kelvane::cli
