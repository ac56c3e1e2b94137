/*
 * Converts move kinds and outcomes to and from their text names through two name tables, finds a
 * figure by name, and formats a time point in local time. Both directions take an enum's
 * underlying value as its index in the table, so each table must list its names in the enum's
 * declaration order.
 */
#include "history/history_records.h"

#include <ctime>

namespace kelvane::history {

namespace {

constexpr const char* kMoveKinds[] = {"step", "parabolic"};
constexpr const char* kOutcomes[] = {"completed", "killed", "timed out", "stopped"};

// The search is linear, exact and case-sensitive. The index of the first match becomes the enum
// value, so "timed out" gives index 2, MoveOutcome::TimedOut. An unknown name gives nullopt.
template <typename Enum, size_t N>
std::optional<Enum> fromName(const char* const (&names)[N], const std::string& name) {
  for (size_t i = 0; i < N; ++i) {
    if (name == names[i]) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

}  // namespace

const char* moveKindName(MoveKind kind) {
  return kMoveKinds[static_cast<int>(kind)];
}

std::optional<MoveKind> moveKindFromName(const std::string& name) {
  return fromName<MoveKind>(kMoveKinds, name);
}

const char* moveOutcomeName(MoveOutcome outcome) {
  return kOutcomes[static_cast<int>(outcome)];
}

std::optional<MoveOutcome> moveOutcomeFromName(const std::string& name) {
  return fromName<MoveOutcome>(kOutcomes, name);
}

std::optional<double> figureValue(const std::vector<Figure>& figures, const std::string& name) {
  for (const auto& figure : figures) {
    if (figure.name == name) return figure.value;
  }
  return std::nullopt;
}

std::string localTimeText(TimePoint time, const char* format) {
  const std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

std::string clockText(TimePoint time) {
  return localTimeText(time, "%H:%M:%S");
}

}  // namespace kelvane::history
