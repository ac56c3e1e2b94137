#pragma once
// The frame of the wizard's page area: title, counter, instruction, buttons, the panels shown and the timers
// running. The engine owns it; the window draws it after every change.

#include <set>
#include <string>

namespace kelvane::wizard {

// The page panels, by the control names the windows give them.
enum class Panel {
  MtrTypePanel,
  SSSerClk,
  SSPSystem,
  SSPDac,
  CapturePanel,
  SSPHoming,
  TestForFlag,
  EncoderPanel,
  AmpFaultPanel,
  ResolverPanel,
  DACChannelPanel,
  SixTestPanel,
  SSPDacPair,
  PhasingPanel,
  RotMtrCommPanel,
  SSPOLM,
  SSPCom,
  SSDac,
  LinMtrCommPanel,
  ApplyPhasePanel,
  SlipMagPanel,
  PosFBPanel,
  PTunePanel,
  Frame6
};

// The page timers: Timer1 flags (50 ms), Timer2 homing (50 ms), Timer3 (500 ms, idle), Timer4 commutation
// count (100 ms), TimerPosition motor position (100 ms).
enum class PageTimer { Timer1, Timer2, Timer3, Timer4, TimerPosition };

struct PageFrame {
  int page = 0;
  std::string title;      // TitleLabel
  std::string stepLabel;  // StepLabel
  bool stepLabelVisible = false;
  std::string instruction;  // InstructionLabel, CR line breaks
  int helpTopic = 0;
  std::set<Panel> panels;  // shown panels; all others hidden
  bool nextVisible = false, prevVisible = false, restartVisible = false, helpVisible = false;
  bool nextEnabled = false, prevEnabled = false, restartEnabled = false;
  bool systemPanelEnabled = false;  // SSPSystem
  bool comDDirEnabled = false;
  std::set<PageTimer> timers;  // running timers
  bool mainTabEnabled = true;
};

}  // namespace kelvane::wizard
