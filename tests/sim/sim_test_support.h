#pragma once
// Helpers for talking to a Controller in tests: one line in, its reply as the text a host would see.

#include <string>
#include <string_view>

#include "kelvane/sim/controller.h"

namespace kelvane::sim::test {

// Reply lines joined by "|", or "ERRnnn" for an error.
inline std::string ask(Controller& c, std::string_view line) {
  const Reply r = c.execute(line);
  if (r.error) {
    std::string code = std::to_string(r.error);
    return "ERR" + std::string(3 - std::min<std::size_t>(3, code.size()), '0') + code;
  }
  std::string out;
  for (std::size_t k = 0; k < r.lines.size(); ++k) out += (k ? "|" : "") + r.lines[k];
  return out;
}

}  // namespace kelvane::sim::test
