// The library loaded by name, talking to fake controllers over loopback TCP and a pseudo-terminal: what goes
// on the wire, how replies come back through the C interface, and what a dead, silent or late peer does.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <thread>

#include "support/fake_controller.h"
#include "support/vexalink_library.h"

namespace kelvane::driver::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kTcp = 1;
constexpr int kSerial = 2;
// Listed on a loopback port found unused, so opening it can only fail at the connect.
constexpr int kNobodyListening = 3;
// The same fake TCP controller as kTcp, listed with model=2 so that its reported type differs.
constexpr int kAnotherModel = 4;
constexpr auto kTimeout = 300ms;  // the devices' read time-out in the file below
// How long "no answer" may take: the time-out plus room for a loaded machine (the sanitizer build, CI).
constexpr auto kBound = kTimeout + 700ms;

// The fake controllers and the device file exist before the library first reads its device list.
class WireEnvironment : public ::testing::Environment {
 public:
  // Created in SetUp before the device file is written, because the file needs their port and
  // path. They are deleted in TearDown after the devices are closed.
  static FakeTcpController* tcp;
  static FakePtyController* pty;
  static std::filesystem::path dir;

  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("vexalink-wire-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    tcp = new FakeTcpController;
    pty = new FakePtyController;
    std::ofstream(dir / "devices.conf")
        << "# fake controllers\n"
        << kTcp << " tcp 127.0.0.1:" << tcp->port()
        << " timeout_ms=300 save_timeout_ms=3000 description=\"Fake over TCP\"\n"
        << kSerial << " serial " << pty->path() << " baud=115200 timeout_ms=300 save_timeout_ms=3000\n"
        << kNobodyListening << " tcp 127.0.0.1:" << unusedLoopbackPort() << " connect_timeout_ms=300\n"
        << kAnotherModel << " tcp 127.0.0.1:" << tcp->port() << " model=2\n"
        << "9 modem /dev/null\n";
    ::setenv("VEXALINK_DEVICES", (dir / "devices.conf").c_str(), 1);
  }
  void TearDown() override {
    vexaLink().CloseVexaDevice(kTcp);
    vexaLink().CloseVexaDevice(kSerial);
    delete tcp;
    delete pty;
    std::filesystem::remove_all(dir);
  }
};
FakeTcpController* WireEnvironment::tcp = nullptr;
FakePtyController* WireEnvironment::pty = nullptr;
std::filesystem::path WireEnvironment::dir;
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WireEnvironment);

// Reads the whole command log into one string for the searches below.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string lineOf(int device) {
  char buffer[256];
  const int count = vexaLink().VexaGetLineA(device, buffer, sizeof buffer);
  return count > 0 ? std::string(buffer, static_cast<std::size_t>(count)) : "<end>";
}

// ---- The device list --------------------------------------------------------------------------------------

