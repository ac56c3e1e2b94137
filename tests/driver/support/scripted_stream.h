#pragma once
// A byte stream played from a script on a clock of its own: what the controller sends, and when, in answer to
// each command written. Reads move the clock forward to the next bytes (or by the whole wait when none come),
// so late, trickling, stalled and endless replies run at once and always the same way.

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "byte_stream.h"
#include "clock.h"

namespace kelvane::driver::testing {

class ManualClock : public Clock {
 public:
  TimePoint now() const override { return m_now; }
  void advance(std::chrono::milliseconds by) { m_now += by; }
  void advanceTo(TimePoint to) {
    if (to > m_now) m_now = to;
  }

 private:
  TimePoint m_now{std::chrono::hours{1}};
};

// Bytes the controller sends some time after the previous chunk (the first: after the command was written).
struct Chunk {
  std::chrono::milliseconds after{0};
  std::string bytes;
  bool hangUp = false;   // the controller closes the connection instead of sending
  bool forever = false;  // the bytes come again and again, `after` apart, and never stop
};

class ScriptedStream : public ByteStream {
 public:
  using Peer = std::function<std::vector<Chunk>(const std::string& command)>;

  explicit ScriptedStream(ManualClock& clock) : m_clock(clock) {}

  // --- the script
  // ----------------------------------------------------------------------------------------------
  Peer peer = [](const std::string&) { return std::vector<Chunk>{{std::chrono::milliseconds{0}, "\x06"}}; };
  bool refuseOpen = false;
  // The controller restarts: the open connection reads as closed; a new one works.
  void restartPeer();

  // --- what happened
  // -------------------------------------------------------------------------------------------
  std::vector<std::string> written;  // each write, as it stands
  int opens = 0;

  bool open() override;
  void close() override;
  bool isOpen() const override { return m_open; }
  bool write(std::string_view bytes, std::chrono::milliseconds timeout) override;
  long read(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) override;
  std::string error() const override { return m_error; }

 private:
  struct Scheduled {
    Clock::TimePoint at;
    Chunk chunk;
  };
  ManualClock& m_clock;
  bool m_open = false;
  bool m_closedByPeer = false;
  std::deque<Scheduled> m_pending;
  std::string m_error;
};

}  // namespace kelvane::driver::testing
