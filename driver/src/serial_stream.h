#pragma once
// A controller on a serial line (or a pseudo-terminal standing in for one): raw mode, 8 data bits, no parity,
// one stop bit, no flow control.

#include <string>

#include "byte_stream.h"

namespace kelvane::driver {

class SerialStream : public FdStream {
 public:
  SerialStream(std::string path, int baud);
  bool open() override;

 private:
  std::string m_path;
  int m_baud;
};

}  // namespace kelvane::driver