TEST(DeviceList, ComesFromTheFileWithTheBadEntryReported) {
  auto& lib = vexaLink();
  // Four of the five entries survive; the modem line is dropped. DrvDeviceNumber maps a zero-based
  // list index to a device number and gives -1 beyond index 3 or below 0.
  ASSERT_EQ(lib.DrvNumberOfDevices(), 4);
  EXPECT_EQ(lib.DrvDeviceNumber(0), kTcp);
  EXPECT_EQ(lib.DrvDeviceNumber(3), kAnotherModel);
  EXPECT_EQ(lib.DrvDeviceNumber(4), -1);
  EXPECT_EQ(lib.DrvDeviceNumber(-1), -1);

  char text[64];
  // "Fake over TCP" is 13 characters, and the count returned leaves out the terminator.
  ASSERT_EQ(lib.DrvDeviceDescription(0, text, sizeof text), 13);
  EXPECT_STREQ(text, "Fake over TCP");
  // Capacity 4 holds three characters and the terminator, so the fifth byte must still be 'x'
  // afterwards.
  char small[5] = {'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(lib.DrvDeviceDescription(0, small, 4), 3) << "cut to the capacity, terminated";
  EXPECT_STREQ(small, "Fak");
  EXPECT_EQ(small[4], 'x') << "nothing written past the capacity";
  EXPECT_EQ(lib.DrvDeviceDescription(7, text, sizeof text), -1);

  char problems[512];
  ASSERT_GT(lib.DrvConfigurationProblems(problems, sizeof problems), 0);
  EXPECT_NE(std::string(problems).find("devices.conf:6: unknown device kind \"modem\""), std::string::npos)
      << problems;
}

TEST(DeviceList, TypeAndLocation) {
  auto& lib = vexaLink();
  // The type is known only once the device is open: 0 before that, then 2 from model=2, and 1 for
  // kTcp, which gives no model.
  EXPECT_EQ(lib.VexaGetVexaType(kAnotherModel), 0) << "not open yet";
  ASSERT_NE(lib.OpenVexaDevice(kAnotherModel), 0);
  EXPECT_EQ(lib.VexaGetVexaType(kAnotherModel), 2);
  ASSERT_NE(lib.OpenVexaDevice(kTcp), 0);
  EXPECT_EQ(lib.VexaGetVexaType(kTcp), 1);
  EXPECT_EQ(lib.VexaGetLocation(kTcp), VEXA_LOCATION_ETHERNET);
  EXPECT_EQ(lib.VexaGetLocation(kSerial), VEXA_LOCATION_SERIAL);
  // The location follows the entry's kind; a number not in the list gives 0.
  EXPECT_EQ(lib.VexaGetLocation(42), 0);
  lib.CloseVexaDevice(kAnotherModel);
}

TEST(DeviceList, OpeningWhatCannotBeReachedFailsWithinTheConnectTimeOut) {
  auto& lib = vexaLink();
  const auto start = Clock::now();
  // connect_timeout_ms=300 bounds the failing connect, which is checked loosely against two
  // seconds.
  EXPECT_EQ(lib.OpenVexaDevice(kNobodyListening), 0);
  EXPECT_LT(Clock::now() - start, 2s);
  EXPECT_EQ(lib.OpenVexaDevice(42), 0) << "not in the list";
  EXPECT_EQ(responseOf(42, "ver"), "<-1>");
}

// ---- Exchanges, on both wire transports
// --------------------------------------------------------------------

class WireTest : public ::testing::TestWithParam<int> {
 protected:
  // The fake peers are shared by every test. Each test therefore starts with a peer that accepts
  // any command with no lines and has an empty record of what it received.
  void SetUp() override {
    peer().setScript([](const std::string&) { return reply({}); });
    peer().clearReceived();
    ASSERT_NE(vexaLink().OpenVexaDevice(device()), 0);
  }
  void TearDown() override {
    // Restores the default script so that one test's script cannot leak into the next.
    peer().setScript([](const std::string&) { return reply({}); });
  }
  int device() const { return GetParam(); }
  // Both branches are made FakePeer& so the conditional has a single type. kTcp picks the TCP
  // fake; any other value picks the pseudo-terminal one.
  FakePeer& peer() const {
    return GetParam() == kTcp ? static_cast<FakePeer&>(*WireEnvironment::tcp) : *WireEnvironment::pty;
  }
  // The answer is copied into the script, so every command gets that same reply.
  void answerAll(const FakeAnswer& answer) {
    peer().setScript([answer](const std::string&) { return answer; });
  }
};

TEST_P(WireTest, ReplyLinesAreJoinedWithCr) {
  // Two reply lines come back joined, each ended by CR. The peer records the command without any
  // line end.
  peer().setScript([](const std::string& c) { return c == "ver" ? reply({"1.16F", "second"}) : reply({}); });
  EXPECT_EQ(responseOf(device(), "ver", 128), "1.16F\rsecond\r");
  EXPECT_EQ(peer().received(), std::vector<std::string>{"ver"});
}

TEST_P(WireTest, AnAcceptedCommandWithoutLinesGivesZero) {
  // An accepted command with no reply lines returns 0 and leaves the last error at 0.
  EXPECT_EQ(responseOf(device(), "I130=100"), "<0>");
  EXPECT_EQ(vexaLink().VexaLastError(device()), 0);
}

TEST_P(WireTest, ReplyIsCutToTheCapacity) {
  answerAll(reply({"123456789"}));
  char buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), 'x');
  // Capacity 5 leaves room for four of the nine digits plus the terminator. The call returns 4,
  // and buffer[5] is never touched.
  EXPECT_EQ(vexaLink().VexaGetResponseA(device(), buffer, 5, "P1"), 4);
  EXPECT_STREQ(buffer, "1234");
  EXPECT_EQ(buffer[5], 'x');
}

