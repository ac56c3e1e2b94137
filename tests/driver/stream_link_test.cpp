// The stream link against a scripted controller on a clock of its own: one deadline for the whole reply
// however its bytes arrive, a link still usable after any failure, no stale reply taken for a new one, and a
// restarted controller reached on the first command.

#include "stream_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/scripted_stream.h"

namespace kelvane::driver::testing {
namespace {

using namespace std::chrono_literals;
using Status = LinkReply::Status;
using Lines = std::vector<std::string>;

constexpr auto kTimeout = 1000ms;

std::vector<Chunk> answer(const std::string& text) {
  return {{0ms, text}};
}

class StreamLinkTest : public ::testing::Test {
 protected:
  StreamLinkTest() {
    auto owned = std::make_unique<ScriptedStream>(clock);
    stream = owned.get();
    link = std::make_unique<StreamLink>(std::move(owned), clock);
    stream->peer = [this](const std::string& command) {
      if (const auto found = script.find(command); found != script.end()) return found->second;
      return answer(command + "!\r\x06");
    };
  }

  LinkReply exchange(const std::string& command) { return link->exchange(command, kTimeout); }
  std::chrono::milliseconds since(Clock::TimePoint start) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start);
  }
  // The link answers the next command with that command's own reply.
  void expectUsable() {
    const LinkReply next = exchange("next");
    EXPECT_EQ(next.status, Status::Accepted) << link->error();
    EXPECT_EQ(next.lines, Lines{"next!"});
  }

  ManualClock clock;
  ScriptedStream* stream = nullptr;
  std::unique_ptr<StreamLink> link;
  std::map<std::string, std::vector<Chunk>> script;  // a command's answer; any other gets "<command>!"
};

// ---- one deadline for the whole reply ---------------------------------------------------------------------

struct DeadlineCase {
  const char* name;
  std::vector<Chunk> answer;  // what the controller sends for "first"
  Status status;
  Lines lines;
  std::chrono::milliseconds took;  // on the link's clock
};

class Deadline : public StreamLinkTest, public ::testing::WithParamInterface<DeadlineCase> {};

TEST_P(Deadline, BoundsTheWholeReplyAndTheLinkStaysUsable) {
  const DeadlineCase& c = GetParam();
  script["first"] = c.answer;
  const auto start = clock.now();
  const LinkReply reply = exchange("first");
  EXPECT_EQ(reply.status, c.status) << link->error();
  EXPECT_EQ(reply.lines, c.lines);
  EXPECT_EQ(since(start), c.took);
  expectUsable();
}

std::vector<Chunk> every(std::chrono::milliseconds gap, const std::vector<std::string>& pieces) {
  std::vector<Chunk> chunks;
  for (const auto& piece : pieces) chunks.push_back({gap, piece});
  return chunks;
}

const DeadlineCase kDeadlineCases[] = {
    {"AtOnce", answer("96\r\x06"), Status::Accepted, {"96"}, 0ms},
    {"TricklingWithinTheTimeOut", every(200ms, {"9", "6", "\r", "\x06"}), Status::Accepted, {"96"}, 800ms},
    // Every gap is well inside the time-out, the whole reply is not.
    {"TricklingPastTheTimeOut",
     every(300ms, {"1\r", "2\r", "3\r", "4\r", "\x06"}),
     Status::NoAnswer,
     {},
     kTimeout},
    {"StalledMidReply", answer("12\r"), Status::NoAnswer, {}, kTimeout},
    {"Silent", {}, Status::NoAnswer, {}, kTimeout},
    {"EndlessReply", {{10ms, "1\r", false, true}}, Status::NoAnswer, {}, kTimeout},
    {"EndlessWithoutLineEnds", {{1ms, "xxxxxxxx", false, true}}, Status::NoAnswer, {}, kTimeout},
    {"HangsUpMidReply", {{0ms, "12\r"}, {50ms, "", true}}, Status::NoAnswer, {}, 50ms},
    {"RefusedInTime", every(100ms, {"\x07", "ERR003\r"}), Status::Refused, {}, 200ms},
};

INSTANTIATE_TEST_SUITE_P(Replies, Deadline, ::testing::ValuesIn(kDeadlineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what arrives out of turn
// -------------------------------------------------------------------------------

TEST_F(StreamLinkTest, AReplyTooLateForItsCommandIsNotTakenForTheNextOne) {
  script["slow"] = {{kTimeout + 500ms, "late\r\x06"}};
  EXPECT_EQ(exchange("slow").status, Status::NoAnswer);
  clock.advance(600ms);  // the late reply would now be waiting
  expectUsable();
}

TEST_F(StreamLinkTest, AnExtraReplyAfterAnAnswerIsNotTakenForTheNextOne) {
  script["twice"] = {{0ms, "a\r\x06"}, {300ms, "stray\r\x06"}};
  EXPECT_EQ(exchange("twice").lines, Lines{"a"});
  clock.advance(500ms);
  expectUsable();
}

TEST_F(StreamLinkTest, AControllerTalkingOnAfterItsReplyGetsNoAnswerThenTheLinkRecovers) {
  script["chatty"] = {{0ms, "a\r\x06"}, {1ms, "noise\r", false, true}};
  EXPECT_EQ(exchange("chatty").lines, Lines{"a"});
  clock.advance(5ms);
  const auto start = clock.now();
  EXPECT_EQ(exchange("ver").status, Status::NoAnswer) << "its reply could not be told from the noise";
  EXPECT_LE(since(start), kTimeout);
  expectUsable();
}

// ---- a controller that went away
// ---------------------------------------------------------------------------

TEST_F(StreamLinkTest, ARestartedControllerAnswersTheFirstCommand) {
  expectUsable();
  stream->restartPeer();
  expectUsable();
  EXPECT_EQ(stream->opens, 2);
  EXPECT_EQ(stream->written.back(), "next\r");
}

TEST_F(StreamLinkTest, AControllerThatCannotBeReachedIsNoAnswerUntilItIsBack) {
  expectUsable();
  stream->restartPeer();
  stream->refuseOpen = true;
  EXPECT_EQ(exchange("ver").status, Status::NoAnswer);
  EXPECT_EQ(link->error(), "connection refused");
  stream->refuseOpen = false;
  expectUsable();
}

TEST_F(StreamLinkTest, ACommandIsNeverSentTwice) {
  // The connection breaks after the command went out: whether the controller acted on it cannot be known.
  expectUsable();
  script["once"] = {{0ms, "", true}};
  EXPECT_EQ(exchange("once").status, Status::NoAnswer);
  EXPECT_EQ(std::count(stream->written.begin(), stream->written.end(), "once\r"), 1);
  expectUsable();
}

}  // namespace
}  // namespace kelvane::driver::testing
