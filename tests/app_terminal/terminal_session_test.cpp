// The Terminal tab's core on the fake driver: what each typed line and key sends, and what the box shows.
#include "app/terminal/terminal_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_driver.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"

namespace kelvane::app {
namespace {

class TerminalSessionTest : public ::testing::Test {
 protected:
  TerminalSessionTest() {
    link.SetDeviceNumber(0);
    driver.replies["I130"] = "2000\r";
    driver.replies["#1p"] = "1024\r";
    driver.replies["list plc 3"] = "OPEN PLC 3\rP1=1\rCLOSE\r";
  }
  void type(const std::string& keys) {
    for (const char c : keys) terminal.key(c);
  }
  // The driver calls of the terminal, without the reply-line reads.
  std::vector<std::string> sent() const {
    std::vector<std::string> calls;
    for (const std::string& call : driver.calls)
      if (call.rfind("VexaGetLineA", 0) != 0) calls.push_back(call);
    return calls;
  }

  testing::FakeDriver driver;
  testing::ScriptedDialogs dialogs;
  testing::ManualWaiter waiter;
  link::ControllerLink link{driver, dialogs, waiter};
  TerminalSession terminal{link};
};

struct LineCase {
  const char* name;
  const char* line;
  std::vector<std::string> calls;
  const char* shown;  // what the box shows after the typed line
  bool busy;          // the hourglass while the library works
};

class TerminalLines : public TerminalSessionTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(TerminalLines, EnterTakesThePathOfItsLine) {
  const LineCase& c = GetParam();
  type(std::string(c.line) + "\r");
  EXPECT_EQ(sent(), c.calls);
  EXPECT_EQ(terminal.text(), std::string(c.line) + c.shown);
  EXPECT_EQ(terminal.line(), "");
  EXPECT_EQ(terminal.position(), 1);
  const std::vector<std::string> cursor = {"cursor Busy", "cursor Default"};
  EXPECT_EQ(dialogs.events(), c.busy ? cursor : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TerminalLines,
    ::testing::Values(
        LineCase{"PlainReply",
                 "I130",
                 {"LockVexa 0", "VexaSendLineA 0 I130", "ReleaseVexa 0"},
                 "\r\n\r\n2000",
                 false},
        LineCase{"SeveralReplyLines",
                 "list plc 3",
                 {"LockVexa 0", "VexaSendLineA 0 list plc 3", "ReleaseVexa 0"},
                 "\r\n\r\nOPEN PLC 3\r\nP1=1\r\nCLOSE",
                 false},
        LineCase{"NoReply", "#1j/", {"LockVexa 0", "VexaSendLineA 0 #1j/", "ReleaseVexa 0"}, "\r\n", false},
        LineCase{"Save",
                 "SAVE",
                 {"VexaSave 0 SAVE"},
                 "\r\n\r\nPlease wait while VEXA saves your information.\r\nSave Completed",
                 true},
        LineCase{"SaveInAnyCase",
                 "i130=5 sav",
                 {"VexaSave 0 i130=5 sav"},
                 "\r\n\r\nPlease wait while VEXA saves your information.\r\nSave Completed",
                 true},
        LineCase{"Reset",
                 "$$$",
                 {"VexaReset 0 $$$"},
                 "\r\n\r\nPlease wait while VEXA reset.\r\nReset Completed",
                 true},
        LineCase{"SaveWinsOverReset",
                 "save $$$",
                 {"VexaSave 0 save $$$"},
                 "\r\n\r\nPlease wait while VEXA saves your information.\r\nSave Completed",
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalSessionTest, AFailedSaveOrResetSaysNoCompletion) {
  driver.dead = true;
  type("SAVE\r$$$\r");
  EXPECT_EQ(terminal.text(),
            "SAVE\r\n\r\nPlease wait while VEXA saves your information.\r\n$$$\r\n\r\nPlease wait while VEXA "
            "reset.");
}

// What is typed after a reply or a notice starts a line of its own; Backspace takes only typed characters.
TEST_F(TerminalSessionTest, ACommandTypedAfterAReplyStartsOnANewLine) {
  type("I130\r#1p\r");
  EXPECT_EQ(terminal.text(), "I130\r\n\r\n2000\r\n#1p\r\n\r\n1024");
  type("x\b\b");
  EXPECT_EQ(terminal.text(), "I130\r\n\r\n2000\r\n#1p\r\n\r\n1024\r\n");
  terminal.clear();
  type("I1");
  EXPECT_EQ(terminal.text(), "\r\nTerminal window cleared...\r\nI1");
  EXPECT_EQ(terminal.line(), "I1");
}

struct ControlCase {
  char code;
  const char* echo;
};

class TerminalControlKeys : public TerminalSessionTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(TerminalControlKeys, AreSentAloneAndEchoed) {
  type("#1");
  terminal.key(GetParam().code);
  EXPECT_EQ(driver.commands, (std::vector<std::string>{std::string(1, GetParam().code)}));
  EXPECT_EQ(terminal.text(), std::string("#1\r\n\r\n") + GetParam().echo + "\r\n");
  // The line typed so far stays: the control key is no part of it.
  EXPECT_EQ(terminal.line(), "#1");
}

INSTANTIATE_TEST_SUITE_P(Keys, TerminalControlKeys,
                         ::testing::Values(ControlCase{1, "^A"}, ControlCase{4, "^D"}, ControlCase{6, "^F"},
                                           ControlCase{11, "^K"}, ControlCase{16, "^P"}));

TEST_F(TerminalSessionTest, OtherControlCharactersAreIgnored) {
  terminal.key(2);
  terminal.key(24);
  EXPECT_TRUE(driver.commands.empty());
  EXPECT_EQ(terminal.text(), "");
}

TEST_F(TerminalSessionTest, BackspaceShortensTheLineAndStopsAtItsStart) {
  type("I13x");
  terminal.key(kBackspace);
  EXPECT_EQ(terminal.line(), "I13");
  EXPECT_EQ(terminal.position(), 4);
  EXPECT_EQ(terminal.text(), "I13");
  type("\b\b\b\b\b");
  EXPECT_EQ(terminal.line(), "");
  EXPECT_EQ(terminal.position(), 1);
  EXPECT_EQ(terminal.text(), "");
  type("I130\r");
  EXPECT_EQ(driver.commands, (std::vector<std::string>{"I130"}));
}

TEST_F(TerminalSessionTest, WithoutAControllerTypingOnlyFillsTheBox) {
  link.SetDeviceNumber(link::kNoDevice);
  terminal.showNotConnected();
  type("ver\r\x0b");
  EXPECT_TRUE(driver.calls.empty());
  EXPECT_EQ(terminal.text(), "\r\nSelect 'Communications' to talk to VEXA...ver\r\n");
}

TEST_F(TerminalSessionTest, ClearLeavesTheNotice) {
  type("I130\r");
  terminal.clear();
  EXPECT_EQ(terminal.text(), "\r\nTerminal window cleared...");
}

// The box keeps the newest text: a text at the cap loses its oldest 4096 characters before the next append,
// and the line being appended is always whole.
TEST_F(TerminalSessionTest, TwentyThousandCharactersOfRepliesKeepTheNewest) {
  std::string all;
  for (int n = 0; n < 2300; ++n) {
    const std::string reply = "R" + std::to_string(100000 + n);  // 7 characters, 9 with the line end
    terminal.AppendTerminalText(reply);
    all += "\r\n" + reply;
    ASSERT_LT(terminal.text().size(), kTerminalCap + 9) << n;
  }
  ASSERT_GE(all.size(), 20000U);
  EXPECT_EQ(all.substr(all.size() - terminal.text().size()), terminal.text());
  EXPECT_TRUE(terminal.text().ends_with("\r\nR102299"));
  // One reply longer than the cap still leaves a box under it once the next line comes.
  terminal.AppendTerminalText(std::string(40000, 'x'));
  terminal.AppendTerminalText("last");
  EXPECT_LT(terminal.text().size(), kTerminalCap + 6);
  EXPECT_TRUE(terminal.text().ends_with("\r\nlast"));
}

}  // namespace
}  // namespace kelvane::app