TEST_P(WireTest, RefusalIsBelowOneWithTheErrorNumberKept) {
  // A refusal returns -2, empties the buffer, and keeps the controller's error number 3 for
  // VexaLastError.
  answerAll(refusal(3));
  char buffer[32] = "stale";
  EXPECT_EQ(vexaLink().VexaGetResponseA(device(), buffer, sizeof buffer, "BOGUS"), -2);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(vexaLink().VexaLastError(device()), 3);
}

TEST_P(WireTest, ControlCharacterGoesAloneWithoutCr) {
  answerAll(reply({"0 0 0 0 0 0 0 0"}));
  // 0x10 is sent by itself with no CR, and its one-line reply still comes back. VexaSendCharA(11)
  // sends 0x0b the same way.
  EXPECT_EQ(responseOf(device(), "\x10"), "0 0 0 0 0 0 0 0\r");
  EXPECT_EQ(vexaLink().VexaSendCharA(device(), 11), 1);
  EXPECT_EQ(peer().received(), (std::vector<std::string>{"\x10", "\x0b"}));
}

TEST_P(WireTest, SilentPeerGivesNoAnswerWithinTheTimeOut) {
  // An empty FakeAnswer never replies, so the exchange runs into the 300 ms time-out. The 20 ms
  // below it allows for clock granularity, and VexaLastError then reports -1 for no answer.
  answerAll(FakeAnswer{});
  const auto start = Clock::now();
  EXPECT_EQ(responseOf(device(), "ver"), "<-1>");
  const auto took = Clock::now() - start;
  EXPECT_GE(took, kTimeout - 20ms);
  EXPECT_LT(took, kBound);
  EXPECT_EQ(vexaLink().VexaLastError(device()), -1);
}

// Late, trickling, stalled and endless replies are played on a scripted stream (stream_link_test.cpp).

TEST_P(WireTest, ALineWithAControlCharacterIsRefusedWithoutBeingSent) {
  // Echoes each command with '!' appended, so every reply can be tied to its command.
  peer().setScript([](const std::string& c) { return reply({c + "!"}); });
  // CR, LF, Ctrl+K or Ctrl+X inside a line makes the call return -2 with error 3 before anything
  // is written, so the peer receives none of these lines.
  for (const char* line : {"I10\rP1", "I10\nP1", "P1\x0bP2", "\x18P1"}) {
    char buffer[64] = "stale";
    EXPECT_EQ(vexaLink().VexaGetResponseA(device(), buffer, sizeof buffer, line), -2)
        << ::testing::PrintToString(std::string(line));
    EXPECT_EQ(vexaLink().VexaLastError(device()), 3) << "refused as the controller refuses a bad line";
  }
  EXPECT_TRUE(peer().received().empty());
  EXPECT_EQ(responseOf(device(), "I10\r"), "I10!\r") << "a line end of the caller's own is dropped";
  EXPECT_EQ(responseOf(device(), "P1"), "P1!\r") << "each reply still answers its own command";
}

TEST_P(WireTest, ABufferWithoutRoomForOneCharacterIsRefusedWithoutSending) {
  answerAll(reply({"96"}));
  // A one-byte buffer has room only for the terminator. The call returns -1 and writes '\0'
  // without sending the command.
  char buffer[1] = {'x'};
  EXPECT_EQ(vexaLink().VexaGetResponseA(device(), buffer, 1, "I108"), -1)
      << "0 would read as \"accepted, nothing to say\"";
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_TRUE(peer().received().empty());
}

TEST_P(WireTest, ARefusalWithAnUnreadableNumberIsStillARefusal) {
  answerAll(
      FakeAnswer{"\x07"
                 "ERR\r"});
  EXPECT_EQ(responseOf(device(), "P1"), "<-2>");
  EXPECT_EQ(vexaLink().VexaLastError(device()), VEXA_ERROR_UNREADABLE) << "-1 would say \"no answer\"";
  ASSERT_EQ(vexaLink().VexaSendLineA(device(), "P1"), 1);
  EXPECT_EQ(lineOf(device()), "ERR???");
}

TEST_P(WireTest, SendLineThenOneLinePerReadAndZeroAtTheEnd) {
  // The empty middle line is skipped rather than ending the read. After the last line, every
  // further read gives 0.
  answerAll(reply({"first", "", "third"}));
  ASSERT_EQ(vexaLink().VexaSendLineA(device(), "list"), 1);
  EXPECT_EQ(lineOf(device()), "first");
  EXPECT_EQ(lineOf(device()), "third") << "an empty line does not end the reading early";
  EXPECT_EQ(lineOf(device()), "<end>");
  EXPECT_EQ(lineOf(device()), "<end>");
}

