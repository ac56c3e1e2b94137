#pragma once
// A controller on the network: a TCP connection with Nagle's algorithm off (one small command per exchange
// would otherwise wait for the peer's delayed acknowledgement) and a bounded connect.

#include <string>

#include "byte_stream.h"

struct addrinfo;

namespace kelvane::driver {

class TcpStream : public FdStream {
 public:
  TcpStream(std::string host, int port, std::chrono::milliseconds connectTimeout);
  bool open() override;

 protected:
  long writeSome(const char* bytes, std::size_t count) override;

 private:
  bool connectTo(const ::addrinfo& address);
  std::string m_host;
  int m_port;
  std::chrono::milliseconds m_connectTimeout;
};

}  // namespace kelvane::driver
