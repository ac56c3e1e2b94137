#pragma once
// vexa-sim as a separate process, as a technician would run it: started with its options, its TCP address and
// pseudo-terminal read from what it prints, killed outright to stand for a controller that dies.

#include <sys/types.h>

#include <string>
#include <vector>

namespace kelvane::driver::testing {

class SimProcess {
 public:
  // Starts vexa-sim with these options and waits until it has printed its endpoints.
  explicit SimProcess(const std::vector<std::string>& options);
  ~SimProcess();
  int tcpPort() const { return m_tcpPort; }
  const std::string& ptyPath() const { return m_ptyPath; }
  void kill();              // SIGKILL: no goodbye on the wire
  void signal(int number);  // e.g. SIGSTOP to freeze the controller, SIGCONT to let it go on
  bool running() const { return m_pid > 0; }

 private:
  pid_t m_pid = -1;
  int m_tcpPort = 0;
  std::string m_ptyPath;
};

}  // namespace kelvane::driver::testing
