/*
 * Builds the gathered-data plot window: the chart and a legend line on the left, and a fixed-width
 * right column holding a blinking warning, seven hidden test panels, and Save and Close buttons.
 * showModel copies a plot model into the chart, statistics and panel texts and picks which panels
 * show. A timer then drives a blinker that decides the warning's visibility and beeps per tick
 * until stopWarning runs or the window hides. Remedy buttons run caller-set operations and stay
 * disabled until one is bound, and saving writes a PNG of the chart with a CSV of the last shown
 * chart model beside it.
 */
#include "app/plot/plot_form.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/plot/chart_binding.h"
#include "commissioning/plot_csv.h"
#include "commissioning/plot_texts.h"
#include "link/dialogs.h"

namespace kelvane::app {

namespace texts = commissioning::texts;

namespace {

// Each panel starts hidden, and showModel's panel flags decide later which appear. Frames are
// appended to the column in call order, so the order of panel() calls is the order on screen.
QFrame* panel(QWidget* parent, const char* name, QVBoxLayout* into) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QString::fromLatin1(name));
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setVisible(false);
  into->addWidget(frame);
  return frame;
}

// Word wrap keeps long advice texts inside the 320-pixel side column.
QLabel* wrappedLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

QPushButton* button(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

}  // namespace

// m_chart is constructed with this dialog as parent, so its QCustomPlot widget belongs to the
// dialog before the layouts below place it.
PlotForm::PlotForm(link::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_chart(this) {
  setObjectName(QStringLiteral("PlotForm"));
  setWindowTitle(QString::fromLatin1(texts::kWindowCaption));
  resize(1180, 720);

  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  // Stretch factor 1 gives the chart all spare height, while the legend label below keeps its
  // natural size.
  m_chart.widget()->setMinimumSize(640, 420);
  left->addWidget(m_chart.widget(), 1);
  m_legendLabel = new QLabel(this);
  m_legendLabel->setObjectName(QStringLiteral("LegendLabel"));
  left->addWidget(m_legendLabel);
  layout->addLayout(left, 1);

  // The fixed width sends any resizing of the window to the chart side only, which has stretch 1.
  auto* side = new QWidget(this);
  side->setFixedWidth(320);
  buildPanels(side);
  layout->addWidget(side);

  // The timer is only configured here: startWarning starts it, stopWarning stops it, and each
  // timeout advances the blinker one step.
  m_warningTimer = new QTimer(this);
  m_warningTimer->setObjectName(QStringLiteral("WarningTimer"));
  m_warningTimer->setInterval(commissioning::WarningBlinker::kIntervalMs);
  connect(m_warningTimer, &QTimer::timeout, this, &PlotForm::onWarningTick);
}

PlotForm::~PlotForm() = default;

void PlotForm::buildPanels(QWidget* side) {
  auto* column = new QVBoxLayout(side);
  column->setContentsMargins(0, 0, 0, 0);

  m_warning = new QLabel(QString::fromLatin1(texts::kWarningLabel), side);
  m_warning->setObjectName(QStringLiteral("WarningTxt"));
  m_warning->setAlignment(Qt::AlignCenter);
  m_warning->setStyleSheet(QStringLiteral("color: #ff2020; font-weight: bold; font-size: 18pt;"));
  m_warning->setVisible(false);
  column->addWidget(m_warning);

  m_stepPanel = panel(side, "StepPanel", column);
  // Row 0 is the heading across both columns, rows 1 to 6 pair a caption with a value label, and
  // row 7 holds the filter check box.
  auto* stepLayout = new QGridLayout(m_stepPanel);
  auto* heading = new QLabel(QString::fromLatin1(texts::kStatisticsHeading), m_stepPanel);
  heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
  stepLayout->addWidget(heading, 0, 0, 1, 2);
  // A fixed-pitch font keeps the numbers in the value column aligned from row to row.
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  for (int i = 0; i < 6; ++i) {
    stepLayout->addWidget(new QLabel(QString::fromLatin1(texts::kStatisticCaptions[i]), m_stepPanel), i + 1,
                          0);
    m_statLabels[i] = new QLabel(m_stepPanel);
    m_statLabels[i]->setObjectName(QStringLiteral("StatLabel%1").arg(i));
    m_statLabels[i]->setFont(fixed);
    stepLayout->addWidget(m_statLabels[i], i + 1, 1);
  }
  m_filter = new QCheckBox(QString::fromLatin1(texts::kFilterPlotData), m_stepPanel);
  m_filter->setObjectName(QStringLiteral("FilterCButton"));
  stepLayout->addWidget(m_filter, 7, 0, 1, 2);

  m_parabolicPanel = panel(side, "ParabolicPanel", column);
  // The parabolic and open-loop texts are both filled from the model's one panelText, and only a
  // visible panel shows it.
  m_parabolicText = wrappedLabel(QString(), m_parabolicPanel);
  (new QVBoxLayout(m_parabolicPanel))->addWidget(m_parabolicText);

  m_openLoopPanel = panel(side, "OpenLoopPanel", column);
  auto* openLoop = new QVBoxLayout(m_openLoopPanel);
  m_openLoopText = wrappedLabel(QString(), m_openLoopPanel);
  openLoop->addWidget(m_openLoopText);
  auto* answers = new QHBoxLayout;
  auto* yes = button(QStringLiteral("Yes"), "YesButton", m_openLoopPanel);
  yes->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
  auto* no = button(QStringLiteral("No"), "NoButton", m_openLoopPanel);
  no->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
  answers->addWidget(yes);
  answers->addWidget(no);
  openLoop->addLayout(answers);
  // Yes and No both pass the answer on through the dialogs and then close the window; closing
  // hides it, which also stops the warning.
  connect(yes, &QPushButton::clicked, this, [this] {
    commissioning::answerDecodingLooksRight(m_dialogs);
    close();
  });
  connect(no, &QPushButton::clicked, this, [this] {
    commissioning::answerDecodingLooksWrong(m_dialogs);
    close();
  });

  m_openLoop2Panel = panel(side, "OpenLoop2Panel", column);
  auto* phase = new QVBoxLayout(m_openLoop2Panel);
  phase->addWidget(wrappedLabel(QString::fromLatin1(texts::kPhaseShiftAdvice), m_openLoop2Panel));
  m_compensateButton = button(QString::fromLatin1(texts::kCompensate), "CompensateButton", m_openLoop2Panel);
  phase->addWidget(m_compensateButton);

  m_plotPanel = panel(side, "PlotPanel", column);
  m_invertButton = button(QString::fromLatin1(texts::kInvertDirection), "cmdInvDir", m_plotPanel);
  (new QVBoxLayout(m_plotPanel))->addWidget(m_invertButton);

  m_vdqPanel = panel(side, "VdqPanel", column);
  m_abortButton = button(QString::fromLatin1(texts::kAbortFinePhase), "AbortButton", m_vdqPanel);
  (new QVBoxLayout(m_vdqPanel))->addWidget(m_abortButton);

  m_indPanel = panel(side, "IndPanel", column);
  m_examplesButton = button(QString::fromLatin1(texts::kSeeExample), "SeeExamplesButton", m_indPanel);
  (new QVBoxLayout(m_indPanel))->addWidget(m_examplesButton);

  // Each remedy button starts disabled with no operation bound, until its setter supplies one.
  bindAction(m_invertButton, m_invert, nullptr);
  bindAction(m_compensateButton, m_phaseShift, nullptr);
  bindAction(m_abortButton, m_abort, nullptr);
  bindAction(m_examplesButton, m_examples, nullptr);
  // The check keeps an unbound, empty std::function from being called.
  connect(m_invertButton, &QPushButton::clicked, this, [this] { m_invert ? m_invert() : void(); });
  connect(m_compensateButton, &QPushButton::clicked, this,
          [this] { m_phaseShift ? m_phaseShift() : void(); });
  connect(m_examplesButton, &QPushButton::clicked, this, [this] { m_examples ? m_examples() : void(); });
  // Abort closes the window as well, but only when an operation is bound.
  connect(m_abortButton, &QPushButton::clicked, this, [this] {
    if (!m_abort) return;
    m_abort();
    close();
  });

  // The stretch pushes Save and Close to the bottom of the column, below whichever panels are
  // visible.
  column->addStretch(1);
  auto* save = button(QString::fromLatin1(texts::kSavePlotTitle), "SavePlotButton", side);
  connect(save, &QPushButton::clicked, this, &PlotForm::askAndSave);
  column->addWidget(save);
  auto* closeButton = button(QString::fromLatin1(texts::kClose), "CloseButton", side);
  connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
  column->addWidget(closeButton);
}

// Moves the operation into the member slot, then enables the button exactly when the slot holds a
// callable. Passing an empty function unbinds and disables it.
void PlotForm::bindAction(QPushButton* button, std::function<void()>& slot, std::function<void()> action) {
  slot = std::move(action);
  button->setEnabled(static_cast<bool>(slot));
}

void PlotForm::setInvertDirectionAction(std::function<void()> action) {
  bindAction(m_invertButton, m_invert, std::move(action));
}
void PlotForm::setPhaseShiftAction(std::function<void()> action) {
  bindAction(m_compensateButton, m_phaseShift, std::move(action));
}
void PlotForm::setAbortFinePhaseAction(std::function<void()> action) {
  bindAction(m_abortButton, m_abort, std::move(action));
}
void PlotForm::setSeeExamplesAction(std::function<void()> action) {
  bindAction(m_examplesButton, m_examples, std::move(action));
}

bool PlotForm::filterPlotData() const {
  return m_filter->isChecked();
}

void PlotForm::showModel(const commissioning::PlotModel& model) {
  // Any earlier warning is stopped first, so a new model does not inherit old blinking; the
  // warning restarts only if this model asks for it.
  stopWarning();
  // A copy of the chart model is kept because savePlot writes the CSV from it.
  m_shownChart = model.chart;
  drawChart(m_chart, model.chart);
  m_legendLabel->setText(QString::fromStdString(model.legendLabel));
  m_legendLabel->setVisible(!model.legendLabel.empty());
  // Six statistic strings are copied by index into the labels; a panel that stays hidden still
  // gets its texts.
  for (int i = 0; i < 6; ++i) m_statLabels[i]->setText(QString::fromStdString(model.statistics[size_t(i)]));
  m_parabolicText->setText(QString::fromStdString(model.panelText));
  m_openLoopText->setText(QString::fromStdString(model.panelText));

  const commissioning::PanelVisibility& p = model.panels;
  m_stepPanel->setVisible(p.step);
  m_parabolicPanel->setVisible(p.parabolic);
  m_openLoopPanel->setVisible(p.openLoop);
  m_openLoop2Panel->setVisible(p.phaseShift);
  m_plotPanel->setVisible(p.invertDirection);
  m_vdqPanel->setVisible(p.finePhase);
  m_indPanel->setVisible(p.examples);
  if (model.showWarning) startWarning();
}

void PlotForm::startWarning() {
  // The blinker's first step may ask for beeps at once, before the first timer tick.
  beepFor(m_blinker.start());
  // While it blinks the label keeps its place, so the buttons below it stay where the user aims.
  QSizePolicy policy = m_warning->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  m_warning->setSizePolicy(policy);
  m_warning->setVisible(true);
  m_warningTimer->start();
}

void PlotForm::stopWarning() {
  // Undoes startWarning: ticks stop, the blinker stops, the reserved space is released and the
  // label hides. Every showModel and every hide call this, whether or not a warning is running.
  m_warningTimer->stop();
  m_blinker.stop();
  QSizePolicy policy = m_warning->sizePolicy();
  policy.setRetainSizeWhenHidden(false);
  m_warning->setSizePolicy(policy);
  m_warning->setVisible(false);
}

void PlotForm::onWarningTick() {
  // On each tick the blinker decides whether the label shows and how many beeps this step gets;
  // the timer keeps running until stopWarning.
  const auto step = m_blinker.tick();
  m_warning->setVisible(step.visible);
  beepFor(step);
}

void PlotForm::beepFor(const commissioning::WarningBlinker::Step& step) {
  // Beeps step.beeps times through the dialogs; a count of zero or less beeps not at all.
  for (int i = 0; i < step.beeps; ++i) m_dialogs.beep();
}

void PlotForm::hideEvent(QHideEvent* event) {
  // However the window goes away (Close, Yes, No, Escape, the title bar), the blinking and beeping stop.
  stopWarning();
  QDialog::hideEvent(event);
}

bool PlotForm::savePlot(const QString& pngPath) {
  const QFileInfo info(pngPath);
  // completeBaseName drops only the last suffix, so /tmp/run.plot.png gives /tmp/run.plot.csv.
  const QString csvPath = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".csv");
  // The PNG is at least 1000 by 640 pixels, larger when the widget on screen is larger; a 1200x500
  // widget saves as 1200x640.
  const int width = std::max(m_chart.widget()->width(), 1000);
  const int height = std::max(m_chart.widget()->height(), 640);
  const bool pngSaved = m_chart.savePng(pngPath, width, height);
  // Without gathered data the sample period passed on is 0.0.
  const double samplePeriodMs = m_data ? m_data->samplePeriodMs() : 0.0;
  // The CSV is attempted even when the PNG failed. It is written from m_shownChart, the model last
  // shown.
  const bool csvSaved = commissioning::savePlotCsv(csvPath.toStdString(), m_shownChart, samplePeriodMs);
  if (pngSaved && csvSaved) return true;
  // When both files fail, the message names only the PNG path.
  const QString failed = pngSaved ? csvPath : pngPath;
  m_dialogs.ShowMessage(texts::kSavePlotFailed + failed.toStdString() + ".", "Error",
                        link::style::kExclamation);
  return false;
}

void PlotForm::askAndSave() {
  const auto path =
      m_dialogs.askSaveFileName(texts::kSavePlotTitle, texts::kSavePlotFilter, "gathered-data-plot.png");
  // A cancelled file dialog returns nothing, and nothing is saved.
  if (!path) return;
  QString png = QString::fromStdString(*path);
  // A name not ending in .png, in any letter case, gets ".png" appended: "run" becomes "run.png",
  // while "run.PNG" stays as it is.
  if (!png.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) png += QStringLiteral(".png");
  savePlot(png);
}

}  // namespace kelvane::app
