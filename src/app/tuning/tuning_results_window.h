#pragma once
// "Auto Tune Results": the gains before auto-tuning, the recommended gains and the gains in the controller
// now, with implement, restore, the way on to step and parabolic tuning, and the kill button.

#include <QDialog>
#include <array>
#include <functional>

#include "tuning/gain_verification.h"
#include "tuning/tuning_results.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace kelvane::app {

class TuningResultsWindow : public QDialog {
  Q_OBJECT
 public:
  TuningResultsWindow(link::ControllerLink& link, const tuning::GainColumn& recommended,
                      QWidget* parent = nullptr);
  tuning::TuningResults& core() { return m_core; }
  // "&Goto Step and Parabolic Tuning": opens the interactive window with both gain sets.
  std::function<void(const tuning::GainColumn& recommended, const tuning::GainColumn& before)>
      gotoInteractive;
  // What the verification step after Implement checks (set by the owner; without it no step runs).
  std::function<tuning::VerificationRequest(const tuning::GainColumn& before)> verificationRequest;
  int run();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();
  void verify();
  link::ControllerLink& m_link;
  tuning::TuningResults m_core;
  QCheckBox* m_verify = nullptr;
  QLabel* m_verification = nullptr;
  std::array<QLabel*, tuning::kResultRows> m_before{}, m_new{}, m_now{};
  QPushButton* m_kill = nullptr;
};

}  // namespace kelvane::app
