// Upload of a gathered record (3 sources x about 4000 samples) through the driver library, in-process, over
// TCP loopback and over a pseudo-terminal paced at 115200 baud, beside the line time of the listing itself.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "vexalink.h"

namespace {

constexpr int kInProcess = 0, kTcp = 1, kPty = 2;
constexpr double kBaud = 115200;

// vexa-sim on a free loopback port and a pseudo-terminal, with a device file naming all three devices.
class Controllers {
 public:
  Controllers() {
    int out[2];
    if (::pipe(out) != 0) std::abort();
    m_pid = ::fork();
    if (m_pid == 0) {
      ::dup2(out[1], 1);
      ::execl(VEXA_SIM_PATH, "vexa-sim", "--tcp", "127.0.0.1:0", "--pty", "--baud", "115200", nullptr);
      std::_Exit(127);
    }
    ::close(out[1]);
    FILE* text = ::fdopen(out[0], "r");
    char line[512];
    std::string tcp, pty;
    while ((tcp.empty() || pty.empty()) && std::fgets(line, sizeof line, text)) {
      const std::string l(line);
      if (l.rfind("vexa-sim: tcp ", 0) == 0) tcp = l.substr(14, l.find_first_of(" \n", 14) - 14);
      if (l.rfind("vexa-sim: pty ", 0) == 0) pty = l.substr(14, l.find(' ', 14) - 14);
    }
    m_dir = std::filesystem::temp_directory_path() / ("vexalink-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_dir);
    std::ofstream(m_dir / "devices.conf") << kInProcess << " sim\n"
                                          << kTcp << " tcp " << tcp << "\n"
                                          << kPty << " serial " << pty << " baud=115200 timeout_ms=20000\n";
    ::setenv("VEXALINK_DEVICES", (m_dir / "devices.conf").c_str(), 1);
  }
  // The devices stay open: the library's own state may already be gone when this runs at exit.
  ~Controllers() {
    // vexa-sim stops on SIGTERM; one that does not within two seconds is killed.
    ::kill(m_pid, SIGTERM);
    for (int k = 0; k < 200 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    std::filesystem::remove_all(m_dir);
  }

 private:
  pid_t m_pid = -1;
  std::filesystem::path m_dir;
};

Controllers& controllers() {
  static Controllers c;
  return c;
}

std::string reply(int device, const char* command) {
  static std::vector<char> buffer(1 << 20);
  const int n = VexaGetResponseA(device, buffer.data(), static_cast<int32_t>(buffer.size()), command);
  return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

// Runs a parabolic move of 1770 ms gathered every servo cycle (about 4000 samples) and waits for its end.
bool gather(int device) {
  controllers();
  if (!OpenVexaDevice(device)) return false;
  if (DoAParabolicMove(device, 1, 20000, 1770, 0) != VEXA_ROUTINE_STARTED) return false;
  for (int k = 0; k < 500; ++k) {
    if (std::atoi(reply(device, "P996").c_str()) == 123) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void upload(benchmark::State& state) {
  const int device = static_cast<int>(state.range(0));
  if (!gather(device)) {
    state.SkipWithError("the controller did not gather");
    return;
  }
  // The first upload ends the gathering (it may have run on past the move while the end was polled), so every
  // timed upload moves the same listing. What travels: "ENDG" CR, ACK, "LIST GAT" CR, the lines with CRs, ACK.
  int32_t first = 3, ignored = 0;
  VexaCollectGatherData(device, &first, &ignored);
  const double bytes = 5 + 1 + 9 + static_cast<double>(reply(device, "LIST GAT").size()) + 1;
  int32_t samples = 0;
  for (auto _ : state) {
    int32_t sources = 3;
    samples = VexaCollectGatherData(device, &sources, &samples);
    if (samples <= 0 || sources != 3) {
      state.SkipWithError("upload failed");
      return;
    }
  }
  state.counters["samples"] = samples;
  state.counters["bytes"] = bytes;
  state.counters["line_ms"] = bytes * 10 / kBaud * 1000;
}

BENCHMARK(upload)->Name("upload_3x4000/in_process")->Arg(kInProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(upload)->Name("upload_3x4000/tcp_loopback")->Arg(kTcp)->Unit(benchmark::kMillisecond);
BENCHMARK(upload)->Name("upload_3x4000/pty_115200")->Arg(kPty)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
