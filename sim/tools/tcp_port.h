#pragma once
// The controller on a loopback TCP port: each connection is one host with its own line framing. One thread
// serves every connection with non-blocking sockets, so a finished connection leaves nothing behind and a
// client that stops reading cannot hold up the others or the shutdown.

#include <atomic>
#include <string>

#include "kelvane/sim/runtime.h"

namespace kelvane::sim::tool {

class TcpPort {
 public:
  TcpPort(Runtime& runtime, std::string host, int port);
  ~TcpPort();
  TcpPort(const TcpPort&) = delete;
  TcpPort& operator=(const TcpPort&) = delete;

  bool open(std::string& message);
  int boundPort() const { return m_boundPort; }
  // Serves connections until stop is set (noticed within a tenth of a second); closes them all on return.
  void run(const std::atomic<bool>& stop);

 private:
  Runtime& m_runtime;
  std::string m_host;
  int m_port;
  int m_boundPort = 0;
  int m_listen = -1;
};

}  // namespace kelvane::sim::tool
