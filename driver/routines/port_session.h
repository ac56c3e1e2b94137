#pragma once
// A routine's conversation with one device: sends lines, reads numbers, and remembers the first failure so a
// routine can send a whole program and check once at the end.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexalink_port.h"

namespace kelvane::driver {

class PortSession {
 public:
  explicit PortSession(CommandPort& port) : m_port(port) {}

  // Sends one line; false (and the line is remembered) when the controller refused it or did not answer.
  bool send(std::string_view line);
  // Sends every line in order, stopping at the first failure.
  bool sendAll(const std::vector<std::string>& lines);
  // The leading number of the first reply line, or nothing when there is no numeric answer.
  std::optional<double> number(std::string_view query);

  bool failed() const { return !m_failedLine.empty(); }
  const std::string& failedLine() const { return m_failedLine; }

 private:
  CommandPort& m_port;
  std::string m_failedLine;
};

// The leading number of a reply line: decimal, or "$" hexadecimal as address variables answer under I9=2.
std::optional<double> leadingNumber(std::string_view text);

}  // namespace kelvane::driver