TEST_P(WireTest, RefusedLineShowsItsErrorToTheTerminal) {
  // The terminal shows a refusal as ERR plus the error number padded to three digits, so 15
  // becomes "ERR015".
  answerAll(refusal(15));
  ASSERT_EQ(vexaLink().VexaSendLineA(device(), "junk"), 1);
  EXPECT_EQ(lineOf(device()), "ERR015");
  EXPECT_EQ(lineOf(device()), "<end>");
}

TEST_P(WireTest, ClearCharacterDropsPendingLines) {
  // Only "list" gets lines. Ctrl+X after the first one drops "b" and "c".
  peer().setScript([](const std::string& c) { return c == "list" ? reply({"a", "b", "c"}) : reply({}); });
  ASSERT_EQ(vexaLink().VexaSendLineA(device(), "list"), 1);
  EXPECT_EQ(lineOf(device()), "a");
  EXPECT_EQ(vexaLink().VexaSendCharA(device(), 24), 1);
  EXPECT_EQ(lineOf(device()), "<end>");
  // Ctrl+X has no reply to wait for; the next exchange still gets its own reply.
  peer().setScript([](const std::string& c) { return reply({c + "!"}); });
  EXPECT_EQ(responseOf(device(), "P1"), "P1!\r");
  // Ctrl+X goes out on the wire as the single byte 0x18, between the two commands.
  EXPECT_EQ(peer().received(), (std::vector<std::string>{"list", "\x18", "P1"}));
}

TEST_P(WireTest, IVariablesReadWithDefaultsAndHex) {
  // One script covers plain decimal, hex with '$', the I130=-2000 echo form, a value beyond 16
  // bits, a refusal, and silence for everything else.
  peer().setScript([](const std::string& c) {
    if (c == "I108") return reply({"96"});
    if (c == "I125") return reply({"$C003"});
    if (c == "I130") return reply({"I130=-2000"});
    if (c == "I900") return reply({"70000"});
    if (c == "I999") return refusal(3);
    return FakeAnswer{};  // silent
  });
  auto& lib = vexaLink();
  EXPECT_EQ(lib.VexaGetIVariable(device(), 108, 0), 96);
  EXPECT_EQ(lib.VexaGetIVariableLong(device(), 125, 0), 0xC003);
  EXPECT_EQ(lib.VexaGetIVariableLong(device(), 130, 0), -2000);
  EXPECT_EQ(lib.VexaGetIVariable(device(), 900, 0), 32767) << "too big for 16 bits: the largest, not a wrap";
  // A refusal and a silent controller both yield the caller's default, here -7 and 1234.
  EXPECT_EQ(lib.VexaGetIVariable(device(), 999, -7), -7);
  EXPECT_EQ(lib.VexaGetIVariableLong(device(), 10, 1234), 1234) << "silent controller";
  // compare_Ivar compares values rather than text: lower-case "$c003" and decimal 49155 both equal
  // 0xC003. A refused read never matches.
  EXPECT_EQ(lib.compare_Ivar(device(), 125, "$c003"), 1);
  EXPECT_EQ(lib.compare_Ivar(device(), 125, "49155"), 1);
  EXPECT_EQ(lib.compare_Ivar(device(), 108, "97"), 0);
  EXPECT_EQ(lib.compare_Ivar(device(), 999, "0"), 0);
  lib.VexaSetIVariable(device(), 130, -5);
  // VexaSetIVariable sends the name, '=' and the value as a single command.
  EXPECT_EQ(peer().received().back(), "I130=-5");
}

