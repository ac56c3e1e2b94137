#pragma once
// The live values beside the wizard's pages: flag inputs and amplifier state (pages 4 and 21), the raw
// commutation encoder count (page 5) and the motor position (page 14). Each page timer's tick reads the
// controller and updates the labels; a window's timers (or a test) call tick(). A tick that arrives while
// the previous one is still waiting for the controller is skipped, so ticks never queue up behind a slow
// link.

#include <array>
#include <string>

#include "link/controller_link.h"
#include "wizard/page_controls.h"

namespace kelvane::wizard {

class WizardEngine;

enum class LabelColour { None, Red, Green };
inline constexpr long kRedColour = 255;      // the colour values of the status labels ($0000FF)
inline constexpr long kGreenColour = 65280;  // ($00FF00)

struct StatusLabel {
  std::string text;
  LabelColour colour = LabelColour::None;
};

// The labels of the flag frame (TestForFlag) and the two count readouts.
struct StatusLabels {
  std::string lblIX25;
  StatusLabel PosLim, NegLim, HMFlag, AmpFltChk;
  std::string Label14;   // page 5: commutation encoder count [cts]
  std::string LabelPos;  // page 14: motor position [cts]
};

// Tick interval of each page timer [ms].
int timerIntervalMs(PageTimer timer);

// "###########0": the value rounded to a whole number, no grouping.
std::string wholeNumberText(double value);

// The terminal tab's position frame: positions or following errors of the eight motors.
struct PositionFrame {
  std::string caption = "Position";             // the frame
  std::string buttonCaption = "Show Foll Err";  // ShowFEButton
  bool showsPositions() const { return caption == "Position"; }
};
// ShowFEButton: switches between positions and following errors.
void toggleFollowingError(PositionFrame& frame);
// Reads the eight values the frame shows (motor 1 first) [cts], rounded; nothing is read in simulation mode.
std::array<long, 8> readPositionFrame(link::ControllerLink& link, const PositionFrame& frame);

// A home search of the motor has ended: its home-complete flag (Mx33 of the downloaded definitions) reads 1.
bool homeCompleted(link::ControllerLink& link, int motor);
// "  #" + motor + "Home Completed!", the homing page's status line once it has.
std::string homeCompletedText(int motor);

class StatusMonitor {
 public:
  StatusMonitor(link::ControllerLink& link, WizardEngine& engine);

  // One tick of a page timer. Returns true when a label may have changed.
  bool tick(PageTimer timer);

  const StatusLabels& labels() const { return m_labels; }
  StatusLabels& labels() { return m_labels; }
  // Ticks skipped because the previous one (or a page button's handling) was still running.
  int skippedTicks() const { return m_skipped; }

 private:
  void flagTick();
  void flagPageLabels(int motor);
  void homingPageLabels(int motor);
  void ampFaultLabel(int motor, int suffix);
  void commutationCountTick();
  void positionTick();
  double readNumber(const std::string& command);
  bool readFlag(int motor, int suffix);

  link::ControllerLink& m_link;
  WizardEngine& m_engine;
  StatusLabels m_labels;
  int m_lastFlagIndex = 0;  // LastFlagIndex: the flag channel entry seen at the previous flag tick
  bool m_ticking = false;
  int m_skipped = 0;
};

}  // namespace kelvane::wizard
