// vexa-sim as a process: it serves the wire protocol on a loopback TCP port and a pseudo-terminal, and stops
// cleanly on SIGTERM.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#ifndef VEXA_SIM_BINARY
#error "VEXA_SIM_BINARY must name the vexa-sim executable"
#endif

namespace {

class VexaSimProcess {
 public:
  explicit VexaSimProcess(const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      std::vector<char*> argv{const_cast<char*>(VEXA_SIM_BINARY)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(VEXA_SIM_BINARY, argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    m_out = out[0];
  }
  ~VexaSimProcess() {
    if (m_pid > 0 && !m_reaped) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0) ::close(m_out);
  }

  // Reads the process's output until the pattern matches (at most 10 s); returns the first group.
  std::string waitFor(const std::regex& pattern) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::smatch match;
    while (!std::regex_search(m_text, match, pattern)) {
      if (std::chrono::steady_clock::now() > deadline) return {};
      pollfd p{m_out, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(m_out, buffer, sizeof buffer);
      if (n <= 0) return {};
      m_text.append(buffer, static_cast<std::size_t>(n));
    }
    return match[1];
  }

  int stop(int signal) {
    ::kill(m_pid, signal);
    int status = 0;
    for (int k = 0; k < 100; ++k) {
      if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      ::usleep(50000);
    }
    return -2;
  }

 private:
  pid_t m_pid = -1;
  int m_out = -1;
  bool m_reaped = false;
  std::string m_text;
};

// Sends the bytes and reads until the expected number of ACK/BEL-terminated replies arrived (at most 5 s).
std::string exchange(int fd, const std::string& bytes, int replies) {
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return "write failed";
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  auto complete = [&] {
    int n = 0;
    for (std::size_t k = 0; k < got.size(); ++k) {
      if (got[k] == '\x06') ++n;
      if (got[k] == '\x07' && got.find('\r', k) != std::string::npos) ++n;
    }
    return n >= replies;
  };
  while (!complete() && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

TEST(VexaSim, ServesTcpAndStopsOnSigterm) {
  VexaSimProcess sim({"--tcp", "127.0.0.1:0", "--speed", "0"});
  const std::string port = sim.waitFor(std::regex("tcp 127\\.0\\.0\\.1:(\\d+)"));
  ASSERT_FALSE(port.empty());
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(exchange(fd, "I130\rP1=5 P1\rBAD\r", 3),
            "2000\r\x06"
            "5\r\x06\x07"
            "ERR003\r");
  EXPECT_EQ(exchange(fd, "\x10", 1), "0 0 0 0 0 0 0 0\r\x06");
  ::close(fd);
  EXPECT_EQ(sim.stop(SIGTERM), 0);
}

TEST(VexaSim, ServesAPseudoTerminalAndStopsOnSigint) {
  const int probe = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (probe < 0) GTEST_SKIP() << "no pseudo-terminals on this machine";
  ::close(probe);
  VexaSimProcess sim({"--pty", "--baud", "115200", "--speed", "0"});
  const std::string path = sim.waitFor(std::regex("pty (/dev/\\S+)"));
  ASSERT_FALSE(path.empty());
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios raw{};
  ::tcgetattr(fd, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(fd, TCSANOW, &raw);
  EXPECT_EQ(exchange(fd, "I10\r", 1), "3713707\r\x06");
  ::close(fd);
  EXPECT_EQ(sim.stop(SIGINT), 0);
}

TEST(VexaSim, HelpAndBadOptions) {
  {
    VexaSimProcess sim({"--help"});
    EXPECT_FALSE(sim.waitFor(std::regex("(usage: vexa-sim)")).empty());
  }
  VexaSimProcess bad({"--tcp", "10.0.0.1:7531"});
  EXPECT_EQ(bad.stop(0), 2);  // signal 0 only waits: it exits by itself with the usage error
  // A plant file that cannot be used is reported and ends the program, not a crash.
  VexaSimProcess badPlant({"--tcp", "127.0.0.1:0", "--plant", "/nonexistent/plant.json"});
  EXPECT_EQ(badPlant.stop(0), 1);
}

}  // namespace
