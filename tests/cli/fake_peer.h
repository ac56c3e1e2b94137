#pragma once
// A controller that misbehaves on purpose, on a loopback TCP port: it speaks the wire protocol (reply lines
// ended by CR, then ACK; a refusal as BEL "ERRnnn" CR) and answers each command line as the test says.

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kelvane::cli::process_test {

class FakePeer {
 public:
  // The reply to a line: reply lines (without their CR), or nullopt for a refusal (ERR003).
  using Answer = std::function<std::optional<std::vector<std::string>>(const std::string& line)>;

  explicit FakePeer(Answer answer);
  ~FakePeer();
  FakePeer(const FakePeer&) = delete;
  FakePeer& operator=(const FakePeer&) = delete;

  int port() const { return m_port; }
  // Every line and control character received, in order (a control character as "^K").
  std::vector<std::string> received() const;

 private:
  void serve();
  void session(int connection);

  Answer m_answer;
  int m_listener = -1;
  int m_port = 0;
  std::atomic<bool> m_stopping{false};
  mutable std::mutex m_mutex;
  std::vector<std::string> m_received;
  std::thread m_thread;
};

}  // namespace kelvane::cli::process_test
