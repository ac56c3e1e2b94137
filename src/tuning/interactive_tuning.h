#pragma once
// The interactive position loop tuning window's core: the ten-gain grid, the step and parabolic test moves
// (single motor or gantry pair) with their checks, wait, upload and plot, and switching the gains between the
// auto-tuned set and the set from before auto-tuning.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "history/history_records.h"
#include "tuning/tuning_common.h"
#include "tuning/tuning_results.h"

namespace kelvane::commissioning {
class GatherReader;
class ResponseCalculations;
struct GatheredData;
}  // namespace kelvane::commissioning
namespace kelvane::history {
class HistoryStore;
}

namespace kelvane::tuning {

inline constexpr int kGridFields = 10;
// I-variable suffix of each grid field, in index order.
inline constexpr std::array<int, kGridFields> kGridSuffixes = {30, 31, 32, 33, 34, 35, 29, 69, 60, 68};
extern const std::array<const char*, kGridFields> kGridLabelTexts;  // after "I" + motor

// Why the text cannot go into grid field index of motor ("" when it can): no number, or outside the range
// (tuning/gain_ranges.h).
std::string gridEntryProblem(int index, int motor, const std::string& text);

enum class ParabolicPlot { Position = 0, Velocity = 1, Acceleration = 2 };

struct MoveFields {
  std::string size;  // [cts]
  std::string time;  // [ms]
  bool oneDirection = false;
};

class InteractiveTuning {
 public:
  InteractiveTuning(link::ControllerLink& link, commissioning::GatherReader& reader,
                    commissioning::GatheredData& data);

  std::string title() const;
  std::array<std::string, kGridFields> gridLabels() const;
  // Each time the window becomes active: the grid shows the controller's present gains.
  void activate();

  const std::array<std::string, kGridFields>& grid() const { return m_grid; }
  // A field's edit was committed (Enter or leaving the field): its I-variable is written once, with the whole
  // number the text holds. A text that is no number or lies outside the field's range sends nothing, says why
  // ("Bad Value") and the field goes back to the value it held; false then.
  bool commitGridField(int index, const std::string& text);

  MoveFields& step() { return m_step; }
  MoveFields& parabolic() { return m_parabolic; }
  bool& showControlEffort() { return m_showEffort; }
  ParabolicPlot& parabolicPlot() { return m_parabolicPlot; }
  bool& gantry() { return m_gantry; }
  std::string& gantryMotor() { return m_gantryMotor; }

  void doStep();
  void doParabolic();
  bool moving() const { return m_moving; }
  // Ends the wait of a running move (Ctrl+K, the CLI's Ctrl+C): the move ends as stopped, without statistics.
  void stop() { m_stopRequested = true; }

  // Every move that ran is kept in the session's history (the gains and filter in force, the outcome, the
  // statistics and the data); the statistics come from the driver's calculations as the plot's do.
  void setHistory(history::HistoryStore* store, commissioning::ResponseCalculations* calculations) {
    m_history = store;
    m_calculations = calculations;
  }
  // The last move was refused on what was asked (a field, or a step larger than Ix11 allows): nothing moved.
  bool entryRefused() const { return m_entryRefused; }
  // The sequence number of the last move kept (0: none).
  int64_t lastRun() const { return m_lastRun; }

  // Opened from the results window: the two implement buttons work and the exit button reads "&Go back...".
  void enableResultButtons(const GainColumn& recommended, const GainColumn& before);
  bool resultButtonsEnabled() const { return m_resultButtons; }
  // Opened after the results window was closed: the gains before the motor's first tuning in the session
  // (kept in the history) can still be implemented; the auto-tuned set is no longer offered.
  void enableOriginalGains(const GainColumn& before);
  bool originalButtonEnabled() const { return m_resultButtons || m_originalOnly; }
  void implementAutoTuneGains();
  void implementOriginalGains();
  const std::string& frameCaption() const { return m_frameCaption; }
  uint32_t gridColour() const { return m_gridColour; }
  const std::string& exitCaption() const { return m_exitCaption; }
  KillToggle& killToggle() { return m_kill; }
  void exit();

  // Shows the gathered response as a plot of the given kind.
  std::function<void(int32_t kind)> plot;

 private:
  struct Move;
  void runMove(const Move& move);
  bool checkFields(const Move& move);
  bool waitForMove(int timeMs, bool parabolic);
  bool uploadResponse(int32_t size);
  bool negligible(const Move& move, int32_t size);
  bool stepFitsFollowingErrorLimit(int motor, int32_t size);
  // Keeps the move in the history; gathered: m_data holds its record.
  void keepRun(const Move& move, int32_t size, history::MoveOutcome outcome, bool gathered);
  // Writes a whole set as the implement buttons do; with a history, kept there with its origin.
  void implementSet(const GainColumn& source, uint32_t colour, const char* caption, const char* origin);
  // The grid holds the set's gains (its whole-number fields).
  bool holdsSet(const GainColumn& set) const;
  // The motor's last gain set of the session's history was written by auto-tuning and the grid holds it.
  bool holdsLastAutoTunedSet(int motor) const;

  link::ControllerLink& m_link;
  commissioning::GatherReader& m_reader;
  commissioning::GatheredData& m_data;
  std::array<std::string, kGridFields> m_grid;
  MoveFields m_step{"1000", "500", false};
  MoveFields m_parabolic{"4000", "500", false};
  bool m_showEffort = false;
  ParabolicPlot m_parabolicPlot = ParabolicPlot::Position;
  bool m_gantry = false;
  std::string m_gantryMotor;
  bool m_moving = false;
  bool m_stopRequested = false;
  bool m_entryRefused = false;
  history::HistoryStore* m_history = nullptr;
  commissioning::ResponseCalculations* m_calculations = nullptr;
  int64_t m_lastRun = 0;
  bool m_resultButtons = false;
  bool m_originalOnly = false;
  GainColumn m_recommended;
  GainColumn m_before;
  std::string m_frameCaption;
  uint32_t m_gridColour = 0;
  std::string m_exitCaption;
  KillToggle m_kill;
};

}  // namespace kelvane::tuning
