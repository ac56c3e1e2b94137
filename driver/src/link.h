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

// The bytes that go on the wire for one command.
std::string wireCommand(std::string_view command);
// A single character below the blank is sent alone, without CR.
bool isControlCharacter(std::string_view command);

}  // namespace kelvane::driver
