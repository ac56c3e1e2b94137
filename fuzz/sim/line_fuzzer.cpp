// Feeds arbitrary bytes to the command interpreter: line by line, then through the wire framing. Beyond "no
// crash, no sanitizer report", a refused line must leave the variables as they were.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "controller_test_seam.h"
#include "kelvane/sim/wire_session.h"

using namespace kelvane::sim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Controller c;
  auto& impl = insideOf(c);
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    std::string_view line = input.substr(start, end - start);
    // The controller drops the line end (CR, LF) before it parses: the probe must see the same text.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    ParseState probe = impl.parseState;
    const bool controlCharacter = line.size() == 1 && static_cast<unsigned char>(line[0]) < 32;
    const bool malformed = !controlCharacter && parseLine(line, probe).error != 0;
    const auto before = malformed ? std::make_unique<Variables>(impl.state.variables) : nullptr;
    const Reply reply = c.execute(line);
    // A line that does not parse is refused as a whole and changes nothing. (A command refused while it runs
    // stops its line there; what ran before it stays, as on the controller.)
    if (before &&
        (reply.ok() || before->i != impl.state.variables.i || before->p != impl.state.variables.p ||
         before->m != impl.state.variables.m || before->mDefinition != impl.state.variables.mDefinition)) {
      std::abort();
    }
    c.advance(3);
    start = end + 1;
  }
  WireSession session([&](std::string_view line) { return c.execute(line); });
  session.feed(input);
  (void)session.takeOutput();
  return 0;
}
