#pragma once
// The session's history of every motor (1 to 8): one store per session, shared by the windows and the
// command line, which only add records and read them. Records are stamped with the store's clock and a
// sequence number as they come in. One thread uses it (the program's user-interface thread or the CLI).

#include <functional>
#include <vector>

#include "history/history_records.h"

namespace kelvane::history {

inline constexpr int kMotors = 8;

class HistoryStore {
 public:
  using Clock = std::function<TimePoint()>;
  explicit HistoryStore(Clock clock = {});

  // Motor 1 to 8; any other number throws std::out_of_range.
  const MotorHistory& motor(int motor) const;

  // Each returns the record's sequence number.
  int64_t addTest(int motor, TestRecord record);
  // The set's "before" becomes the motor's original gains when none are kept yet.
  int64_t addGainSet(int motor, GainSetRecord record);
  int64_t addMove(int motor, MoveRecord record);
  // The gains before the motor's first tuning; later calls keep the first.
  void noteOriginalGains(int motor, const GainSet& gains);
  // A verification move's figures, added to an implemented set afterwards. False for an unknown sequence.
  bool setAchieved(int motor, int64_t gainSetSequence, std::vector<Figure> achieved);

  const GainSetRecord* lastGainSet(int motor) const;
  const MoveRecord* findMove(int motor, int64_t sequence) const;
  // Completed moves of one kind, oldest first.
  std::vector<const MoveRecord*> completedMoves(int motor, MoveKind kind) const;
  // "Compare with before tuning": the last completed move of the kind made before the latest implemented
  // gain set; null when there is no set or no such move.
  const MoveRecord* lastMoveBeforeLatestGainSet(int motor, MoveKind kind) const;

  // Called after every change with the motor it touched (the windows refresh their lists).
  std::function<void(int motor)> changed;

  // For loading a saved history: the records keep their stamps; later ones are numbered after them.
  void restore(int motor, MotorHistory history);
  void clear();

 private:
  MotorHistory& mutableMotor(int motor);
  void stamp(Stamp& record);
  void notify(int motor);

  Clock m_clock;
  std::vector<MotorHistory> m_motors;
  int64_t m_sequence = 0;
};

}  // namespace kelvane::history
