/*
 * Builds one dialog for either the low-pass or the notch filter, chosen by kind at construction.
 * It holds a design group, a grid of read-only proposed and actual gain columns, and calculate,
 * implement, remove, kill and close buttons. All rules live in m_core, a tuning::FilterSetup.
 * readFields copies the widgets into it, calculate and the button handlers call it, and render
 * copies its columns, notch fields, button enablement and kill state back. Each showing runs
 * activate, which refreshes the title and row labels from the core before rendering. Only the
 * widgets of the chosen kind exist, so null checks on m_firstOrder and m_autoFrequencies tell the
 * two branches apart.
 */
#include "app/tuning/filter_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dialogs/window_placement.h"
#include "app/tuning/tuning_widgets.h"
#include "link/controller_link.h"

namespace kelvane::app {

namespace {

// Object names are not unique: every proposed cell is "ProposedText" and every actual cell
// "ActualText", so a name alone does not pick out one widget.
QLineEdit* field(QWidget* parent, const char* name, const QString& text = {}) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(name);
  return edit;
}

// A label whose access key moves the focus to its field.
QLabel* buddyLabel(const QString& caption, QWidget* buddy) {
  // The label gets the buddy's parent so both sit in the same group box; the buddy must therefore
  // already have a parent.
  auto* label = new QLabel(caption, buddy->parentWidget());
  label->setBuddy(buddy);
  return label;
}

}  // namespace

FilterWindow::FilterWindow(link::ControllerLink& link, tuning::FilterKind kind, QWidget* parent)
    : QDialog(parent), m_link(link), m_core(link, kind) {
  const bool lowPass = kind == tuning::FilterKind::LowPass;
  setObjectName(lowPass ? "LPFilterForm" : "NotchFilterForm");
  // Modal to the windows it was opened from, not to the whole program: the plot window beside it takes input.
  setWindowModality(Qt::WindowModal);
  auto* layout = new QVBoxLayout(this);

  auto* design = new QGroupBox(lowPass ? "Low pass filter" : "Notch filter", this);
  auto* form = new QGridLayout(design);
  if (lowPass) {
    m_firstOrder = new QRadioButton("&1st order filter", design);
    m_firstOrder->setObjectName("FirstOrderRButton");
    m_firstOrder->setChecked(true);
    m_secondOrder = new QRadioButton("&2nd order filter", design);
    m_secondOrder->setObjectName("SecondOrderRButton");
    form->addWidget(m_firstOrder, 0, 0);
    form->addWidget(m_secondOrder, 0, 1);
    m_frequency = field(design, "FrequencyText", "100");
    form->addWidget(buddyLabel("C&utoff frequency (Hz):", m_frequency), 1, 0);
    form->addWidget(m_frequency, 1, 1);
    auto* caution = new QLabel(
        "CAUTION:  Do not select a cutoff frequency that is less than 10 times the \"natural frequency\" (as "
        "reported by the step move).",
        design);
    caution->setWordWrap(true);
    form->addWidget(caution, 2, 0, 1, 2);
    // toggled fires for both buttons on one change. Ignoring the false half makes each order
    // switch run checkForPresentFilter and render once, for the newly checked order.
    for (QRadioButton* order : {m_firstOrder, m_secondOrder}) {
      connect(order, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        m_core.checkForPresentFilter();
        render();
      });
    }
  } else {
    m_frequency = field(design, "FrequencyText", "50");
    form->addWidget(buddyLabel("R&esonant frequency (Hz):", m_frequency), 0, 0);
    form->addWidget(m_frequency, 0, 1);
    m_autoFrequencies = new QCheckBox("A&uto calculate frequency specifcations", design);
    m_autoFrequencies->setObjectName("AutoFreqCButton");
    form->addWidget(m_autoFrequencies, 1, 0, 1, 2);
    const char* captions[] = {"&Lightly damped zero frequency:", "&Damping ratio:",
                              "&Heavily damped pole frequency:", "Dam&ping ratio:"};
    const char* names[] = {"ZeroFreqText", "DampRatio1Text", "PoleFreqText", "DampRatio2Text"};
    // The notch field order is zero frequency, zero damping, pole frequency, pole damping.
    // readFields and render index m_notchFields in the same order.
    for (int i = 0; i < 4; ++i) {
      m_notchFields[static_cast<size_t>(i)] = field(design, names[i]);
      form->addWidget(buddyLabel(captions[i], m_notchFields[static_cast<size_t>(i)]), 2 + i, 0);
      form->addWidget(m_notchFields[static_cast<size_t>(i)], 2 + i, 1);
    }
  }
  layout->addWidget(design);

  auto* columns = new QGroupBox(this);
  auto* grid = new QGridLayout(columns);
  grid->addWidget(new QLabel("Proposed Filter Gains", columns), 0, 1);
  grid->addWidget(new QLabel("Actual Filter Gains", columns), 0, 2);
  // These captions are only the starting row labels; activate replaces them with
  // m_core.rowLabels(). The array must hold at least kFilterRows entries.
  const char* stored[] = {"Ix30 - Kp", "Ix36 - N1", "Ix37 - N2", "Ix38 - D1", "Ix39 - D2", "Ix60 - Ts"};
  for (int row = 0; row < tuning::kFilterRows; ++row) {
    const auto r = static_cast<size_t>(row);
    m_rowLabels[r] = new QLabel(stored[r], columns);
    m_proposed[r] = field(columns, "ProposedText");
    m_actual[r] = field(columns, "ActualText");
    // The columns only display the core's values, and render overwrites them after every action.
    m_proposed[r]->setReadOnly(true);
    m_actual[r]->setReadOnly(true);
    grid->addWidget(m_rowLabels[r], row + 1, 0);
    grid->addWidget(m_proposed[r], row + 1, 1);
    grid->addWidget(m_actual[r], row + 1, 2);
  }
  layout->addWidget(columns);

  auto* buttons = new QHBoxLayout;
  m_calculate =
      new QPushButton(lowPass ? "C&alculate Low Pass Filter Gains" : "C&alculate Notch Filter Gains", this);
  m_calculate->setObjectName("ImplementButton0");
  m_implement =
      new QPushButton(lowPass ? "&Implement Low Pass Filter Gains" : "&Implement Notch Filter Gains", this);
  m_implement->setObjectName("ImplementButton1");
  auto* remove = new QPushButton("&Remove Filter", this);
  remove->setObjectName("RemoveLPButton");
  auto* close = new QPushButton("&Close", this);
  close->setObjectName("CloseButton");
  // The kill button is built around the core's kill toggle; render and Close refresh its look from
  // that toggle.
  m_kill = makeKillButton(this, link, m_core.killToggle());
  for (QPushButton* b : {m_calculate, m_implement, remove, m_kill, close}) buttons->addWidget(b);
  layout->addLayout(buttons);
  // Calculate and Implement share one path; the flag is passed through to m_core.design unchanged.
  connect(m_calculate, &QPushButton::clicked, this, [this] { calculate(false); });
  connect(m_implement, &QPushButton::clicked, this, [this] { calculate(true); });
  connect(remove, &QPushButton::clicked, this, [this] {
    m_core.removeFilter();
    render();
  });
  // Close tells the core, refreshes the kill button and then hides the window instead of rejecting
  // it.
  connect(close, &QPushButton::clicked, this, [this] {
    m_core.close();
    showKillState(m_kill, m_core.killToggle());
    hide();
  });
  // This provisional title uses the link's current motor; activate replaces it with m_core.title()
  // when the window is shown.
  setWindowTitle(qs((lowPass ? "Configure Low Pass Filter for Motor #" : "Notch Filter Setup for Motor #") +
                    std::to_string(link.CurrentMotor())));
}

