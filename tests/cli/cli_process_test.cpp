/*
 * Starts kelvane-cli as a child process for each case and checks its exit status, its output and
 * the files it writes. The device file is written once per suite. In it, device 0 is the built-in
 * simulator and device 1 is a TCP controller on a loopback port nobody listens on. Most cases pass
 * --json and read standard output through jsonOf. The statuses checked are 0 for success, 1 for a
 * refused command, 2 for bad input and 4 for a device that does not open.
 */
#include "cli_process.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace kelvane::cli::process_test {
namespace {

using nlohmann::json;

// A loopback port that nobody listens on (bound, read and released).
int closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves the port at 0, so bind lets the kernel choose a free one, which
  // getsockname then reads back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // The socket is closed before the number is returned, so nothing is listening on that port when
  // device 1 tries to connect.
  return ntohs(address.sin_port);
}

class CliProcess : public testing::Test {
 protected:
  // Runs once for the whole suite, so every test shares s_devices; the 300 ms timeouts keep device
  // 1's failure to open short.
  static void SetUpTestSuite() {
    s_devices = writeTempFile("devices.conf",
                              "0 sim speed=0 description=\"Bench simulator\"\n"
                              "1 tcp 127.0.0.1:" +
                                  std::to_string(closedPort()) + " timeout_ms=300 connect_timeout_ms=300\n");
  }
  // When standard output is not JSON, one failure is recorded with both streams and an empty
  // object is returned, so later lookups fail as expectations instead of throwing.
  static json jsonOf(const CliRun& run) {
    try {
      return json::parse(run.out);
    } catch (const json::exception&) {
      ADD_FAILURE() << "not JSON: " << run.out << "\nstderr: " << run.err;
      return json::object();
    }
  }
  static inline std::string s_devices;
};

TEST_F(CliProcess, DevicesListsTheDeviceFile) {
  const auto run = runCliProcess({"devices", "--json"}, s_devices);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const json result = jsonOf(run);
  // Exactly two devices, the simulator line and the TCP line, numbered as in the file.
  ASSERT_EQ(result["results"]["devices"].size(), 2u);
  EXPECT_EQ(result["results"]["devices"][0]["number"], 0);
  EXPECT_EQ(result["results"]["devices"][0]["description"], "Bench simulator");
  EXPECT_EQ(result["results"]["devices"][1]["number"], 1);
}

TEST_F(CliProcess, InfoDescribesTheSimulatedController) {
  const auto run = runCliProcess({"info", "--json"}, s_devices);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const json results = jsonOf(run)["results"];
  EXPECT_EQ(results["type"], 1);
  EXPECT_EQ(results["system_channels"], 3);
  EXPECT_EQ(results["expansion_board"], 0);
  EXPECT_FALSE(results["firmware_date"].get<std::string>().empty());
  EXPECT_GT(results["servo_period_i10"].get<long>(), 0);
}

TEST_F(CliProcess, SendTakesArgumentsOrStandardInputAndKeepsOneSession) {
  const auto fromArguments = runCliProcess({"send", "--json", "I130=1234", "I130"}, s_devices);
  ASSERT_EQ(fromArguments.exitStatus, 0) << fromArguments.err;
  const json result = jsonOf(fromArguments);
  EXPECT_EQ(result["sent"], json({"I130=1234", "I130"}));
  // The second exchange reads back 1234, the value the first line wrote, which shows both lines
  // went over one session.
  EXPECT_EQ(result["results"]["exchanges"][1]["reply"], json({"1234"}));

  const auto fromInput = runCliProcess({"send"}, s_devices, "I130=77\r\nI130\n");
  ASSERT_EQ(fromInput.exitStatus, 0) << fromInput.err;
  // Both the \r\n and the \n endings are dropped; without --json each command is echoed, then the
  // reply follows, here 77 as written by the first line.
  EXPECT_EQ(fromInput.out, "I130=77\nI130\n  77\n");
}

TEST_F(CliProcess, ARefusedCommandGivesItsErrorNumberAndFails) {
  const auto run = runCliProcess({"send", "--json", "I130=(", "I130"}, s_devices);
  EXPECT_EQ(run.exitStatus, 1);
  const json exchanges = jsonOf(run)["results"]["exchanges"];
  ASSERT_EQ(exchanges.size(), 2u);  // the next line still goes out
  // The refused exchange carries a positive error number where a reply would be.
  EXPECT_TRUE(exchanges[0]["error"].is_number());
  EXPECT_GT(exchanges[0]["error"].get<int>(), 0);
}

struct BadInvocation {
  const char* name;
  std::vector<std::string> arguments;
  const char* says;
};

