#pragma once
// Interactive tuning of an induction motor's magnetizing current Ix77 and slip gain Ix78: open-loop moves
// measured on the commutation encoder, their velocity plotted and the last one saved with its slip gain.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wizard/motor_setup_record.h"

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::wizard {

// What the tuning needs around it: the progress window, and the gathered-data upload and plot.
class InductionMoveHost {
 public:
  virtual ~InductionMoveHost() = default;
  // Task codes of the progress window.
  static constexpr int16_t kOpenLoopTask = 5;
  static constexpr int16_t kMagnetizingTask = 6;
  // Shows the progress window modally with the task code and caption; back when it has closed.
  virtual void showProgress(int16_t taskCode, const std::string& caption, int intervalMs) = 0;
  // Uploads the open-loop move (scales 1/3072, 1/3072, 1/256; step size = magnitude; one repetition) and
  // plots it as the slip gain test. The velocities as plotted [cts/ms], or std::nullopt when nothing was
  // gathered.
  virtual std::optional<std::vector<double>> uploadAndPlot(int magnitudePercent) = 0;
};

struct InductionMoveEntries {
  std::string magnitudePercent;  // MagnitudeText
  std::string timeMs;            // TimeText
  std::string slipGain;          // Sgtext (Ix78)
  std::string magnetizing;       // Magitext (Ix77)
};

// The velocity file: the slip gain, then the velocity of sample 1 and of every N/100-th sample after it.
std::vector<std::string> slipGainFileLines(const std::string& slipGain, const std::vector<double>& velocity);
// Writes the lines to path through a file beside it that then replaces it, so a reader never sees half a
// file and a failed write leaves the old one. False when it cannot be written.
bool writeFileAtomically(const std::string& path, const std::vector<std::string>& lines);

class InductionTuning {
 public:
  enum class Outcome { Refused, NoController, NoMotion, Plotted, NoData, NotFinished };

  // record: the motor's setup record (its channels are borrowed for the move). fileName: where the
  // velocity file is written ("SGfile6.txt" in the program's folder).
  InductionTuning(link::ControllerLink& link, int motor, MotorSetupRecord& record, InductionMoveHost& host,
                  std::string fileName);

  // The window opens: the fields' first values (magnitude and time keep the window's defaults).
  InductionMoveEntries open();
  // "Do Open Loop Move".
  Outcome doOpenLoopMove(const InductionMoveEntries& entries);
  // The window closes; a magnetizing current that no move has tried yet is pointed out.
  void close();
  // The kill buttons.
  void kill();
  bool moveTested() const { return m_moveTested; }

 private:
  std::optional<std::pair<int, int>> checkEntries(const InductionMoveEntries& entries);
  void measureOnCommutationEncoder(int16_t positionChannel, int16_t velocityChannel);

  link::ControllerLink& m_link;
  int m_motor;
  MotorSetupRecord& m_record;
  InductionMoveHost& m_host;
  std::string m_fileName;
  bool m_moveTested = false;
};

}  // namespace kelvane::wizard
