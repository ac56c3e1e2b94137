#pragma once
// The built-in simulated VEXA1, in the library's own process: no wire and no framing, the simulator's reply
// is the reply. The simulated controller is powered while the device is open; what it keeps across power
// cycles is what SAVE wrote to its save file.

#include <memory>

#include "device_config.h"
#include "link.h"

namespace kelvane::sim {
class Runtime;
}

namespace kelvane::driver {

class SimLink : public Link {
 public:
  explicit SimLink(const DeviceEntry& entry);
  ~SimLink() override;
  bool connect() override;
  void disconnect() override;
  LinkReply exchange(std::string_view command, std::chrono::milliseconds timeout) override;
  bool sendAlone(std::string_view command) override;
  void discardPending() override {}
  std::string error() const override { return m_error; }

 private:
  kelvane::sim::ControllerConfig m_config;
  double m_speed;
  std::unique_ptr<kelvane::sim::Runtime> m_runtime;
  std::string m_error;
};

}  // namespace kelvane::driver
