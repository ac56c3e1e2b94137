#pragma once
// The auto-tuning results window's core: the gains before auto-tuning, the recommended gains and the gains
// in the controller now, row by row, and the commands that implement or restore a set.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "history/history_records.h"
#include "tuning/tuning_common.h"

namespace kelvane::history {
class HistoryStore;
}

namespace kelvane::tuning {

struct VerificationRequest;
struct VerificationResult;

// What wrote a gain set kept in the session's history.
namespace gain_origin {
inline constexpr const char* kAutoTuning = "auto-tuning";
inline constexpr const char* kApplyGains = "apply-gains";
inline constexpr const char* kFilter = "filter";    // a low-pass or notch filter written or removed
inline constexpr const char* kRestore = "restore";  // the gains from before, put back
inline constexpr const char* kOriginalGains = "original gains";  // the gains before the first tuning
inline constexpr const char* kRollback = "rollback";             // written back by a failed verification
}  // namespace gain_origin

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
  // The session's history: the before column is kept as the motor's gains before its first tuning, and
  // every set written here is recorded (origin "auto-tuning" or "restore").
  void setHistory(history::HistoryStore* store) { m_history = store; }
  // What the recommended set is designed for (bandwidth, damping and the step it places), recorded with it.
  void setDesign(const VerificationRequest& request);
  // The verification step's figures, kept with the set last implemented here; a loop found unstable also
  // records the gains written back (origin "rollback").
  void recordVerification(const VerificationResult& result);

  const GainColumn& before() const { return m_before; }
  const GainColumn& recommended() const { return m_recommended; }
  const GainColumn& present() const { return m_present; }
  KillToggle& killToggle() { return m_kill; }
  // Leaving the window: the kill button shows "Kill Motor #m" again.
  void goBack();

 private:
  GainColumn readColumn();
  void writeColumn(const GainColumn& values);
  void record(const char* origin, const GainColumn& before, std::vector<history::Figure> design = {});

  link::ControllerLink& m_link;
  GainColumn m_before;
  GainColumn m_recommended;
  GainColumn m_present;
  KillToggle m_kill;
  history::HistoryStore* m_history = nullptr;
  std::vector<history::Figure> m_design;
  int64_t m_lastSet = 0;  // the sequence of the set last recorded here
};

// A column as a gain set by I-variable suffix, and back (rows the set does not hold stay empty).
history::GainSet gainSetOf(const GainColumn& column);
GainColumn columnOf(const history::GainSet& gains);

}  // namespace kelvane::tuning
