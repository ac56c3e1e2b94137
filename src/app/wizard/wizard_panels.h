// The wizard's page panels: every control a page shows, with the control names the program's texts use as
// object names. The panels only hold widgets; WizardPageBinder draws the engine's state into them and
// forwards the user's clicks to the engine.
#pragma once

#include <QWidget>
#include <array>
#include <map>

#include "wizard/page_area.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QToolButton;

namespace kelvane::app {

class WizardPanels : public QWidget {
  Q_OBJECT

 public:
  explicit WizardPanels(QWidget* parent = nullptr);

  QWidget* panel(wizard::Panel id) const { return m_panels.at(id); }
  const std::map<wizard::Panel, QWidget*>& panels() const { return m_panels; }

  // Option groups (button ids are the option indexes of the page controls).
  QButtonGroup* phaseClock = nullptr;    // SSOption1 0..4
  std::array<QCheckBox*, 4> eJumpers{};  // SSCE3..SSCE6
  QLabel* lbl_I10 = nullptr;
  QLabel* lbl_SIT = nullptr;
  QButtonGroup* systemType = nullptr;  // SSPtype 1..4
  QButtonGroup* expansion = nullptr;   // optACC24 0..2
  QButtonGroup* motorType = nullptr;   // MtrTypeRadioButton 1..3
  QRadioButton* rotary = nullptr;      // RotaryMtrRButton
  QRadioButton* linear = nullptr;      // LinearMtrRButton
  QButtonGroup* dac = nullptr;         // DACRButton 0..15
  QLabel* lblIx02 = nullptr;
  QButtonGroup* dacPair = nullptr;  // OpDACP 0..7
  QLabel* LblDacPair = nullptr;
  QComboBox* FlagCombo = nullptr;
  QButtonGroup* ampFault = nullptr;    // AFaultRButton 0..2
  QButtonGroup* ampEnable = nullptr;   // AmpEnaRButton 0..1
  QButtonGroup* killOption = nullptr;  // KillOptRButton 0..2
  QButtonGroup* posLimits = nullptr;   // PosLimRButton 0..1
  QLabel *lblIX25 = nullptr, *PosLim = nullptr, *NegLim = nullptr, *HMFlag = nullptr, *AmpFltChk = nullptr;
  QButtonGroup* encoder = nullptr;  // EncoderRButton 0..15
  QLabel *LblEnc = nullptr, *lblcomdcd = nullptr, *Label8 = nullptr, *Label14 = nullptr;
  QButtonGroup* quadrature = nullptr;  // QuadRButton 0..5 (0..2 on SSPOLM, 3..5 on SSPCom)
  QLabel* lbli900 = nullptr;
  QLabel* lblLoopScale = nullptr;
  QLineEdit* txtLoopScale = nullptr;
  QButtonGroup* sixTestMagnitude = nullptr;  // sixTestRadioButton 0..5
  QLineEdit *MagText = nullptr, *PhaseTimeTxt = nullptr;
  QButtonGroup* units = nullptr;  // UnitsRButton 0..1
  QLabel *UnitsLabel = nullptr, *TimesLabel = nullptr;
  QWidget* UnitsFrame = nullptr;
  QLineEdit *UnitsPerCommText = nullptr, *CtsPerUnitText = nullptr, *CtsPerRevText = nullptr;
  QCheckBox* AutoDetectPolesRButton = nullptr;
  QButtonGroup* poles = nullptr;  // PolesRButton 0..4
  QWidget* polesFrame = nullptr;
  QLineEdit* UserDefPolesText = nullptr;
  QLabel* userDefPolesLabel = nullptr;
  QButtonGroup* commFeedback = nullptr;  // CommFBSensorRButton 0, 3
  QComboBox* ResChnCombo = nullptr;
  std::array<QCheckBox*, 8> SW1CButton{};
  QLabel* zLabel = nullptr;
  QButtonGroup* feedbackSensor = nullptr;  // PosFBRButton 0, 3, 4
  QLineEdit *TxtDac = nullptr, *StepSzTxT = nullptr, *txtDACvolt = nullptr;
  QScrollBar* VSDac = nullptr;
  QPushButton* ComDDir = nullptr;
  QLabel *LblDac = nullptr, *LblDacVol = nullptr, *LabelPos = nullptr;
  QComboBox *FlagCombo_1 = nullptr, *CaptureCombo = nullptr, *FlagsCombo = nullptr;
  QLabel *FlagsLabel = nullptr, *LabelFlag = nullptr;
  QPushButton* ComDir = nullptr;
  QLineEdit* txtHome = nullptr;
  QPushButton* cmdHome = nullptr;
  QToolButton* Image1 = nullptr;  // the stop picture

 private:
  QWidget* addPanel(wizard::Panel id, const char* name, const QString& title);
  void buildServoClock();
  void buildSystem();
  void buildMotorType();
  void buildDacs();
  void buildFlags();
  void buildEncoders();
  void buildCommutation();
  void buildPhasing();
  void buildFeedback();
  void buildDacOffset();
  void buildTestsAndTuning();
  void buildHoming();

  std::map<wizard::Panel, QWidget*> m_panels;
};

}  // namespace kelvane::app
