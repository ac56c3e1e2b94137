#pragma once
// One controller as the library's devices see it: a command line (or one control character) goes out, the
// reply lines, a refusal or nothing at all come back.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::driver {

struct LinkReply {
  enum class Status { Accepted, Refused, NoAnswer };
  // The error of a refusal whose number could not be read ("ERR" numbers have at most three digits).
  static constexpr int kUnreadableError = 1000;
  // The controller's error for a line it cannot parse; also given to a line refused before it is sent.
  static constexpr int kSyntaxError = 3;
  Status status = Status::NoAnswer;
  std::vector<std::string> lines;
  int error = 0;  // the controller's ERR number when refused
};

class Link {
 public:
  virtual ~Link() = default;
  virtual bool connect() = 0;  // false, with error() saying why, when the controller cannot be reached
  virtual void disconnect() = 0;
  // A command is a line (sent with CR) or a single control character (sent alone).
  virtual LinkReply exchange(std::string_view command, std::chrono::milliseconds timeout) = 0;
  // Sends a command that the controller does not answer (Ctrl+X, which empties its output); false when the
  // link is down.
  virtual bool sendAlone(std::string_view command) = 0;
  // Throws away whatever the controller has sent that nobody has read.
  virtual void discardPending() = 0;
  virtual std::string error() const = 0;
};

// The command without the CR or LF that may end it (the line end is the link's to add).
std::string_view withoutLineEnd(std::string_view command);
// False for a line holding a CR, LF or another control character (a tab excepted): on a wire it would end the
// line early or act on its own, so a later reply would be taken for this one's. Such a line is never sent.
bool isSendable(std::string_view command);
// The bytes that go on the wire for one command.
std::string wireCommand(std::string_view command);
// A single character below the blank is sent alone, without CR.
bool isControlCharacter(std::string_view command);

}  // namespace kelvane::driver
