// The byte framing of a controller link and vexa-sim's command line.

#include <gtest/gtest.h>

#include "kelvane/sim/wire_session.h"
#include "options.h"

namespace kelvane::sim {
namespace {

// One wire case: name becomes the test's suffix, input is fed to a session byte by byte, and
// output is the exact byte string the host must receive.
struct Framing {
  const char* name;
  std::string input;
  std::string output;
};

class WireFraming : public ::testing::TestWithParam<Framing> {};

// Each case gets a fresh Controller, so no variable or open buffer carries over from another case.
TEST_P(WireFraming, AnswersEachLineWithRepliesThenAckOrError) {
  Controller controller;
  // The lambda holds the controller by reference; the controller is declared first, so it outlives
  // the session.
  WireSession session([&](std::string_view line) { return controller.execute(line); });
  // Byte by byte: a transport may deliver any split.
  for (const char c : GetParam().input) session.feed(std::string_view(&c, 1));
  // With no argument, takeOutput returns everything pending. For example, "P1=3\r\nP1\r\n" gives
  // ACK, then "3\r" and ACK: the LF after each CR adds no reply.
  EXPECT_EQ(session.takeOutput(), GetParam().output);
}

// The name lambda turns each Framing name into the test's name, so names must be unique
// identifiers. In "P1\x0b=4\r" the control character gets its own ACK and the rest of the line
// still runs as "P1=4". In the overlong case, 5000 characters give BEL ERR006, and the next line
// is answered normally.
INSTANTIATE_TEST_SUITE_P(
    Cases, WireFraming,
    ::testing::Values(Framing{"Query", "I130\r", "2000\r\x06"}, Framing{"Assignment", "P1=2\r", "\x06"},
                      Framing{"SeveralReplies", "P1=2 P1 P1\r", "2\r2\r\x06"},
                      Framing{"Error", "FOO\r",
                              "\x07"
                              "ERR003\r"},
                      Framing{"CrLfFromATerminal", "P1=3\r\nP1\r\n",
                              "\x06"
                              "3\r\x06"},
                      Framing{"EmptyLine", "\r", "\x06"},
                      Framing{"ControlCharacterAlone", "\x10", "0 0 0 0 0 0 0 0\r\x06"},
                      Framing{"KillAllInTheMiddleOfALine", "P1\x0b=4\r", "\x06\x06"},
                      Framing{"ClearOutputDropsWhatIsPending", "I130\r\x18P1\r", "0\r\x06"},
                      // A host can always get the controller back, whatever buffer is open.
                      Framing{"ResetWhileAPlcBufferIsOpen", "OPEN PLC 5 CLEAR\r$$$\rI130\r",
                              "\x06\x06"
                              "2000\r\x06"},
                      Framing{"ResetWhileAMotionBufferIsOpen", "OPEN PROG 1 CLEAR\r$$$***\rI130\r",
                              "\x06\x06"
                              "2000\r\x06"},
                      Framing{"ControlCharactersWhileABufferIsOpen",
                              "OPEN PLC 5\r\x10\x04\x0b\x01"
                              "CLOSE\r",
                              "\x06"
                              "0 0 0 0 0 0 0 0\r\x06\x06\x06\x06\x06"},
                      Framing{"OverlongLine", std::string(5000, 'P') + "\rP1\r",
                              "\x07"
                              "ERR006\r0\r\x06"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WireFraming, OutputCanBeTakenInPieces) {
  Controller controller;
  WireSession session([&](std::string_view line) { return controller.execute(line); });
  session.feed("I10\r");
  // The reply "3707\r" plus ACK stays pending after the first 3 bytes are taken.
  EXPECT_EQ(session.takeOutput(3), "371");
  EXPECT_TRUE(session.hasOutput());
  EXPECT_EQ(session.takeOutput(100), "3707\r\x06");
  EXPECT_FALSE(session.hasOutput());
}

TEST(VexaSimOptions, ParsesTheCommandLine) {
  std::string message;
  // parseOptions returns a value that tests false on refusal and then fills message.
  const auto o =
      tool::parseOptions({"--tcp", "127.0.0.1:7531", "--pty", "--baud", "9600", "--plant", "p.json", "--save",
                          "s.txt", "--speed", "0", "--channels", "4", "--expansion", "0"},
                         message);
  ASSERT_TRUE(o) << message;
  EXPECT_EQ(o->port, 7531);
  EXPECT_TRUE(o->pty);
  EXPECT_EQ(o->baud, 9600);
  EXPECT_EQ(o->controller.plantFile, "p.json");
  EXPECT_EQ(o->controller.saveFile, "s.txt");
  EXPECT_EQ(o->speed, 0.0);
  EXPECT_EQ(o->controller.channels, 4);
}

TEST(VexaSimOptions, RefusesBadCommandLines) {
  const std::vector<std::vector<std::string>> cases = {
      {"--tcp", "0.0.0.0:7531"},  // never a non-loopback address
      {"--tcp", "192.168.1.5:7531"},
      {"--tcp", "127.0.0.1"},
      {"--tcp", "127.0.0.1:70000"},
      {"--baud", "fast", "--pty"},
      {"--channels", "3", "--pty"},
      {"--speed", "-1", "--pty"},
      {"--bogus"},
      {},  // nothing to serve
      {"--plant"},
  };
  for (const auto& args : cases) {
    std::string message;
    // The refusal must come with a non-empty message, and the case's first argument names it on
    // failure.
    EXPECT_FALSE(tool::parseOptions(args, message)) << (args.empty() ? "(none)" : args[0]);
    EXPECT_FALSE(message.empty());
  }
  // Loopback given as a bracketed IPv6 address or as a host name is accepted, with port 0.
  std::string message;
  EXPECT_TRUE(tool::parseOptions({"--tcp", "[::1]:0"}, message)) << message;
  EXPECT_TRUE(tool::parseOptions({"--tcp", "localhost:0"}, message)) << message;
}

}  // namespace
}  // namespace kelvane::sim
