/*
 * Gives SimLink's interface for builds without the simulator: connect records why it cannot open
 * and fails, and every other call does nothing or fails.
 */
#include "sim_link.h"

namespace kelvane::sim {
// A complete, empty type lets the defaulted destructor destroy the unique_ptr member.
class Runtime {};
}  // namespace kelvane::sim

namespace kelvane::driver {

SimLink::SimLink(const DeviceEntry& entry) : m_config(entry.sim), m_speed(entry.speed) {}
SimLink::~SimLink() = default;

bool SimLink::connect() {
  m_error = "this library was built without the simulated VEXA1";
  return false;
}

void SimLink::disconnect() {}

bool SimLink::sendAlone(std::string_view) {
  return false;
}

LinkReply SimLink::exchange(std::string_view, std::chrono::milliseconds) {
  return LinkReply{};
}

}  // namespace kelvane::driver
