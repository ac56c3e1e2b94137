// Runs the golden scripts under golden/<concern>/: each line a command with the reply expected beside it.
//
//   I130                 => 2000          reply lines joined by "|"; "ERRnnn" for an error reply
//   P1=5                                  no "=>": the line must be accepted with no reply
//   ^P                   => 0 0 0 ...     a control character sent alone (caret notation)
//   @advance 290                          run the controller for servo cycles
//   @controller channels=4 expansion=0    the factory configuration (first line only)
//   ; comment
// Leading blanks of a command are sent as written.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim_test_support.h"

#ifndef KELVANE_SIM_GOLDEN
#error "KELVANE_SIM_GOLDEN must name the folder of the golden scripts"
#endif

namespace kelvane::sim {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> scripts() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(KELVANE_SIM_GOLDEN)) {
    if (entry.is_regular_file() && entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

std::string decodeCaret(const std::string& command) {
  if (command.size() == 2 && command[0] == '^' && command[1] >= '@' && command[1] <= '_') {
    return std::string(1, static_cast<char>(command[1] - '@'));
  }
  return command;
}

ControllerConfig configFrom(const std::string& line) {
  ControllerConfig config;
  std::istringstream in(line.substr(std::string("@controller").size()));
  for (std::string item; in >> item;) {
    const auto eq = item.find('=');
    const std::string key = item.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    if (key == "channels") config.channels = std::stoi(value);
    if (key == "expansion") config.expansion = std::stoi(value);
    if (key == "date") config.firmwareDate = value;
  }
  return config;
}

class Golden : public ::testing::TestWithParam<fs::path> {};

TEST_P(Golden, RepliesMatch) {
  std::ifstream in(GetParam());
  ASSERT_TRUE(in) << GetParam();
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(trimRight(line));
  ControllerConfig config;
  if (!lines.empty() && lines[0].rfind("@controller", 0) == 0) config = configFrom(lines[0]);
  Controller c(config);
  int checked = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const std::string where = GetParam().filename().string() + ":" + std::to_string(n + 1);
    if (line.empty() || line[0] == ';' || line.rfind("@controller", 0) == 0) continue;
    if (line.rfind("@advance", 0) == 0) {
      c.advance(std::stoll(line.substr(8)));
      continue;
    }
    const auto arrow = line.find(" => ");
    const bool expectsReply = arrow != std::string::npos || (line.size() >= 3 && line.ends_with(" =>"));
    const std::string command =
        decodeCaret(trimRight(expectsReply ? line.substr(0, line.find(" =>")) : line));
    const std::string expected = arrow == std::string::npos ? "" : line.substr(arrow + 4);
    EXPECT_EQ(test::ask(c, command), expected) << where << "  " << line;
    ++checked;
  }
  EXPECT_GT(checked, 0) << "an empty script checks nothing";
}

INSTANTIATE_TEST_SUITE_P(Scripts, Golden, ::testing::ValuesIn(scripts()), [](const auto& info) {
  std::string name = fs::relative(info.param, KELVANE_SIM_GOLDEN).replace_extension().string();
  std::replace_if(
      name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
  return name;
});

}  // namespace
}  // namespace kelvane::sim
