// Whatever bytes a controller (or a noisy line) sends, and however they are split into reads, the framer and
// the reply parsers neither crash nor lose their place: every byte is either used or left for the next reply.
// The first byte chooses the read sizes; the rest is the stream. The same bytes go through the number parsers
// and the device-file parser.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "device_config.h"
#include "reply_framer.h"
#include "reply_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = 1 + data[0] % 17;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  kelvane::driver::ReplyFramer framer(64, 4096);
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto piece = bytes.substr(at, chunk);
    const std::size_t used = framer.feed(piece);
    if (used > piece.size()) __builtin_trap();
    if (used < piece.size() && !framer.complete()) __builtin_trap();  // only a finished reply leaves bytes
    at += used;
    if (framer.complete()) {
      const auto reply = framer.take();
      for (const auto& line : reply.lines) {
        if (line.size() > 64) __builtin_trap();
        (void)kelvane::driver::parseControllerNumber(line);
        (void)kelvane::driver::controllerValueEquals(line, "$C003");
      }
    }
  }

  (void)kelvane::driver::parseControllerNumber(bytes);
  (void)kelvane::driver::controllerValueEquals(bytes, bytes);
  (void)kelvane::driver::parseDeviceConfig(bytes, "fuzz");
  return 0;
}