TEST_P(WireTest, StatusCallsReadTheMotorsStatusWord) {
  // Motor n's status word is X:$5D + 60(n-1): bit 9 positive limit switch, 10 negative limit switch,
  // 3 amplifier fault, 6 amplifier enabled.
  peer().setScript([](const std::string& c) {
    // Addresses traced: motor 1 is $5D (93); motor 2 is 93 + 60 = 153 = $99; motor 3 is 93 + 120 =
    // 213 = $D5; motor 8 is 93 + 420 = 513 = $201. Motors 4 to 7 read 0.
    if (c == "RX$5D") return reply({"8"});      // motor 1: fault
    if (c == "RX$99") return reply({"-1"});     // motor 2: every bit (the word shown signed)
    // 515 = 512 + 2 + 1, so bit 9 is set and bit 10 is clear: the positive switch only.
    if (c == "RX$D5") return reply({"515"});    // motor 3: positive switch, and stopped on both limits
    // 1088 = 1024 + 64, so bits 10 and 6 are set: negative switch and enabled, with bit 3 clear.
    if (c == "RX$201") return reply({"1088"});  // motor 8: enabled and negative switch
    return reply({"0"});
  });
  auto& lib = vexaLink();
  // Index 0 is motor 1, whose word 8 is bit 3 alone: a fault, but not enabled and not on a limit.
  EXPECT_EQ(lib.VexaAmpFault(device(), 0), 1);
  EXPECT_EQ(lib.VexaAmpEnabled(device(), 0), 0);
  EXPECT_EQ(lib.VexaOnPositiveLimit(device(), 0), 0);
  EXPECT_EQ(lib.VexaOnPositiveLimit(device(), 1), 1);
  EXPECT_EQ(lib.VexaOnNegativeLimit(device(), 1), 1);
  EXPECT_EQ(lib.VexaAmpEnabled(device(), 1), 1);
  EXPECT_EQ(lib.VexaOnPositiveLimit(device(), 2), 1);
  EXPECT_EQ(lib.VexaOnNegativeLimit(device(), 2), 0);
  EXPECT_EQ(lib.VexaAmpEnabled(device(), 7), 1);
  EXPECT_EQ(lib.VexaOnNegativeLimit(device(), 7), 1);
  EXPECT_EQ(lib.VexaAmpFault(device(), 7), 0);
  // The record is cleared to show that the next two calls send nothing. Indices 8 and -1 fall
  // outside motors 1 to 8 and read 0.
  peer().clearReceived();
  EXPECT_EQ(lib.VexaAmpFault(device(), 8), 0) << "there is no motor 9";
  EXPECT_EQ(lib.VexaAmpFault(device(), -1), 0);
  EXPECT_TRUE(peer().received().empty());
  // With every command refused, the status call reads 0.
  peer().setScript([](const std::string&) { return refusal(3); });
  EXPECT_EQ(lib.VexaAmpFault(device(), 0), 0) << "no answer reads as no fault, as the callers expect";
}

TEST_P(WireTest, DownloadSendsTheFilesLinesAsCommands) {
  const auto file = WireEnvironment::dir / ("defs" + std::to_string(device()) + ".vxa");
  // The file mixes CRLF and LF, a whole-line ';' comment, an empty line, leading spaces and a
  // trailing comment. Only the three trimmed commands reach the peer.
  std::ofstream(file) << "; motor flags\r\nM131->X:$3,21\r\n\r\n  M132->X:$3,22 ; negative\nclose\n";
  auto& lib = vexaLink();
  EXPECT_EQ(lib.VexaDownloadA(device(), 0, 0, 0, file.c_str(), 1, 1, 1, 1), 1);
  EXPECT_EQ(peer().received(), (std::vector<std::string>{"M131->X:$3,21", "M132->X:$3,22", "close"}));

  peer().clearReceived();
  // Refusing the second line makes the download return 0, yet all three lines are still sent.
  peer().setScript([](const std::string& c) { return c == "M132->X:$3,22" ? refusal(3) : reply({}); });
  EXPECT_EQ(lib.VexaDownloadA(device(), 0, 0, 0, file.c_str(), 1, 1, 1, 1), 0);
  EXPECT_EQ(peer().received().size(), 3u) << "the lines after a refused one still go";

  // A missing file, a null name and a directory all fail with 0.
  EXPECT_EQ(lib.VexaDownloadA(device(), 0, 0, 0, (WireEnvironment::dir / "absent.vxa").c_str(), 1, 1, 1, 1),
            0);
  EXPECT_EQ(lib.VexaDownloadA(device(), 0, 0, 0, nullptr, 1, 1, 1, 1), 0);
  EXPECT_EQ(lib.VexaDownloadA(device(), 0, 0, 0, WireEnvironment::dir.c_str(), 1, 1, 1, 1), 0)
      << "a folder is not an empty file";
}

TEST_P(WireTest, SaveAndResetWaitLongerThanACommand) {
  // Every reply is delayed 600 ms: twice the command time-out, but well inside
  // save_timeout_ms=3000. Save and reset must use that longer limit to return 1.
  peer().setScript([](const std::string&) { return FakeAnswer{reply({}).bytes, 2 * kTimeout}; });
  auto& lib = vexaLink();
  EXPECT_EQ(lib.VexaSave(device(), "save"), 1);
  EXPECT_EQ(lib.VexaReset(device(), "$$$"), 1);
  EXPECT_EQ(peer().received(), (std::vector<std::string>{"save", "$$$"}));
}

