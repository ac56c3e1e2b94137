// vexa-sim as a process: it serves the wire protocol on a loopback TCP port and a pseudo-terminal, keeps
// nothing of a connection that has ended, paces the pseudo-terminal like a serial line, and stops cleanly on
// SIGTERM whatever its clients do.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#ifndef VEXA_SIM_BINARY
#error "VEXA_SIM_BINARY must name the vexa-sim executable"
#endif

namespace {

class VexaSimProcess {
 public:
  explicit VexaSimProcess(const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) return;
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
      // Goes with the test however it ends, so it cannot hold ctest's pipe open.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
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

  pid_t pid() const { return m_pid; }

  // Signals the process and waits at most 5 s for it to end: its exit status, -1 when killed, -2 when it
  // is still running.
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

int connectTo(const std::string& port, int receiveBuffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A number from /proc/<pid>/status ("Threads", "VmSize" in KiB).
long statusOf(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

std::string tcpPortOf(VexaSimProcess& sim) {
  return sim.waitFor(std::regex("tcp 127\\.0\\.0\\.1:(\\d+)"));
}

int openPseudoTerminal(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return fd;
  termios raw{};
  ::tcgetattr(fd, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(fd, TCSANOW, &raw);
  return fd;
}

bool havePseudoTerminals() {
  const int probe = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (probe < 0) return false;
  ::close(probe);
  return true;
}

TEST(VexaSim, ServesTcpAndStopsOnSigterm) {
  VexaSimProcess sim({"--tcp", "127.0.0.1:0", "--speed", "0"});
  const std::string port = tcpPortOf(sim);
  ASSERT_FALSE(port.empty());
  const int fd = connectTo(port);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(exchange(fd, "I130\rP1=5 P1\rBAD\r", 3),
            "2000\r\x06"
            "5\r\x06\x07"
            "ERR003\r");
  EXPECT_EQ(exchange(fd, "\x10", 1), "0 0 0 0 0 0 0 0\r\x06");
  ::close(fd);
  EXPECT_EQ(sim.stop(SIGTERM), 0);
}

TEST(VexaSim, ServesAPseudoTerminalAndStopsOnSigint) {
  if (!havePseudoTerminals()) GTEST_SKIP() << "no pseudo-terminals on this machine";
  VexaSimProcess sim({"--pty", "--baud", "115200", "--speed", "0"});
  const std::string path = sim.waitFor(std::regex("pty (/dev/\\S+)"));
  ASSERT_FALSE(path.empty());
  const int fd = openPseudoTerminal(path);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(exchange(fd, "I10\r", 1), "3713707\r\x06");
  ::close(fd);
  EXPECT_EQ(sim.stop(SIGINT), 0);
}

TEST(VexaSim, ManySequentialConnectionsLeaveNothingBehind) {
  VexaSimProcess sim({"--tcp", "127.0.0.1:0", "--speed", "0"});
  const std::string port = tcpPortOf(sim);
  ASSERT_FALSE(port.empty());
  auto oneConnection = [&] {
    const int fd = connectTo(port);
    if (fd < 0) return false;
    const bool answered = exchange(fd, "I130\r", 1) == "2000\r\x06";
    ::close(fd);
    return answered;
  };
  ASSERT_TRUE(oneConnection());
  const long threads = statusOf(sim.pid(), "Threads");
  const long addressSpaceKiB = statusOf(sim.pid(), "VmSize");
  for (int k = 0; k < 2000; ++k) ASSERT_TRUE(oneConnection()) << "connection " << k;
  // A thread (and its stack mapping) kept per past connection would add 2000 of each.
  EXPECT_LE(statusOf(sim.pid(), "Threads"), threads);
  EXPECT_LT(statusOf(sim.pid(), "VmSize") - addressSpaceKiB, 64 * 1024);
  EXPECT_EQ(sim.stop(SIGTERM), 0);
}

TEST(VexaSim, ABufferLeftOpenByAConnectionIsClosedWhenItEnds) {
  VexaSimProcess sim({"--tcp", "127.0.0.1:0", "--speed", "0"});
  const std::string port = tcpPortOf(sim);
  ASSERT_FALSE(port.empty());
  const int first = connectTo(port);
  ASSERT_EQ(exchange(first, "OPEN PLC 3 CLEAR\rP3=P3+1\r", 2), "\x06\x06");
  const int second = connectTo(port);
  EXPECT_NE(exchange(second, "I130\r", 1), "2000\r\x06") << "while open, lines are program text";
  ::close(first);
  // The server notices the end within its poll; then the other host's commands are commands again.
  std::string reply;
  for (int k = 0; k < 50 && reply != "2000\r\x06"; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    reply = exchange(second, "I130\r", 1);
  }
  EXPECT_EQ(reply, "2000\r\x06");
  EXPECT_EQ(exchange(second, "LIST PLC 3\r", 1), "P3=P3+1\r\x06");
  ::close(second);
  EXPECT_EQ(sim.stop(SIGTERM), 0);
}

// However its clients behave, the simulator ends within the 5 s stop() allows (within a tenth of a second
// when the machine is idle): a client that sends and never reads must not block it in a send, nor a line
// whose other end nobody reads.
TEST(VexaSim, StopsOnSigtermWhileClientsDoNotRead) {
  const bool pty = havePseudoTerminals();
  std::vector<std::string> args{"--tcp", "127.0.0.1:0", "--speed", "0"};
  if (pty) args.insert(args.end(), {"--pty", "--baud", "1000000"});
  VexaSimProcess sim(args);
  const std::string port = tcpPortOf(sim);
  ASSERT_FALSE(port.empty());
  const int tcp = connectTo(port, 4096);
  ASSERT_GE(tcp, 0);
  ::fcntl(tcp, F_SETFL, O_NONBLOCK);
  const std::string bigReplies = "I0..1023\r";  // about 8 kB of reply per 10 bytes sent
  int slave = -1;
  if (pty) {
    slave = openPseudoTerminal(sim.waitFor(std::regex("pty (/dev/\\S+)")));
    ASSERT_GE(slave, 0);
    ::fcntl(slave, F_SETFL, O_NONBLOCK);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < until) {
    (void)!::send(tcp, bigReplies.data(), bigReplies.size(), MSG_NOSIGNAL);
    if (slave >= 0) (void)!::write(slave, bigReplies.data(), bigReplies.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(sim.stop(SIGTERM), 0);
  ::close(tcp);
  if (slave >= 0) ::close(slave);
}

// Both directions take their time on the line: a 10-character command and its 10-character reply are 200
// bits, whatever is idle before them.
TEST(VexaSim, PseudoTerminalPacesBothDirections) {
  if (!havePseudoTerminals()) GTEST_SKIP() << "no pseudo-terminals on this machine";
  VexaSimProcess sim({"--pty", "--baud", "2400", "--speed", "0"});
  const int fd = openPseudoTerminal(sim.waitFor(std::regex("pty (/dev/\\S+)")));
  ASSERT_GE(fd, 0);
  ASSERT_EQ(exchange(fd, "P100=123 P101=1234\r", 1), "\x06");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // an idle line saves nothing up
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(exchange(fd, "P100 P101\r", 1), "123\r1234\r\x06");
  const double elapsedMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(elapsedMs, 20 * 10 * 1000.0 / 2400 * 0.95);
  ::close(fd);
  EXPECT_EQ(sim.stop(SIGTERM), 0);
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
