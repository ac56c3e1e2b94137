#include "gatherer.h"

namespace kelvane::sim {

Gatherer::Gatherer(MachineState& state, MotionSystem& motion) : m_state(state), m_motion(motion) {}

int Gatherer::define() {
  return 0;
}
int Gatherer::start() {
  return 0;
}
int Gatherer::end() {
  return 0;
}
int Gatherer::clear() {
  return 0;
}
int Gatherer::deleteTrace() {
  return 0;
}

Reply Gatherer::list(std::string_view) {
  return {};
}

void Gatherer::sample() {}
void Gatherer::reset() {}

}  // namespace kelvane::sim
