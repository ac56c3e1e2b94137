#pragma once
// What the wizard's page area shows: the page frame (title, counter, instruction, buttons, panels, timers)
// and the state of every page control. The engine owns it; the window draws it after every change and
// forwards the user's clicks back to the engine.

#include <array>
#include <set>
#include <string>
#include <vector>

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

// Selections and label texts of the page controls. -1 = no option selected.
struct PageControls {
  // Page 1: phase clock option and E-jumper boxes E3..E6 (factory: E5, E6 ticked).
  int phaseClockOption = 2;
  std::array<bool, 4> eJumperTicked{false, false, true, true};
  std::string lbl_I10, lbl_SIT;

  // System description screen: SSPtype option 1..4, optACC24 0..2.
  int systemOption = 4;
  int expansionOption = 0;

  // Page 2: MtrTypeRadioButton 1..3, rotary or linear.
  int motorTypeOption = -1;
  bool rotary = true;
  bool linearVisible = false;
  bool phasingMenuEnabled = false;
  std::string phasingMenuCaption = "Motor 'Rough' Phasing...";

  // Page 3: DACRButton 0..15 or OpDACP 0..7; the options enabled (those of present channels).
  int dacOption = -1, dacPairOption = -1;
  std::vector<int> enabledDacs, enabledPairs;
  std::string lblIx02, LblDacPair;

  // Page 4: flag channel list (items and the channel each stands for) and the four option groups.
  std::vector<std::string> flagComboItems;
  std::vector<int> flagComboChannels;
  int flagIndex = 0;
  int ampFaultOption = 0, ampEnableOption = 0, killOption = 0, posLimOption = 0;

  // Encoder channel panel (pages 5, 12, 13, 17, 18): EncoderRButton 0..15.
  int encoderOption = -1;
  std::vector<int> enabledEncoders;
  std::string LblEnc, lblcomdcd, Label8;
  std::string lblLoopScale, txtLoopScale;  // Frame6

  // Quadrature decode: options 0..2 on the direction-test panel, 3..5 on the commutation panel.
  int quadOption = -1;
  bool quadEnabled = true;
  std::string lbli900;

  // Page 7.
  int unitsOption = 0;
  std::string UnitsLabel = "inches", UnitsFrame = "Counts per inch are:";
  std::string UnitsPerCommText, CtsPerUnitText, CtsPerRevText, UserDefPolesText, TimesLabel;
  int polesOption = 1;
  bool autoDetectPoles = true;
  bool userDefPolesVisible = false;

  // Page 9: CommFBSensorRButton 0 resolver, 3 incremental encoder.
  int commFbOption = 3;

  // Page 10: resolver channel list.
  std::vector<std::string> resChnItems;

  // Pages 11 and 16: PosFBRButton 0 incremental encoder, 3 resolver, 4 interpolator board.
  int posFbOption = 0;
  std::string zLabel;

  // Page 14: output offset entry.
  std::string TxtDac = "0", ComDDir = "+", LblDac, LblDacVol, StepSzTxT = "0.01";
  long VSDac = 0;  // [DAC counts]

  // Page 21.
  std::string cmdHomeCaption;
};

}  // namespace kelvane::wizard
