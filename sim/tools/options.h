#pragma once
// vexa-sim's command line.

#include <optional>
#include <string>
#include <vector>

#include "kelvane/sim/controller.h"

namespace kelvane::sim::tool {

struct Options {
  std::string host = "127.0.0.1";
  int port = -1;  // -1: no TCP port; 0: any free port (printed)
  bool pty = false;
  int baud = 115200;   // pacing of the pseudo-terminal [bit/s], 10 bits per byte
  double speed = 1.0;  // simulated seconds per second; 0 = free-running
  ControllerConfig controller;
  bool help = false;
};

// Parses argv[1..]; on a bad command line returns nothing and sets the message.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& message);
std::string usage();

// Only loopback addresses are served: the simulator is a local test partner, never a network service.
bool isLoopback(const std::string& host);

}  // namespace kelvane::sim::tool
