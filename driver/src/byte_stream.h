#pragma once
// A link that only moves bytes (a TCP connection, a serial line). Every wait is bounded by a time-out, so a
// dead or silent peer can never hang the caller.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace kelvane::driver {

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  virtual bool open() = 0;  // connects; false (and error() says why) when it cannot
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // Writes all bytes within the time-out; false when the link broke or stalled.
  virtual bool write(std::string_view bytes, std::chrono::milliseconds timeout) = 0;
  // Waits up to the time-out for bytes: their count, 0 when none came, -1 when the link is closed or broken.
  virtual long read(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) = 0;
  virtual std::string error() const = 0;
};

// Shared by the file-descriptor based streams: polled reads and writes.
class FdStream : public ByteStream {
 public:
  ~FdStream() override;
  void close() override;
  bool isOpen() const override { return m_fd >= 0; }
  bool write(std::string_view bytes, std::chrono::milliseconds timeout) override;
  long read(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) override;
  std::string error() const override { return m_error; }

 protected:
  // One write(2); a socket overrides it so a peer that went away is an error, not a SIGPIPE.
  virtual long writeSome(const char* bytes, std::size_t count);
  int m_fd = -1;
  std::string m_error;
  void fail(const std::string& what);  // records what went wrong, with errno's text
};

}  // namespace kelvane::driver
