#pragma once
// The plain types a simulated controller is built from and answers with, apart from the controller itself, so
// that its inner parts (gatherer, factory settings) need not see the Controller class.

#include <string>
#include <vector>

namespace kelvane::sim {

// What a controller says back to one command line: zero or more reply lines, or an error number
// (sent on the wire as BEL "ERRnnn" CR instead of the ACK).
struct Reply {
  std::vector<std::string> lines;
  int error = 0;  // 0 = accepted
  bool ok() const { return error == 0; }
};

// Factory configuration of one simulated controller.
struct ControllerConfig {
  int channels = 8;                       // servo channels on the main board: 2, 4 or 8
  int expansion = 0;                      // AXB-16: 0 none, 1 channels 9..12, 2 channels 9..16
  std::string firmwareDate = "06/15/98";  // answer to "date"; empty = no date
  std::string version = "1.16F";          // answer to "ver"
  std::string saveFile;   // where SAVE writes the I-variables ($$$ reloads them); empty = in memory
  std::string plantFile;  // motor/amplifier/encoder physics (JSON); empty = built-in default plant
};

}  // namespace kelvane::sim
