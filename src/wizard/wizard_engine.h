#pragma once
// The setup wizard of one main window: every motor walks its own 22 pages. The engine keeps the page number
// and setup record per motor (MotorSetup), builds a page from that state, runs a page's action on Continue,
// chooses the next or previous page, and turns the page controls' choices into I-variable commands at once.

#include <cstdint>
#include <string>

#include "link/controller_link.h"
#include "wizard/motor_setup.h"
#include "wizard/page_controls.h"
#include "wizard/page_navigation.h"
#include "wizard/page_texts.h"
#include "wizard/wizard_host.h"

namespace kelvane::wizard {

class WizardEngine {
 public:
  WizardEngine(link::ControllerLink& link, MotorSetup& setup, WizardHost& host);

  const PageFrame& frame() const { return m_frame; }
  const PageControls& controls() const { return m_controls; }
  int currentMotor() const { return m_link.CurrentMotor(); }
  int currentPage() const { return m_setup.PageOfMotor(currentMotor()); }

  // System description (start of a session): 1 two axes, 2 four, 3 eight; expansion 0, 1, 2.
  int systemChannels() const { return m_systemChannels; }
  int expansionBoard() const { return m_expansionBoard; }
  void setSystemDescription(int systemChannels, int expansionBoard, bool confirmed);

  // Shows a page of the current motor (the argument may be replaced by the motor's stored page after a
  // reset).
  void BuildPage(int16_t& page);
  void buildCurrentPage();
  // Runs the action of the page shown; ok = 1 lets the wizard move on.
  void ContinuePage(int16_t& page, int& ok);

  // Buttons and tabs.
  void nextButton();
  void prevButton();
  void restartButton();
  void resumeTutor();
  void selectMotorTab(int tab);  // 0..7
  void ShowWelcome();
  // The Start step showed the system description screen: page 0 of the current motor.
  void showSystemDescriptionPage();

  // The I10 in use (read on page 1, set by the servo frequency choice) [1/8388608 ms].
  double servoInterruptTime() const { return m_servoInterruptTime; }

  bool tuningPending() const { return m_tuningPending; }
  void clearTuningPending() { m_tuningPending = false; }
  int helpTopic() const { return m_frame.helpTopic; }

  // --- Page controls (the user's clicks) ---
  void selectSystemOption(int option);       // SSPtype 1..4
  void selectExpansionOption(int option);    // optACC24 0..2
  void selectPhaseClock(int option);         // SSOption1 0..4
  void toggleEJumper(int box, bool ticked);  // SSCE3..SSCE6 as 0..3
  void selectMotorType(int option);          // MtrTypeRadioButton 1..3
  void selectRotary(bool rotary);
  void selectDac(int option);         // DACRButton 0..15
  void selectDacPair(int option);     // OpDACP 0..7
  void selectFlagChannel(int index);  // FlagCombo
  void selectAmpFault(int option);
  void selectAmpEnable(int option);
  void selectKillOption(int option);
  void selectPositionLimits(int option);
  void selectEncoder(int option);     // EncoderRButton 0..15
  void selectQuadrature(int option);  // QuadRButton 0..5
  void editLoopScale(const std::string& text);
  void selectUnits(int option);
  void selectPoles(int option);
  void setAutoDetectPoles(bool on);
  void selectFeedbackSensor(int option);  // PosFBRButton 0, 3, 4
  void selectPhaseSensor(int option);     // CommFBSensorRButton 0, 3
  void typeDacOffset(const std::string& text);
  void moveDacOffset(long value);
  void toggleDacOffsetSign();
  void editPage7(const std::string& unitsPerComm, const std::string& ctsPerUnit, const std::string& ctsPerRev,
                 const std::string& userDefPoles);

 private:
  MotorSetupRecord& record() { return m_setup[currentMotor()]; }
  PageFacts pageFacts();
  RouteFacts routeFacts();
  bool open() const { return m_link.isOpen(); }
  double query(const std::string& command);

  void fillPage(int page);
  void presetPage(int page);
  void activationCheck(int page);
  void readPage5();
  void readDecodeForTest(int channel);
  void presetEncoderPanel(int channel, int ixSuffix);
  void readDacOffset();
  void fillFlagCombo();
  void presetPoles();

  bool i9Check();
  bool resolverDecodeAllowsPage10();
  void confirmSystemDescription();
  void applyFlagWord();
  void applyServoFrequency();
  void applyDacAddress(long value, std::string& label);
  void refreshDacOffset();
  void changed() { m_host.pageChanged(); }

  link::ControllerLink& m_link;
  MotorSetup& m_setup;
  WizardHost& m_host;
  PageFrame m_frame;
  PageControls m_controls;
  int m_systemChannels = 3;
  int m_expansionBoard = 0;
  bool m_busy = false;                    // BusyFlag: a Continue or Back is being handled
  bool m_tuningPending = false;           // TuningPending
  long m_lastI10 = 0;                     // LastI10: I10 is sent only when it changes
  std::string m_loopScaleText;            // LoopScaleText: the loop scale last sent
  int16_t m_dacBias = 0;                  // DacBias: the output offset last written
  double m_servoInterruptTime = 3713707;  // ServoInterruptTime [1/8388608 ms]
};

}  // namespace kelvane::wizard
