#pragma once
// The auto-tuning results window's core: the gains before auto-tuning, the recommended gains and the gains
// in the controller now, row by row, and the commands that implement or restore a set.

#include <array>
#include <string>

#include "tuning/tuning_common.h"

namespace kelvane::tuning {

inline constexpr int kResultRows = 10;
// I-variable suffix of each row: Ix30, Ix31, Ix32, Ix33, Ix35, Ix60, then the filter Ix36..Ix39.
inline constexpr std::array<int, kResultRows> kResultSuffixes = {30, 31, 32, 33, 35, 60, 36, 37, 38, 39};
extern const std::array<const char*, kResultRows> kResultRowLabels;

using GainColumn = std::array<std::string, kResultRows>;

class TuningResults {
 public:
  TuningResults(link::ControllerLink& link, const GainColumn& recommended);

  // Once per window: the gains as they are before any recommended set is written.
  void load();
  // Each time the window becomes active: the gains in the controller now.
  void refreshPresent();
  void implementRecommended();
  void restoreBefore();

  const GainColumn& before() const { return m_before; }
  const GainColumn& recommended() const { return m_recommended; }
  const GainColumn& present() const { return m_present; }
  KillToggle& killToggle() { return m_kill; }
  // Leaving the window: the kill button shows "Kill Motor #m" again.
  void goBack();

 private:
  GainColumn readColumn();
  void writeColumn(const GainColumn& values);

  link::ControllerLink& m_link;
  GainColumn m_before;
  GainColumn m_recommended;
  GainColumn m_present;
  KillToggle m_kill;
};

}  // namespace kelvane::tuning
