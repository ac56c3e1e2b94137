/*
 * Runs the simulated controller in-process. connect builds a Runtime from the device entry's
 * simulator config and speed, exchange passes each command to Runtime::execute and converts its
 * reply, and disconnect destroys the runtime, which powers the simulation off.
 */
#include "sim_link.h"

#include <exception>

#include "kelvane/sim/runtime.h"

namespace kelvane::driver {

SimLink::SimLink(const DeviceEntry& entry) : m_config(entry.sim), m_speed(entry.speed) {}

SimLink::~SimLink() = default;

bool SimLink::connect() {
  // Connecting again while powered keeps the existing runtime and its state.
  if (m_runtime) return true;
  try {
    m_runtime = std::make_unique<kelvane::sim::Runtime>(m_config, m_speed);
    return true;
  } catch (const std::exception& e) {
    // A bad plant file, say; the device then fails to open instead of taking the program down.
    m_error = e.what();
    return false;
  }
}

void SimLink::disconnect() {
  m_runtime.reset();
}

bool SimLink::sendAlone(std::string_view command) {
  if (!m_runtime) return false;
  // The reply is computed and dropped; the simulator does no waiting, so the time-out is
  // irrelevant.
  exchange(command, std::chrono::milliseconds{0});
  return true;
}

LinkReply SimLink::exchange(std::string_view command, std::chrono::milliseconds) {
  LinkReply reply;
  if (!m_runtime) return reply;
  kelvane::sim::Reply answer;
  try {
    answer = m_runtime->execute(command);
  } catch (const std::exception& e) {
    m_error = e.what();
    return reply;
  }
  reply.lines = std::move(answer.lines);
  reply.error = answer.error;
  reply.status = answer.ok() ? LinkReply::Status::Accepted : LinkReply::Status::Refused;
  return reply;
}

}  // namespace kelvane::driver
