#include "sim_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace kelvane::driver::testing {

SimProcess::SimProcess(const std::vector<std::string>& options) {
  std::vector<std::string> args{VEXA_SIM_PATH};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  const pid_t parent = ::getpid();
  m_pid = ::fork();
  if (m_pid == 0) {
    // The simulator goes with the test, however the test ends: one left behind would keep the test's stderr
    // (and so ctest's pipe) open until ctest's time-out. (The signal follows the starting thread: start
    // simulators from the test's own thread.)
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execv(VEXA_SIM_PATH, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  if (m_pid < 0) {
    ::close(out[0]);
    m_pid = -1;
    throw std::runtime_error("cannot start vexa-sim");
  }
  const bool wantPty = std::find(options.begin(), options.end(), "--pty") != options.end();
  std::string printed;
  char buffer[256];
  // "vexa-sim: tcp 127.0.0.1:PORT" and, with --pty, "vexa-sim: pty /dev/pts/N (115200 baud)".
  while (m_tcpPort == 0 || (wantPty && m_ptyPath.empty())) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) break;
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    printed.append(buffer, static_cast<std::size_t>(n));
    if (const auto at = printed.find("tcp "); at != std::string::npos && m_tcpPort == 0) {
      const auto colon = printed.find(':', at + 4);
      const auto end = printed.find('\n', at);
      if (colon != std::string::npos && end != std::string::npos)
        m_tcpPort = std::stoi(printed.substr(colon + 1, end - colon - 1));
    }
    if (const auto at = printed.find("pty "); at != std::string::npos && m_ptyPath.empty()) {
      const auto end = printed.find(' ', at + 4);
      if (end != std::string::npos) m_ptyPath = printed.substr(at + 4, end - at - 4);
    }
  }
  ::close(out[0]);
  if (m_tcpPort == 0 || (wantPty && m_ptyPath.empty())) {
    kill();
    throw std::runtime_error("vexa-sim did not say where it listens: " + printed);
  }
}

SimProcess::~SimProcess() {
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGTERM);
  // A simulator that does not stop on SIGTERM within a few seconds is killed: the test must end.
  for (int k = 0; k < 500; ++k) {
    if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) return;
    ::usleep(10000);
  }
  kill();
}

void SimProcess::kill() {
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGKILL);
  ::waitpid(m_pid, nullptr, 0);
  m_pid = -1;
}

void SimProcess::signal(int number) {
  if (m_pid > 0) ::kill(m_pid, number);
}

}  // namespace kelvane::driver::testing
