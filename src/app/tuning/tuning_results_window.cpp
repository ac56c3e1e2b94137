/*
 * Builds a three-column gains table (before, recommended, present) and wires its buttons to the
 * tuning::TuningResults core, which holds the gain sets and does the writing. Each button handler
 * ends in render(), which copies the three columns and the kill button state from the core into
 * the labels. The present column is read again through refreshPresent after Implement, after the
 * interactive window returns, and each time the window is shown. The owner sets
 * verificationRequest and gotoInteractive after construction and before run(); if either is left
 * unset, the verification step or the hand-off to the interactive window does nothing.
 */
#include "app/tuning/tuning_results_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/window_placement.h"
#include "app/tuning/tuning_widgets.h"
#include "commissioning/gathered_data.h"
#include "commissioning/gathered_data_driver.h"
#include "link/controller_link.h"

namespace kelvane::app {

TuningResultsWindow::TuningResultsWindow(link::ControllerLink& link, const tuning::GainColumn& recommended,
                                         QWidget* parent)
    : QDialog(parent), m_link(link), m_core(link, recommended) {
  setObjectName("ASVLoopResultForm");
  setWindowTitle("Auto Tune Results");
  // Modal to the windows it was opened from, not to the whole program: the plot window beside it takes input.
  setWindowModality(Qt::WindowModal);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Your Gains Before Auto-Tuning", this), 0, 1);
  grid->addWidget(new QLabel("Recommended Gains from Auto-Tuning", this), 0, 2);
  grid->addWidget(new QLabel("Your Gains Presently in VEXA", this), 0, 3);
  // All labels in one column share an object name, so only their grid position tells them apart.
  auto label = [this](const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(110);
    return l;
  };
  for (int row = 0; row < tuning::kResultRows; ++row) {
    const auto r = static_cast<size_t>(row);
    grid->addWidget(new QLabel(tuning::kResultRowLabels[r], this), row + 1, 0);
    m_before[r] = label("PreGainLabel");
    m_new[r] = label("NewGainLabel");
    m_now[r] = label("NowGainLabel");
    grid->addWidget(m_before[r], row + 1, 1);
    grid->addWidget(m_new[r], row + 1, 2);
    grid->addWidget(m_now[r], row + 1, 3);
  }
  layout->addLayout(grid);
  m_verify = new QCheckBox("Verify the new gains with a small step after Implement", this);
  m_verify->setObjectName("VerifyCButton");
  m_verify->setChecked(true);
  layout->addWidget(m_verify);
  m_verification = new QLabel(this);
  m_verification->setObjectName("VerificationLabel");
  m_verification->setFrameShape(QFrame::Panel);
  m_verification->setFrameShadow(QFrame::Sunken);
  m_verification->setText("Verification step: not run yet");
  layout->addWidget(m_verification);
  auto* buttons = new QHBoxLayout;
  auto* implement = new QPushButton("&Implement New              Gains", this);
  implement->setObjectName("ImplementNowButton");
  auto* restore = new QPushButton("&Restore Gains", this);
  restore->setObjectName("RestoreButton");
  auto* go = new QPushButton("&Goto Step and Parabolic Tuning", this);
  go->setObjectName("GotoButton");
  auto* back = new QPushButton("&Go Back", this);
  back->setObjectName("ExitButton");
  // The button keeps references to the link and to the core's toggle, so it works only while this
  // window lives; render() keeps its caption in step after the other buttons act.
  m_kill = makeKillButton(this, link, m_core.killToggle());
  for (QPushButton* b : {implement, restore, go, m_kill, back}) buttons->addWidget(b);
  layout->addLayout(buttons);
  connect(implement, &QPushButton::clicked, this, [this] {
    // When a request builder is set, the design is taken from it for the before set, and only then
    // are the recommended gains written.
    if (verificationRequest) m_core.setDesign(verificationRequest(m_core.before()));
    m_core.implementRecommended();
    // The verification step runs after the write and before the present column is re-read, so the
    // present column shows the gains as they stand after it.
    if (m_verify->isChecked()) verify();
    m_core.refreshPresent();
    render();
  });
  connect(restore, &QPushButton::clicked, this, [this] {
    m_core.restoreBefore();
    render();
  });
  connect(go, &QPushButton::clicked, this, [this] {
    // The interactive window runs modally inside this call; the present gains are re-read
    // afterwards because that window may have written gains.
    if (gotoInteractive) gotoInteractive(m_core.recommended(), m_core.before());
    m_core.refreshPresent();
    render();
  });
  connect(back, &QPushButton::clicked, this, [this] {
    m_core.goBack();
    accept();
  });
  // Loaded once and drawn before the window is first shown; showEvent re-reads the present gains
  // on every show.
  m_core.load();
  render();
}

void TuningResultsWindow::verify() {
  // With no request builder or a closed link nothing runs, and the label keeps its earlier text.
  if (!verificationRequest || !m_link.isOpen()) return;
  // The reader and the data record are local, so each verification starts from an empty record.
  commissioning::DriverGatherReader reader(m_link);
  commissioning::GatheredData data;
  const auto result =
      tuning::GainVerification(m_link, reader, data).run(verificationRequest(m_core.before()));
  m_core.recordVerification(result);
  QStringList lines;
  // Each line of the result becomes one line of the label.
  for (const auto& line : result.lines()) lines << qs(line);
  m_verification->setText(lines.join('\n'));
}

int TuningResultsWindow::run() {
  centerOnScreen(*this);
  return exec();
}

void TuningResultsWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs after the base handler on each show, so the present column reflects the controller when
  // the window appears, not just at construction.
  m_core.refreshPresent();
  render();
}

void TuningResultsWindow::render() {
  // All three label arrays have kResultRows entries, so m_before's size bounds the loop; each core
  // column must have at least that many entries.
  for (size_t r = 0; r < m_before.size(); ++r) {
    m_before[r]->setText(qs(m_core.before()[r]));
    m_new[r]->setText(qs(m_core.recommended()[r]));
    m_now[r]->setText(qs(m_core.present()[r]));
  }
  showKillState(m_kill, m_core.killToggle());
}

}  // namespace kelvane::app