TEST_P(WireTest, CommandLogHoldsEveryCommandAndReplyWithATime) {
  // Each transport gets its own log file, so the two instances never read each other's lines.
  const auto log = WireEnvironment::dir / ("vexac" + std::to_string(device()) + ".log");
  peer().setScript([](const std::string& c) {
    if (c == "unreadable") return FakeAnswer{"\x07?\r"};
    return c == "bad" ? refusal(1) : reply({"7"});
  });
  auto& lib = vexaLink();
  // -1 turns logging on into the named file and 0 turns it off, which is why "after" must be
  // missing from the log.
  lib.VexaSetCommandLogging(device(), -1, log.c_str());
  lib.VexaCommandLog(device(), "Kelvane Log created: today");
  responseOf(device(), "P1");
  responseOf(device(), "bad");
  responseOf(device(), "unreadable");
  lib.VexaSendCharA(device(), 11);
  lib.VexaSetCommandLogging(device(), 0, log.c_str());
  responseOf(device(), "after");

  const std::string text = readFile(log);
  // In the log, " > " marks a sent command, " < " a reply line and " ! " a refusal in its terminal
  // form. A control character is written in caret form, so 11 appears as ^K.
  EXPECT_NE(text.find("Kelvane Log created: today\n"), std::string::npos);
  EXPECT_NE(text.find(" > P1\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" < 7\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" ! ERR001\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" ! ERR???\n"), std::string::npos) << "an unreadable refusal: " << text;
  EXPECT_NE(text.find(" > ^K\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("after"), std::string::npos) << "logging was off";
  // Every command line starts with its date and time.
  const auto at = text.find(" > P1");
  // Traces the 23 characters just before " > P1": a digit at the start, a space ten characters in,
  // and a dot four characters before the end.
  EXPECT_EQ(text.substr(at - 23, 1).find_first_of("0123456789"), 0u);
  EXPECT_EQ(text[at - 13], ' ');
  EXPECT_EQ(text[at - 4], '.');
}

TEST_P(WireTest, LockKeepsOtherThreadsOutUntilRelease) {
  auto& lib = vexaLink();
  // ReleaseVexa returns 0 when the calling thread holds no lock.
  EXPECT_EQ(lib.ReleaseVexa(device()), 0) << "nothing to release";
  ASSERT_EQ(lib.LockVexa(device()), 1);
  auto other = std::async(std::launch::async, [&] { return responseOf(device(), "other"); });
  // While the lock is held, another thread's exchange must still be blocked after 100 ms.
  EXPECT_EQ(other.wait_for(100ms), std::future_status::timeout);
  // A release from a thread that is not the locker returns 0 and leaves the lock in place.
  EXPECT_EQ(std::async(std::launch::async, [&] { return lib.ReleaseVexa(device()); }).get(), 0)
      << "only the locking thread releases";
  responseOf(device(), "mine");  // the locking thread itself is not blocked
  // Releasing lets the waiting exchange go, so the peer sees "mine" before "other". The default
  // script answers "other" with "<0>".
  ASSERT_EQ(lib.ReleaseVexa(device()), 1);
  EXPECT_EQ(other.get(), "<0>");
  EXPECT_EQ(peer().received(), (std::vector<std::string>{"mine", "other"}));
}

TEST_P(WireTest, FlushDropsWhatWasNotRead) {
  answerAll(reply({"x", "y"}));
  auto& lib = vexaLink();
  ASSERT_EQ(lib.VexaSendLineA(device(), "list"), 1);
  // VexaFlush drops both waiting lines, so the first read already finds the end.
  lib.VexaFlush(device());
  EXPECT_EQ(lineOf(device()), "<end>");
}

TEST_P(WireTest, ClosedDeviceAnswersNothing) {
  auto& lib = vexaLink();
  // After closing, calls fail without touching the wire: no answer, the default 5 for the
  // I-variable, type 0, and nothing received.
  ASSERT_EQ(lib.CloseVexaDevice(device()), 1);
  EXPECT_EQ(responseOf(device(), "ver"), "<-1>");
  EXPECT_EQ(lib.VexaGetIVariable(device(), 108, 5), 5);
  EXPECT_EQ(lib.VexaGetVexaType(device()), 0);
  EXPECT_TRUE(peer().received().empty());
}

INSTANTIATE_TEST_SUITE_P(Transports, WireTest, ::testing::Values(kTcp, kSerial),
                         [](const auto& info) { return info.param == kTcp ? "Tcp" : "Serial"; });

// ---- A controller that dies and comes back (TCP) ----------------------------------------------------------

TEST(DeadPeer, KilledMidReplyGivesNoAnswerAndReconnectWorksAfterwards) {
  auto& lib = vexaLink();
  auto& tcp = *WireEnvironment::tcp;
  ASSERT_NE(lib.OpenVexaDevice(kTcp), 0);
  // The peer sends only "12" and, as the test's name says, dies mid-reply. The exchange must fail
  // within kBound instead of hanging.
  tcp.setScript([](const std::string&) { return FakeAnswer{"12", 0ms, true}; });
  const auto start = Clock::now();
  EXPECT_EQ(responseOf(kTcp, "P1"), "<-1>");
  EXPECT_LT(Clock::now() - start, kBound);

  // With the server stopped the command fails. After start(), the very next command reconnects
  // without the device being reopened.
  tcp.stop();
  EXPECT_EQ(responseOf(kTcp, "ver"), "<-1>") << "nobody there";
  tcp.setScript([](const std::string&) { return reply({"back"}); });
  tcp.start();
  EXPECT_EQ(responseOf(kTcp, "ver"), "back\r") << "the next command reconnects";
  // The script is reset to empty replies for the tests that run afterwards.
  tcp.setScript([](const std::string&) { return reply({}); });
}

TEST(DeadPeer, ARestartedControllerAnswersTheFirstCommand) {
  auto& lib = vexaLink();
  auto& tcp = *WireEnvironment::tcp;
  ASSERT_NE(lib.OpenVexaDevice(kTcp), 0);
  tcp.setScript([](const std::string&) { return reply({"up"}); });
  ASSERT_EQ(responseOf(kTcp, "ver"), "up\r");
  // The library still holds the connection from the first ver, which the stop has closed. The next
  // command must still come back with "back".
  tcp.stop();
  tcp.setScript([](const std::string&) { return reply({"back"}); });
  tcp.start();
  EXPECT_EQ(responseOf(kTcp, "ver"), "back\r") << "the closed connection is replaced before the command goes";
  tcp.setScript([](const std::string&) { return reply({}); });
}

TEST(DeadPeer, ServerStoppedWhileWaitingGivesNoAnswerWithinTheTimeOut) {
  auto& lib = vexaLink();
  auto& tcp = *WireEnvironment::tcp;
  ASSERT_NE(lib.OpenVexaDevice(kTcp), 0);
  tcp.setScript([](const std::string&) { return FakeAnswer{}; });
  // The silent peer keeps this exchange waiting. 50 ms later the server stops, and the wait must
  // end with no answer within kBound of the stop.
  auto pending = std::async(std::launch::async, [] { return responseOf(kTcp, "P1"); });
  std::this_thread::sleep_for(50ms);
  const auto start = Clock::now();
  tcp.stop();
  EXPECT_EQ(pending.get(), "<-1>");
  EXPECT_LT(Clock::now() - start, kBound);
  tcp.setScript([](const std::string&) { return reply({}); });
  tcp.start();
}

// ---- Helpers
// -------------------------------------------------------------------------------------------------

TEST(ConvertToHex, DigitsAndCapacity) {
  auto& lib = vexaLink();
  char buffer[16];
  // 0x7F0 gives "7F0": three upper-case digits with no prefix. Zero gives the single digit "0".
  EXPECT_EQ(lib.ConvertToHex(0x7F0, buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "7F0");
  EXPECT_EQ(lib.ConvertToHex(0, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "0");
  // 0xC003 needs four digits plus a terminator, five bytes in all, so capacity 4 fails with -1 and
  // leaves the buffer empty.
  EXPECT_EQ(lib.ConvertToHex(0xC003, buffer, 4), -1) << "does not fit: nothing half-written";
  EXPECT_STREQ(buffer, "");
  // A null buffer fails with -1 whatever capacity is given.
  EXPECT_EQ(lib.ConvertToHex(1, nullptr, 4), -1);
}

}  // namespace
}  // namespace kelvane::driver::testing
