#pragma once
// A mutex that hands itself over in the order it was asked for. The clock thread and the hosts' commands
// share one controller: with a plain mutex a host that polls in a tight loop takes the controller back the
// moment it lets go, and on a busy machine the servo clock can starve (no motion, no gathering, a program
// that never ends). In turn, each waits at most for those who asked before it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kelvane::sim {

class FairMutex {
 public:
  void lock() {
    std::unique_lock guard(m_mutex);
    const std::uint64_t ticket = m_next++;
    if (m_serving != ticket) {
      m_waiting.fetch_add(1);
      m_turn.wait(guard, [&] { return m_serving == ticket; });
      m_waiting.fetch_sub(1);
    }
  }
  void unlock() {
    {
      std::lock_guard guard(m_mutex);
      ++m_serving;
    }
    m_turn.notify_all();
  }
  // How many are queued for it now.
  int waiting() const { return m_waiting.load(); }

 private:
  std::mutex m_mutex;
  std::condition_variable m_turn;
  std::uint64_t m_next = 0;
  std::uint64_t m_serving = 0;
  std::atomic<int> m_waiting{0};
};

}  // namespace kelvane::sim
