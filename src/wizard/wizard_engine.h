#pragma once
// The setup wizard of one main window: every motor walks its own 22 pages. The engine keeps the page number
// and setup record per motor (MotorSetup), builds a page from its description (wizard_pages.cpp), runs the
// page's action on Continue, follows its route to the next or previous page, and turns the page controls'
// choices into I-variable commands at once.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "link/controller_link.h"
#include "wizard/homing.h"
#include "wizard/motor_setup.h"
#include "wizard/page_controls.h"
#include "wizard/page_description.h"
#include "wizard/page_texts.h"
#include "wizard/status_monitor.h"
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

  // What every page of the current motor shows with the choices made so far (its instruction and panels): the
  // window keeps the room of the tallest, so that Continue and Back never resize it.
  struct PageLook {
    std::string instruction;
    std::set<Panel> panels;
    bool operator==(const PageLook&) const = default;
  };
  std::vector<PageLook> pageLooks();

  // A Continue or Back is being handled (it may wait for the user or the controller meanwhile).
  bool handlingButton() const { return m_busy; }
  // The live status labels and page timers' ticks, and the homing page.
  StatusMonitor& statusMonitor() { return m_monitor; }
  Homing& homing() { return m_homing; }
  MotorSetupRecord& motorRecord() { return record(); }
  // The flag channel chosen for the current motor on page 4, and the channel of an entry of that list.
  int flagChannel() const;
  int flagChannelOf(int index) const;
  // Writes Ix25 from the page 4 choices when it differs from the value last written.
  void applyFlagChoices() { applyFlagWord(); }
  // A homing move runs (the flag frame and its timer replace the capture panel) or was killed.
  void showHomingStatus(bool homing);
  // The stop picture: kill all motors (character 11 sent as a command line).
  void stopPicture();
  // A control outside PageControls changed: the window draws the page again.
  void pageControlsChanged() { changed(); }
  // A test changed the current motor's output offset (the offset calibration): the offset page shows what the
  // controller now holds; the calibration step size keeps what the page shows (stepSize).
  void offsetChangedByTest(const std::string& stepSize);
  // A test may have changed the decode of the page's encoder: its decode label shows what the controller
  // holds.
  void decodeChangedByTest();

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
  // The loop scale entry: typing keeps the text as typed; the edit is committed (Enter or leaving the field),
  // which takes the entry (96 when it is empty or out of range) and writes it when it differs.
  void editLoopScale(const std::string& text);
  void commitLoopScale();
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
  // The page descriptions' presets and actions are the engine's own steps.
  friend const std::vector<PageDescription>& pageTable();

  MotorSetupRecord& record() { return m_setup[currentMotor()]; }
  PageFacts pageFacts();
  bool open() const { return m_link.isOpen(); }
  double query(const std::string& command);

  // The feedback loop the shown page's channel controls serve, and the channel chosen for it so far.
  FeedbackLoop currentLoop();
  int loopChannel(FeedbackLoop loop);

  // Activates an inactive motor (Ix00=1) after telling the user, who is to `purpose`.
  void activationCheck(const char* purpose);
  void readPage5();
  void readDecodeForTest();
  void presetEncoderPanel(FeedbackLoop loop);
  void presetFeedbackSensor(FeedbackLoop loop);
  int takeFeedbackSensor(FeedbackLoop loop);
  int takeFeedbackChannel(FeedbackLoop loop);
  void readDacOffset();
  void fillFlagCombo();
  // Option indexes (channel - 1) of the channels present.
  std::vector<int> channelOptions() const;
  // The FlagCombo entry of a flag channel (0 when the list lacks it), and the channel of the entry chosen.
  int flagIndexOf(int channel) const;
  void presetPoles();

  // True when the exchange that gave replyCount was answered, or answers after the user's "try again"; false
  // when the user went on in simulation mode instead.
  bool linkAnswers(int32_t replyCount);
  bool i9Check();
  bool resolverDecodeAllowsPage10();
  void confirmSystemDescription();
  void applyFlagWord();
  void applyServoFrequency();
  void applyDacAddress(long value, std::string& label);
  // The other motor of this run whose output (both of a commutated motor's pair) includes an output of the
  // address (its pair too when pair is set); 0 when none.
  int dacOwner(long address, bool pair) const;
  // The option (DAC 0..15 or pair 0..7) to preselect: the preferred one unless another motor drives it, then
  // the first enabled one nobody drives.
  int freeDacOption(int preferred, bool pair) const;
  // Tells the user the chosen output is another motor's.
  void warnDacConflict(long address, bool pair);
  void refreshDacOffset();
  void changed() { m_host.pageChanged(); }

  link::ControllerLink& m_link;
  MotorSetup& m_setup;
  WizardHost& m_host;
  PageFrame m_frame;
  PageControls m_controls;
  StatusMonitor m_monitor{m_link, *this};
  Homing m_homing{m_link, *this};
  int m_systemChannels = 3;
  int m_expansionBoard = 0;
  bool m_systemPanelEnabled = false;      // the system description may still be changed
  bool m_busy = false;                    // BusyFlag: a Continue or Back is being handled
  bool m_tuningPending = false;           // TuningPending
  long m_lastI10 = 0;                     // LastI10: I10 is sent only when it changes
  std::string m_loopScaleText;            // LoopScaleText: the loop scale last sent
  int16_t m_dacBias = 0;                  // DacBias: the output offset last written
  double m_servoInterruptTime = 3713707;  // ServoInterruptTime [1/8388608 ms]
};

}  // namespace kelvane::wizard
