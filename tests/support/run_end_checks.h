#pragma once
// What a run may send once it was killed: putting back only, never a line that enables or moves a motor.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_driver.h"
#include "link/command_text.h"

namespace kelvane::testing {

// The commands sent after the first `line` (none when it was never sent).
inline std::vector<std::string> commandsAfter(const FakeDriver& driver, const std::string& line) {
  const auto at = std::find(driver.commands.begin(), driver.commands.end(), line);
  return {at == driver.commands.end() ? at : at + 1, driver.commands.end()};
}

// Nothing sent after the kill (the kill-all character, or a motor's "#nk") enables or moves a motor.
inline void expectNothingMovesAfter(const FakeDriver& driver, const std::string& kill = "<11>") {
  for (const auto& line : commandsAfter(driver, kill)) EXPECT_FALSE(link::EnablesOrMoves(line)) << line;
}

}  // namespace kelvane::testing