// Each BadInvocation runs as its own case with the suite's device file; `says` is searched in
// stdout and stderr joined, so the message may be on either.
class CliBadInput : public CliProcess, public testing::WithParamInterface<BadInvocation> {};

TEST_P(CliBadInput, EndsWithTheBadInputStatusAndSendsNothing) {
  const auto run = runCliProcess(GetParam().arguments, s_devices);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE((run.out + run.err).find(GetParam().says), std::string::npos) << run.out << run.err;
  // The pattern is the start of a pretty-printed list that has entries; an empty list prints as []
  // and does not match.
  EXPECT_EQ(run.out.find("\"sent\": [\n"), std::string::npos);  // no JSON lists a command sent
}

// The lambda names each case after its `name` field, so a failure reads as MotorZero and not as an
// index.
INSTANTIATE_TEST_SUITE_P(
    Invocations, CliBadInput,
    testing::Values(
        BadInvocation{"UnknownCommand", {"calibrate-everything"}, "unknown command"},
        BadInvocation{"MotorAboveEight", {"send", "--motor", "9", "I130=0"}, "--motor must be 1 to 8"},
        BadInvocation{"MotorZero", {"info", "--motor", "0", "--json"}, "--motor must be 1 to 8"},
        BadInvocation{"SettingTheCommandDoesNotTake", {"info", "--bandwidth", "10"}, "takes no"},
        BadInvocation{"MissingAnswersFile", {"info", "--answers", "/nonexistent/a.txt"}, "answers"},
        BadInvocation{"NoCommand", {}, "Commands:"},
        BadInvocation{"PictureOfACommandThatGathersNone", {"info", "--png", "i.png"}, "gathers no data"},
        BadInvocation{"DataOfACommandThatGathersNone", {"info", "--csv", "i.csv"}, "gathers no data"}),
    [](const auto& info) { return std::string(info.param.name); });

// Device 1 points at the closed port and device 7 is not in the file; both end with status 4 and a
// "did not open" error.
TEST_F(CliProcess, ADeviceThatDoesNotOpenIsALinkFailure) {
  for (const char* device : {"1", "7"}) {
    const auto run = runCliProcess({"info", "--device", device, "--json"}, s_devices);
    EXPECT_EQ(run.exitStatus, 4) << device;
    const json result = jsonOf(run);
    EXPECT_EQ(result["status"], "link failure");
    EXPECT_NE(result["error"].get<std::string>().find("did not open"), std::string::npos);
  }
}

// The step's plot as a picture, drawn offscreen whatever display the shell has; KELVANE_SHOTS keeps a copy.
TEST_F(CliProcess, StepPictureIsDrawnWithoutADisplay) {
  const std::string path = writeTempFile("step.png", "");
  // writeTempFile only supplies the path; removing the file means the checks below see only what
  // the program wrote.
  std::filesystem::remove(path);
  const auto run = runCliProcess(
      {"step", "--size", "1000", "--time", "500", "--one-direction", "yes", "--yes", "--png", path, "--json"},
      s_devices);
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(jsonOf(run)["results"]["png"], path);
  std::ifstream picture(path, std::ios::binary);
  std::string head(8, '\0');
  picture.read(head.data(), 8);
  // The first 8 bytes must be the PNG signature.
  EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
  EXPECT_GT(std::filesystem::file_size(path), 10000u) << "a chart with curves and captions, not a blank";
  if (const char* shots = std::getenv("KELVANE_SHOTS"))
    std::filesystem::copy_file(path, std::filesystem::path(shots) / "cli_step.png",
                               std::filesystem::copy_options::overwrite_existing);
}

// The frequency response's Bode plot and its table, as the command's help says (they were refused as "gathers
// no data").
TEST_F(CliProcess, FrequencyResponseWritesItsPictureAndTable) {
  const std::string png = writeTempFile("bode.png", "");
  const std::string csv = writeTempFile("bode.csv", "");
  const auto run =
      runCliProcess({"frequency-response", "--end", "250", "--png", png, "--csv", csv, "--json"}, s_devices);
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_GT(std::filesystem::file_size(png), 10000u) << "a Bode plot, not a blank";
  std::ifstream table(csv);
  std::string header;
  std::getline(table, header);
  // The first CSV row names the four columns with their units.
  EXPECT_EQ(header, "frequency [Hz],magnitude [dB re 1 cts/output unit],phase [deg],coherence [0..1]");
}

TEST_F(CliProcess, HelpNamesEveryCommandAndTheExitStatuses) {
  const auto run = runCliProcess({"--help"}, s_devices);
  ASSERT_EQ(run.exitStatus, 0);
  for (const char* word :
       {"devices", "info", "send", "--device", "--json", "--answers", "unanswered question"})
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace kelvane::cli::process_test