// Centers the window, then runs it modally; exec shows it, which triggers showEvent and so
// activate.
int FilterWindow::run() {
  centerOnScreen(*this);
  return exec();
}

// Every showing re-reads the core, so a reopened window reflects changes made since it was last
// visible.
void FilterWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  activate();
}

// Sets one label for each entry rowLabels returns, so that list must not be longer than
// kFilterRows. m_core.activate runs before render, so the first render shows the activated state.
void FilterWindow::activate() {
  setWindowTitle(qs(m_core.title()));
  const auto labels = m_core.rowLabels();
  for (size_t r = 0; r < labels.size(); ++r) m_rowLabels[r]->setText(qs(labels[r]));
  m_core.activate();
  render();
}

// Only a low-pass window has m_firstOrder; returning early keeps the notch fields, which are null
// there, from being read. All texts go to the core as strings, and parsing them is left to it.
void FilterWindow::readFields() {
  if (m_firstOrder != nullptr) {
    m_core.lowPass().secondOrder = m_secondOrder->isChecked();
    m_core.lowPass().cutoff = ss(m_frequency->text());
    return;
  }
  auto& n = m_core.notch();
  n.resonance = ss(m_frequency->text());
  n.automatic = m_autoFrequencies->isChecked();
  n.zeroFrequency = ss(m_notchFields[0]->text());
  n.zeroDamping = ss(m_notchFields[1]->text());
  n.poleFrequency = ss(m_notchFields[2]->text());
  n.poleDamping = ss(m_notchFields[3]->text());
}

// Reading the fields first makes the core design from what is typed now, not from the last values
// it was given.
void FilterWindow::calculate(bool implement) {
  readFields();
  m_core.design(implement);
  render();
}

void FilterWindow::render() {
  for (size_t r = 0; r < m_proposed.size(); ++r) {
    m_proposed[r]->setText(qs(m_core.proposed()[r]));
    m_actual[r]->setText(qs(m_core.actual()[r]));
  }
  // The four notch fields are written back from the core, so values the core fills in, for example
  // with auto calculation on, appear in the window.
  if (m_autoFrequencies != nullptr) {
    const auto& n = m_core.notch();
    const std::string values[] = {n.zeroFrequency, n.zeroDamping, n.poleFrequency, n.poleDamping};
    for (size_t i = 0; i < 4; ++i) m_notchFields[i]->setText(qs(values[i]));
  }
  m_calculate->setEnabled(m_core.filterButtonsEnabled());
  m_implement->setEnabled(m_core.filterButtonsEnabled());
  showKillState(m_kill, m_core.killToggle());
}

}  // namespace kelvane::app
