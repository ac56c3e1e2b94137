// vexa-sim: a simulated VEXA1 on a loopback TCP port and/or a pseudo-terminal, until SIGINT or SIGTERM.

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <thread>

#include "options.h"
#include "pty_port.h"
#include "tcp_port.h"

namespace {

// The only state the signal handler touches; main and both port threads poll it to stop.
std::atomic<bool> g_stop{false};

extern "C" void onSignal(int) {
  g_stop.store(true);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kelvane::sim;
  std::string message;
  const auto options = tool::parseOptions(std::vector<std::string>(argv + 1, argv + argc), message);
  if (!options) {
    std::cerr << "vexa-sim: " << message << "\n\n" << tool::usage();
    // Exit status 2 is for a bad command line and 1 for a failure after parsing, so scripts can
    // tell them apart.
    return 2;
  }
  if (options->help) {
    std::cout << tool::usage();
    return 0;
  }
  // Handlers go in before any port is opened, so a signal during setup only sets the flag and the
  // wait loop below ends at once.
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // Otherwise a write to a peer that has gone could end the process; with SIGPIPE ignored the
  // write fails with an error instead.
  std::signal(SIGPIPE, SIG_IGN);

  // A plant file that cannot be read is the user's mistake to correct, not a crash.
  std::unique_ptr<Runtime> runtime;
  try {
    // Runtime is built before either port, because both ports hold a reference to it.
    runtime = std::make_unique<Runtime>(options->controller, options->speed);
  } catch (const std::exception& error) {
    std::cerr << "vexa-sim: " << error.what() << "\n";
    return 1;
  }
  std::unique_ptr<tool::TcpPort> tcp;
  std::unique_ptr<tool::PtyPort> pty;
  // Port -1 means no TCP, and port 0 binds any free port, which is why the bound port is printed
  // and not the requested one.
  if (options->port >= 0) {
    tcp = std::make_unique<tool::TcpPort>(*runtime, options->host, options->port);
    if (!tcp->open(message)) {
      std::cerr << "vexa-sim: " << message << "\n";
      return 1;
    }
    std::cout << "vexa-sim: tcp " << options->host << ":" << tcp->boundPort() << std::endl;
  }
  if (options->pty) {
    pty = std::make_unique<tool::PtyPort>(*runtime, options->baud);
    if (!pty->open(message)) {
      std::cerr << "vexa-sim: " << message << "\n";
      return 1;
    }
    std::cout << "vexa-sim: pty " << pty->path() << " (" << options->baud << " baud)" << std::endl;
  }
  std::thread tcpThread;
  std::thread ptyThread;
  // The lambdas capture tcp and pty by reference; this is sound because both threads are joined
  // before those pointers go out of scope.
  if (tcp) tcpThread = std::thread([&] { tcp->run(g_stop); });
  if (pty) ptyThread = std::thread([&] { pty->run(g_stop); });
  while (!g_stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Joining before the ports and the runtime are destroyed keeps their objects alive while the
  // threads still use them.
  if (tcpThread.joinable()) tcpThread.join();
  if (ptyThread.joinable()) ptyThread.join();
  std::cout << "vexa-sim: stopped" << std::endl;
  return 0;
}
