/*
 * Opens a serial device node and puts it into raw 8N1 mode at the configured speed. The open,
 * non-blocking descriptor is stored in m_fd, and the inherited stream code does the reading and
 * writing through it.
 */
#include "serial_stream.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace kelvane::driver {
namespace {
speed_t speedOf(int baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 230400:
      return B230400;
    default:
      // Any speed not listed, 115200 itself included, falls back to 115200.
      return B115200;
  }
}
}  // namespace

SerialStream::SerialStream(std::string path, int baud) : m_path(std::move(path)), m_baud(baud) {}

bool SerialStream::open() {
  // Reopening closes any earlier descriptor first, so one object never holds two.
  close();
  const int fd = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    fail(m_path);
    return false;
  }
  termios tio{};
  // tcgetattr fails on anything that is not a terminal, such as a regular file given as the path.
  if (::tcgetattr(fd, &tio) != 0) {
    fail(m_path + ": not a serial line");
    ::close(fd);
    return false;
  }
  ::cfmakeraw(&tio);
  // Clearing CSIZE before setting CS8 is needed because the size is a multi-bit field; CLOCAL
  // makes the line ignore modem control signals.
  tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  // With VMIN 0 an empty read returns 0, which would read as a closed line; 1 makes it EAGAIN.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, speedOf(m_baud));
  ::cfsetospeed(&tio, speedOf(m_baud));
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    fail(m_path + ": cannot set 8N1 raw at " + std::to_string(m_baud));
    ::close(fd);
    return false;
  }
  ::tcflush(fd, TCIOFLUSH);
  m_fd = fd;
  return true;
}

}  // namespace kelvane::driver
