#pragma once
// The controller on a pseudo-terminal, as on a serial line: both directions are paced to the configured baud
// rate (10 bits per byte; a byte is seen once its last bit would have arrived), so a serial transport can be
// measured against a real line's limit.

#include <atomic>
#include <string>

#include "kelvane/sim/runtime.h"

namespace kelvane::sim::tool {

class PtyPort {
 public:
  PtyPort(Runtime& runtime, int baud);
  ~PtyPort();
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  bool open(std::string& message);
  const std::string& path() const { return m_path; }
  // Serves the line until stop is set (noticed within a tenth of a second, whether or not anyone reads).
  void run(const std::atomic<bool>& stop);

 private:
  Runtime& m_runtime;
  int m_baud;
  int m_master = -1;
  int m_slave = -1;  // held open so the line survives a terminal program closing and reopening it
  std::string m_path;
};

}  // namespace kelvane::sim::tool
