#pragma once
// Fake controllers on the two wire transports, answering from a script: a loopback TCP server and the far end
// of a pseudo-terminal. Each received command (a CR-ended line, or a control character alone) is recorded and
// answered with the bytes the test chooses, after a delay if asked, or by hanging up.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvane::driver::testing {

struct FakeAnswer {
  std::string bytes;                   // sent back as they stand
  std::chrono::milliseconds delay{0};  // before they are sent
  bool hangUp = false;                 // close the connection after sending them
  std::chrono::milliseconds gap{0};    // when set, the bytes go one by one with this pause between
};

// Answers "<lines>\r...ACK", the controller's normal reply.
FakeAnswer reply(const std::vector<std::string>& lines);
// BEL "ERRnnn" CR.
FakeAnswer refusal(int error);

class FakePeer {
 public:
  using Script = std::function<FakeAnswer(const std::string& command)>;
  FakePeer();
  virtual ~FakePeer() = default;
  void setScript(Script script);
  std::vector<std::string> received() const;
  void clearReceived();

 protected:
  // Splits incoming bytes into commands; returns the answers to send, in order.
  std::vector<FakeAnswer> take(const char* bytes, std::size_t count);

 private:
  mutable std::mutex m_mutex;
  Script m_script;
  std::string m_partial;
  std::vector<std::string> m_received;
};

class FakeTcpController : public FakePeer {
 public:
  FakeTcpController();  // listens on 127.0.0.1, an ephemeral port
  ~FakeTcpController() override;
  int port() const { return m_port; }
  void stop();   // closes the listener and any connection: a dead controller
  void start();  // listens again on the same port: the controller came back

 private:
  void serve();
  int m_port = 0;
  int m_listener = -1;
  std::atomic<bool> m_running{false};
  std::thread m_thread;
};

class FakePtyController : public FakePeer {
 public:
  FakePtyController();
  ~FakePtyController() override;
  const std::string& path() const { return m_path; }  // the line the driver opens

 private:
  void serve();
  int m_master = -1;
  int m_slave = -1;  // held so the line stays up between the driver's opens
  std::string m_path;
  std::atomic<bool> m_running{true};
  std::thread m_thread;
};

// A loopback port with nothing listening on it.
int unusedLoopbackPort();

}  // namespace kelvane::driver::testing
