#pragma once
// Helpers for talking to a Controller in tests: one line in, its reply as the text a host would see.

#include <algorithm>
#include <string>
#include <string_view>

#include "kelvane/sim/controller.h"

namespace kelvane::sim::test {

// Reply lines joined by "|", then "ERRnnn" for an error.
inline std::string ask(Controller& c, std::string_view line) {
  const Reply r = c.execute(line);
  std::string out;
  for (std::size_t k = 0; k < r.lines.size(); ++k) out += (k ? "|" : "") + r.lines[k];
  if (r.error) {
    std::string code = std::to_string(r.error);
    out += (out.empty() ? "" : "|") +
           ("ERR" + std::string(3 - std::min<std::size_t>(3, code.size()), '0') + code);
  }
  return out;
}

}  // namespace kelvane::sim::test
