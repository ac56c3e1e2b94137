#pragma once
// The interactive position loop tuning window's core: the ten-gain grid, the step and parabolic test moves
// (single motor or gantry pair) with their checks, wait, upload and plot, and switching the gains between the
// auto-tuned set and the set from before auto-tuning.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tuning/tuning_common.h"
#include "tuning/tuning_results.h"

namespace kelvane::commissioning {
class GatherReader;
struct GatheredData;
}  // namespace kelvane::commissioning

namespace kelvane::tuning {

inline constexpr int kGridFields = 10;
// I-variable suffix of each grid field, in index order.
inline constexpr std::array<int, kGridFields> kGridSuffixes = {30, 31, 32, 33, 34, 35, 29, 69, 60, 68};
extern const std::array<const char*, kGridFields> kGridLabelTexts;  // after "I" + motor

// What the controller accepts in each grid field, in index order. A field whose lowest value is below zero
// takes a sign.
struct GridRange {
  long lowest;
  long highest;
  bool signedValue() const { return lowest < 0; }
};
extern const std::array<GridRange, kGridFields> kGridRanges;
// Why the text cannot go into grid field index of motor ("" when it can): no number, or outside the range.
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

  // Opened from the results window: the two implement buttons work and the exit button reads "&Go back...".
  void enableResultButtons(const GainColumn& recommended, const GainColumn& before);
  bool resultButtonsEnabled() const { return m_resultButtons; }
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
  // Until the move reports its end, its time runs out or a kill goes out (the kill count moves).
  bool waitForMove(int timeMs, bool parabolic, uint64_t killsBefore);
  bool uploadResponse(int32_t size);
  bool negligible(const Move& move, int32_t size);
  void implementSet(const GainColumn& source, uint32_t colour, const char* caption);
  // The grid holds the set's gains (its whole-number fields).
  bool holdsSet(const GainColumn& set) const;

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
  bool m_resultButtons = false;
  GainColumn m_recommended;
  GainColumn m_before;
  std::string m_frameCaption;
  uint32_t m_gridColour = 0;
  std::string m_exitCaption;
  KillToggle m_kill;
};

}  // namespace kelvane::tuning
