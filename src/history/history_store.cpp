/*
 * Keeps the histories of eight motors in a vector indexed by motor number minus one. Each added
 * record is stamped with the clock's time and the next value of one sequence counter, which all
 * motors and record kinds share. The changed callback runs after each change. restore raises the
 * counter to the highest restored sequence, so records added later number after the restored ones.
 */
#include "history/history_store.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kelvane::history {

HistoryStore::HistoryStore(Clock clock) : m_clock(std::move(clock)), m_motors(kMotors) {
  // An empty clock falls back to the system clock, so stamp can call m_clock without a check.
  if (!m_clock) m_clock = [] { return std::chrono::system_clock::now(); };
}

const MotorHistory& HistoryStore::motor(int motor) const {
  if (motor < 1 || motor > kMotors) throw std::out_of_range("no motor #" + std::to_string(motor));
  return m_motors[static_cast<size_t>(motor - 1)];
}

MotorHistory& HistoryStore::mutableMotor(int motor) {
  return const_cast<MotorHistory&>(static_cast<const HistoryStore&>(*this).motor(motor));
}

void HistoryStore::stamp(Stamp& record) {
  record.time = m_clock();
  // The counter is pre-incremented, so the first record of a session is numbered 1. The add
  // methods return m_sequence, which at that point is this record's number.
  record.sequence = ++m_sequence;
}

void HistoryStore::notify(int motor) {
  if (changed) changed(motor);
}

int64_t HistoryStore::addTest(int motor, TestRecord record) {
  auto& history = mutableMotor(motor);
  stamp(record);
  history.tests.push_back(std::move(record));
  notify(motor);
  return m_sequence;
}

int64_t HistoryStore::addGainSet(int motor, GainSetRecord record) {
  auto& history = mutableMotor(motor);
  stamp(record);
  // Only the first gain set whose before is non-empty fills originalGains. A set with an empty
  // before leaves the slot for a later set.
  if (!history.originalGains && !record.before.empty()) history.originalGains = record.before;
  history.gainSets.push_back(std::move(record));
  notify(motor);
  return m_sequence;
}

int64_t HistoryStore::addMove(int motor, MoveRecord record) {
  auto& history = mutableMotor(motor);
  stamp(record);
  history.moves.push_back(std::move(record));
  notify(motor);
  return m_sequence;
}

void HistoryStore::noteOriginalGains(int motor, const GainSet& gains) {
  auto& history = mutableMotor(motor);
  if (history.originalGains || gains.empty()) return;
  history.originalGains = gains;
  notify(motor);
}

bool HistoryStore::setAchieved(int motor, int64_t gainSetSequence, std::vector<Figure> achieved) {
  auto& sets = mutableMotor(motor).gainSets;
  const auto found = std::find_if(sets.begin(), sets.end(),
                                  [&](const GainSetRecord& set) { return set.sequence == gainSetSequence; });
  if (found == sets.end()) return false;
  found->achieved = std::move(achieved);
  notify(motor);
  return true;
}

const GainSetRecord* HistoryStore::lastGainSet(int motor) const {
  const auto& sets = this->motor(motor).gainSets;
  return sets.empty() ? nullptr : &sets.back();
}

const MoveRecord* HistoryStore::findMove(int motor, int64_t sequence) const {
  for (const auto& move : this->motor(motor).moves) {
    if (move.sequence == sequence) return &move;
  }
  return nullptr;
}

std::vector<const MoveRecord*> HistoryStore::completedMoves(int motor, MoveKind kind) const {
  std::vector<const MoveRecord*> moves;
  for (const auto& move : this->motor(motor).moves) {
    if (move.kind == kind && move.outcome == MoveOutcome::Completed) moves.push_back(&move);
  }
  return moves;
}

const MoveRecord* HistoryStore::lastMoveBeforeLatestGainSet(int motor, MoveKind kind) const {
  const auto* latest = lastGainSet(motor);
  if (latest == nullptr) return nullptr;
  const MoveRecord* found = nullptr;
  // completedMoves keeps stored order, so the last move that passes the test wins. For example,
  // moves 3, 7 and 12 with the latest set at 10 give move 7.
  for (const auto* move : completedMoves(motor, kind)) {
    if (move->sequence < latest->sequence) found = move;
  }
  return found;
}

void HistoryStore::restore(int motor, MotorHistory history) {
  auto& target = mutableMotor(motor);
  target = std::move(history);
  auto highest = [&](const auto& records) {
    // Restored stamps are kept and the counter only ever rises. Restoring a motor whose numbers
    // are all below the counter leaves it unchanged.
    for (const auto& record : records) m_sequence = std::max(m_sequence, record.sequence);
  };
  highest(target.tests);
  highest(target.gainSets);
  highest(target.moves);
  notify(motor);
}

void HistoryStore::clear() {
  m_motors.assign(kMotors, MotorHistory{});
  m_sequence = 0;
  for (int motor = 1; motor <= kMotors; ++motor) notify(motor);
}

}  // namespace kelvane::history
