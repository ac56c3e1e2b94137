#pragma once
// A command port that answers queries from a table, accepts every other line and records what was sent; it
// can refuse a line or fall silent to show how a routine reports a failing link.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vexalink_port.h"

namespace kelvane::driver::testing {

class FakePort : public CommandPort {
 public:
  std::map<std::string, std::string> answers{{"I10", "3713707"}, {"I5", "0"},      {"#1P", "1000"},
                                             {"#2P", "-50"},     {"I103", "$720"}, {"I203", "$721"},
                                             {"I101", "0"},      {"I201", "0"}};
  std::map<std::string, std::vector<std::string>> multiLine;  // replies of several lines
  std::string refuse;                                         // a line starting with this is refused
  bool silent = false;
  std::vector<std::string> sent;

  std::optional<std::vector<std::string>> exchange(std::string_view line) override {
    sent.emplace_back(line);
    if (silent) return std::nullopt;
    if (!refuse.empty() && std::string_view(line).substr(0, refuse.size()) == refuse) return std::nullopt;
    if (const auto it = multiLine.find(std::string(line)); it != multiLine.end()) return it->second;
    if (const auto it = answers.find(std::string(line)); it != answers.end())
      return std::vector<std::string>{it->second};
    return std::vector<std::string>{};
  }
};

}  // namespace kelvane::driver::testing
