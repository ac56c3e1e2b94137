#pragma once
// One configured device: its link, its command log, the reply lines of a line sent for reading one at a time,
// and the lock that keeps a send-and-read sequence of one thread whole.

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "command_log.h"
#include "device_config.h"
#include "link.h"
#include "vexalink_port.h"

namespace kelvane::driver {

class Device : public CommandPort {
 public:
  explicit Device(DeviceEntry entry, std::unique_ptr<Link> link = nullptr);
  ~Device() override;

  const DeviceEntry& entry() const { return m_entry; }
  bool open();
  void close();
  bool isOpen() const { return m_open; }

  // One command with logging; the device's own time-out unless one is given.
  LinkReply command(std::string_view line);
  LinkReply command(std::string_view line, std::chrono::milliseconds timeout);
  std::optional<std::vector<std::string>> exchange(std::string_view line) override;
  // A command without a reply (logged like the others); false when the device is closed or the link down.
  bool send(std::string_view line);

  // Reply lines waiting for VexaGetLineA.
  std::deque<std::string>& pendingLines() { return m_pending; }
  void discardPending();

  CommandLog& log() { return m_log; }
  // 0 after an accepted command, the ERR number after a refusal, -1 after no answer.
  int lastError() const { return m_lastError; }
  std::string linkError() const;
  std::chrono::milliseconds timeout() const { return std::chrono::milliseconds{m_entry.timeoutMs}; }

  // Held by every operation, and across calls by LockVexa/ReleaseVexa.
  std::recursive_mutex& mutex() { return m_mutex; }
  void lockSequence();
  // False when the calling thread holds no lock taken by lockSequence (releasing it would be undefined).
  bool releaseSequence();

 private:
  DeviceEntry m_entry;
  std::unique_ptr<Link> m_link;
  bool m_open = false;
  std::deque<std::string> m_pending;
  CommandLog m_log;
  int m_lastError = 0;
  std::recursive_mutex m_mutex;
  std::atomic<std::thread::id> m_sequenceOwner{};
  int m_sequenceDepth = 0;  // only touched by the owner, with the mutex held
};

// The link a device entry asks for.
std::unique_ptr<Link> makeLink(const DeviceEntry& entry);

}  // namespace kelvane::driver
