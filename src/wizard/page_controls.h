#pragma once
// The state of the wizard's page controls, one struct per panel (by the panel's control name). The engine
// owns it; the window draws it after every change and forwards the user's clicks back to the engine. -1 = no
// option selected.

#include <array>
#include <string>
#include <vector>

#include "wizard/page_area.h"

namespace kelvane::wizard {

// SSPSystem, the system description of a session's start: SSPtype option 1..4, optACC24 0..2.
struct SystemControls {
  int systemOption = 4;
  int expansionOption = 0;
};

// SSSerClk (page 1): phase clock option and E-jumper boxes E3..E6 (factory: E5, E6 ticked).
struct ServoClockControls {
  int phaseClockOption = 2;
  std::array<bool, 4> eJumperTicked{false, false, true, true};
  std::string lbl_I10, lbl_SIT;
};

// MtrTypePanel (page 2): MtrTypeRadioButton 1..3, rotary or linear; and the Motor menu's phasing entry the
// motor type decides.
struct MotorTypeControls {
  int motorTypeOption = -1;
  bool rotary = true;
  bool linearVisible = false;
  bool phasingMenuEnabled = false;
  std::string phasingMenuCaption = "Motor 'Rough' Phasing...";
};

// DACChannelPanel and SSPDacPair (page 3): DACRButton 0..15 or OpDACP 0..7; the options enabled (those of
// present channels).
struct DacControls {
  int dacOption = -1, dacPairOption = -1;
  std::vector<int> enabledDacs, enabledPairs;
  std::string lblIx02, LblDacPair;
};

// AmpFaultPanel (page 4): flag channel list (items and the channel each stands for) and the four option
// groups. The homing page shows the same list.
struct FlagControls {
  std::vector<std::string> flagComboItems;
  std::vector<int> flagComboChannels;
  int flagIndex = 0;
  int ampFaultOption = 0, ampEnableOption = 0, killOption = 0, posLimOption = 0;
};

// EncoderPanel (pages 5, 12, 13, 17, 18): EncoderRButton 0..15.
struct EncoderControls {
  int encoderOption = -1;
  std::vector<int> enabledEncoders;
  std::string LblEnc, Label8;
};

// Quadrature decode: options 0..2 on SSPOLM (pages 15, 19, with lbli900), 3..5 on SSPCom (page 5, with
// lblcomdcd).
struct QuadratureControls {
  int quadOption = -1;
  bool quadEnabled = true;
  std::string lblcomdcd, lbli900;
};

// Frame6 (pages 12, 13, 17, 18): the loop scale of the position or velocity loop.
struct LoopScaleControls {
  std::string lblLoopScale, txtLoopScale;
};

// RotMtrCommPanel and LinMtrCommPanel (page 7).
struct CommutationSizeControls {
  int unitsOption = 0;
  std::string UnitsLabel = "inches", UnitsFrame = "Counts per inch are:";
  std::string UnitsPerCommText, CtsPerUnitText, CtsPerRevText, UserDefPolesText, TimesLabel;
  int polesOption = 1;
  bool autoDetectPoles = true;
  bool userDefPolesVisible = false;
};

// ApplyPhasePanel (page 9): CommFBSensorRButton 0 resolver, 3 incremental encoder.
struct PhaseSensorControls {
  int commFbOption = 3;
};

// ResolverPanel (page 10): the resolver channel list.
struct ResolverControls {
  std::vector<std::string> resChnItems;
};

// PosFBPanel (pages 11 and 16): PosFBRButton 0 incremental encoder, 3 resolver, 4 interpolator board.
struct FeedbackSensorControls {
  int posFbOption = 0;
  std::string zLabel;
};

// SSDac and SSPDac (page 14): the output offset entry.
struct DacOffsetControls {
  std::string TxtDac = "0", ComDDir = "+", LblDac, LblDacVol, StepSzTxT = "0.01";
  long VSDac = 0;  // [DAC counts]
};

// SSPHoming (page 21).
struct HomingPanelControls {
  std::string cmdHomeCaption;
};

struct PageControls {
  SystemControls system;
  ServoClockControls servoClock;
  MotorTypeControls motorType;
  DacControls dac;
  FlagControls flags;
  EncoderControls encoder;
  QuadratureControls quadrature;
  LoopScaleControls loopScale;
  CommutationSizeControls commutationSize;
  PhaseSensorControls phaseSensor;
  ResolverControls resolver;
  FeedbackSensorControls feedbackSensor;
  DacOffsetControls dacOffset;
  HomingPanelControls homing;
};

}  // namespace kelvane::wizard
