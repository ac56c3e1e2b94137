/*
 * Turns vexa-sim's argument list into Options and refuses anything it cannot serve. Flags are
 * checked in the order given, and the first bad one returns nothing with a message. Flags that
 * take a value pull the next argument through the value lambda, and a repeated flag overwrites the
 * earlier value. parseEndpoint splits and checks --tcp. At the end, at least one of TCP or the
 * pseudo-terminal must be asked for, unless help was.
 */
#include "options.h"

#include <charconv>

namespace kelvane::sim::tool {

namespace {

// Accepts only whole-text numbers: from_chars must succeed and stop at the end, so "12x", "" and
// values out of T's range all fail.
template <typename T>
bool toNumber(const std::string& text, T& value) {
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

bool parseEndpoint(const std::string& text, Options& o, std::string& message) {
  // The last colon splits the text, so both "[::1]:5000" and "::1:5000" give the port "5000".
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) {
    message = "--tcp needs HOST:PORT, got \"" + text + "\"";
    return false;
  }
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  int port = 0;
  // Port 0 is accepted and means any free port.
  if (!toNumber(text.substr(colon + 1), port) || port < 0 || port > 65535) {
    message = "bad TCP port in \"" + text + "\"";
    return false;
  }
  // The check runs after the brackets are removed, so "[::1]" passes as "::1".
  if (!isLoopback(host)) {
    message = "vexa-sim only listens on loopback (127.0.0.1, ::1, localhost), not \"" + host + "\"";
    return false;
  }
  o.host = host == "localhost" ? "127.0.0.1" : host;
  o.port = port;
  return true;
}

}  // namespace

bool isLoopback(const std::string& host) {
  return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

std::string usage() {
  return "usage: vexa-sim --tcp 127.0.0.1:PORT [--pty] [--baud N] [--plant FILE] [--save FILE]\n"
         "                [--speed X] [--channels 2|4|8] [--expansion 0|1|2] [--date TEXT] [--version TEXT]\n"
         "\n"
         "A simulated VEXA1 motion controller on a loopback TCP port and/or a pseudo-terminal.\n"
         "\n"
         "  --tcp HOST:PORT   listen on this loopback address (PORT 0: any free port, printed)\n"
         "  --pty             also open a pseudo-terminal and print its path\n"
         "  --baud N          pace the pseudo-terminal to N bit/s both ways (default 115200)\n"
         "  --plant FILE      motor, amplifier and encoder physics (JSON)\n"
         "  --save FILE       where SAVE writes the setup and $$$ reloads it from\n"
         "  --speed X         simulated seconds per second (default 1; 0 = as fast as possible)\n"
         "  --channels N      servo channels on the main board: 2, 4 or 8 (default 8)\n"
         "  --expansion N     AXB-16 channels: 0 none, 1 channels 9-12, 2 channels 9-16 (default 0)\n"
         "  --date TEXT       firmware date answered to \"date\" (default 06/15/98)\n"
         "  --version TEXT    answer to \"ver\"\n"
         "  --help            this text\n"
         "\n"
         "Protocol: a command line ended by CR; reply lines each ended by CR, then ACK (0x06);\n"
         "an error is BEL (0x07) \"ERRnnn\" CR. Control characters (Ctrl+K, Ctrl+P ...) act alone.\n"
         "Stops cleanly on SIGINT or SIGTERM.\n";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& message) {
  Options o;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& a = args[k];
    // Takes the argument after the flag and advances k past it, so the loop does not treat it as a
    // flag. At the end of the list it sets the message and returns null, and each caller then
    // returns nothing.
    const auto value = [&]() -> const std::string* {
      if (k + 1 >= args.size()) {
        message = a + " needs a value";
        return nullptr;
      }
      return &args[++k];
    };
    const std::string* v = nullptr;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--pty") {
      o.pty = true;
    } else if (a == "--tcp") {
      if (!(v = value()) || !parseEndpoint(*v, o, message)) return std::nullopt;
    } else if (a == "--baud") {
      if (!(v = value())) return std::nullopt;
      // Rates from 50 to 10000000 bit/s are accepted.
      if (!toNumber(*v, o.baud) || o.baud < 50 || o.baud > 10000000) {
        message = "bad baud rate \"" + *v + "\"";
        return std::nullopt;
      }
    } else if (a == "--speed") {
      if (!(v = value())) return std::nullopt;
      try {
        std::size_t used = 0;
        // stod would accept "1.5x" by reading only part of it, so used must cover the whole text.
        // An out-of-range value and a parse failure end in the same message, and 0 (free-running)
        // is allowed.
        o.speed = std::stod(*v, &used);
        if (used != v->size() || o.speed < 0 || o.speed > 1000) throw std::invalid_argument(*v);
      } catch (const std::exception&) {
        message = "bad speed \"" + *v + "\"";
        return std::nullopt;
      }
    } else if (a == "--channels") {
      if (!(v = value())) return std::nullopt;
      int n = 0;
      // Only the board sizes 2, 4 and 8 are allowed.
      if (!toNumber(*v, n) || (n != 2 && n != 4 && n != 8)) {
        message = "--channels takes 2, 4 or 8";
        return std::nullopt;
      }
      o.controller.channels = n;
    } else if (a == "--expansion") {
      if (!(v = value())) return std::nullopt;
      int n = 0;
      if (!toNumber(*v, n) || n < 0 || n > 2) {
        message = "--expansion takes 0, 1 or 2";
        return std::nullopt;
      }
      o.controller.expansion = n;
    } else if (a == "--plant") {
      if (!(v = value())) return std::nullopt;
      // Only the file name is stored here; the file is read when the Runtime is built, and main
      // reports a failure there.
      o.controller.plantFile = *v;
    } else if (a == "--save") {
      if (!(v = value())) return std::nullopt;
      o.controller.saveFile = *v;
    } else if (a == "--date") {
      if (!(v = value())) return std::nullopt;
      o.controller.firmwareDate = *v;
    } else if (a == "--version") {
      if (!(v = value())) return std::nullopt;
      o.controller.version = *v;
    } else {
      // Anything unrecognised, including a stray value with no flag before it, stops parsing.
      message = "unknown option \"" + a + "\"";
      return std::nullopt;
    }
  }
  // --help alone is enough; without it, a command line with neither --tcp nor --pty would start
  // nothing.
  if (!o.help && o.port < 0 && !o.pty) {
    message = "nothing to serve: give --tcp HOST:PORT and/or --pty";
    return std::nullopt;
  }
  return o;
}

}  // namespace kelvane::sim::tool
