/*
 * Builds the modal windows for induction motor commissioning. The first is a slip gain estimate
 * from nameplate entries. The second is an interactive tuning window with open loop moves. The
 * third shows three example pictures. The fourth is a progress window for tuning tasks. Each
 * window only lays out widgets and passes the user's entries, as unparsed strings, to a wizard
 * object (SlipGainEstimate or InductionTuning) that does the work over the controller link.
 * InductionTuningForm is also the tuning object's host: the tuning calls back into it to run a
 * progress window, which ticks an InductionProgress on a timer, and to upload and plot data
 * through the function given at construction.
 */
#include "app/commissioning/induction_windows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/dialogs/window_placement.h"
#include "link/controller_link.h"
#include "wizard/induction_progress.h"
#include "wizard/induction_texts.h"

// The example pictures live in the static library's resources: name them here so the linker keeps them.
static void initExampleResources() {
  // Q_INIT_RESOURCE has to be used from the global namespace, which is why this wrapper sits
  // outside kelvane::app; examplePicture calls it before every lookup of a built-in picture.
  Q_INIT_RESOURCE(examples);
}

namespace kelvane::app {

namespace texts = wizard::texts;

namespace {

// Creates a line edit owned by parent, between 90 and 110 pixels wide, with an object name so the
// field can be found with findChild.
QLineEdit* entry(const char* name, QWidget* parent, const QString& text = {}) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMinimumWidth(90);
  edit->setMaximumWidth(110);
  return edit;
}

// Creates a push button owned by parent, with an object name so it can be found with findChild.
QPushButton* button(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

// Turns every carriage return into a line feed so the label breaks lines where the text does; a CR
// LF pair becomes two line feeds, e.g. "a\r\nb" becomes "a\n\nb".
QString lineBreaks(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

// The progress window of the two induction tasks: a bar, Cancel (also Escape), ticking the task on a timer.
class InductionProgressWindow : public QDialog {
 public:
  // The InductionProgress is held by reference and must outlive the window; in showProgress both
  // are locals and the progress is declared first, so it is destroyed last.
  InductionProgressWindow(wizard::InductionProgress& progress, const QString& caption, QWidget* parent)
      : QDialog(parent), m_progress(progress) {
    setObjectName(QStringLiteral("TaskForm"));
    setWindowTitle(QStringLiteral("Please Wait"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(caption, this);
    message->setObjectName(QStringLiteral("MessageLabel"));
    layout->addWidget(message);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    layout->addWidget(m_bar);
    auto* cancel = button(QStringLiteral("Cancel"), "CancelButton", this);
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The timer is parented to the dialog, so it dies with it; it starts here, but its timeouts
    // are only delivered once exec() runs an event loop.
    auto* timer = new QTimer(this);
    timer->setInterval(progress.intervalMs());
    // The bar is updated on every tick, including the one that finishes; a false return from
    // tick() accepts the dialog, which ends exec() in showProgress.
    connect(timer, &QTimer::timeout, this, [this] {
      const bool open = m_progress.tick();
      m_bar->setValue(m_progress.percent());
      if (!open) accept();
    });
    timer->start();
    centerOnScreen(*this);
  }
  // The Cancel button, Escape and the title bar's close button all end up here, so each of them
  // cancels the task before the dialog closes.
  void reject() override {
    m_progress.cancel();
    QDialog::reject();
  }

 private:
  wizard::InductionProgress& m_progress;
  QProgressBar* m_bar = nullptr;
};

// The example picture: "mad<index>.bmp" in the program's folder when it is there, else the built-in one.
QPixmap examplePicture(int index) {
  // The program's folder is tried first, e.g. index 1 looks for "mad1.bmp" beside the executable,
  // and the built-in PNG is used otherwise; if neither loads, the result is a null pixmap, which
  // ExamplePlotsForm::show handles.
  const QString own =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("mad%1.bmp").arg(index));
  if (QFile::exists(own)) return QPixmap(own);
  initExampleResources();
  return QPixmap(QStringLiteral(":/examples/mad%1.png").arg(index));
}

}  // namespace

// m_estimate is built from the link, motor and pole count before any widget exists, and its open()
// supplies the slip gain text shown at start.
InductionEstimateForm::InductionEstimateForm(link::ControllerLink& link, int motor, int poles,
                                             QWidget* parent)
    : QDialog(parent), m_estimate(link, motor, poles) {
  setObjectName(QStringLiteral("IndMtrITFrm1"));
  setWindowTitle(QString::fromLatin1(texts::kInductionEstimateCaption));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(QString::fromLatin1(texts::kEstimateIntro), this);
  intro->setWordWrap(true);
  intro->setMinimumWidth(520);
  layout->addWidget(intro);

  auto* form = new QFormLayout;
  // names and captions are parallel arrays indexed together, and calculate() reads m_fields by
  // position into NamePlate, so reordering these entries changes which value goes into which
  // nameplate field.
  const char* names[4] = {"RLSpeed", "RFSpeed", "RRcurrent", "MRMSCurrent"};
  const char* captions[4] = {"Rated line frequency (Hz):", "Rated full load speed (rpm):",
                             "Rated RMS current (A):", "Amplifier maximum RMS current (A):"};
  for (int i = 0; i < 4; ++i) {
    m_fields[i] = entry(names[i], this);
    form->addRow(QString::fromLatin1(captions[i]), m_fields[i]);
  }
  layout->addLayout(form);
  auto* result = new QHBoxLayout;
  result->addWidget(new QLabel(QStringLiteral("Ix78    ="), this));
  // The slip gain field starts with whatever open() returned, before any calculation.
  m_slipGain = entry("Sgtext", this, QString::fromStdString(m_estimate.open()));
  result->addWidget(m_slipGain);
  result->addStretch(1);
  layout->addLayout(result);

  auto* buttons = new QHBoxLayout;
  auto* calc = button(QString::fromLatin1(texts::kCalculateSlipGain), "CalculateButton", this);
  auto* close = button(QStringLiteral("Close"), "CloseButton", this);
  buttons->addWidget(calc);
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(calc, &QPushButton::clicked, this, &InductionEstimateForm::calculate);
  // Close goes through closeWindow, while Escape and the title bar's close button reach the plain
  // QDialog::reject, which never calls m_estimate.close.
  connect(close, &QPushButton::clicked, this, &InductionEstimateForm::closeWindow);
  centerOnScreen(*this);
}

// The four texts are passed as typed, in the order of m_fields; when calculate returns an empty
// optional the shown slip gain stays as it was.
void InductionEstimateForm::calculate() {
  const wizard::NamePlate plate{m_fields[0]->text().toStdString(), m_fields[1]->text().toStdString(),
                                m_fields[2]->text().toStdString(), m_fields[3]->text().toStdString()};
  if (const auto slipGain = m_estimate.calculate(plate))
    m_slipGain->setText(QString::fromStdString(*slipGain));
}

// The window closes only when m_estimate.close accepts the text in the slip gain field; on false
// it stays open with the entries intact.
void InductionEstimateForm::closeWindow() {
  if (m_estimate.close(m_slipGain->text().toStdString())) QDialog::reject();
}

ExamplePlotsForm::ExamplePlotsForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Example Plots"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  m_picture = new QLabel(this);
  m_picture->setObjectName(QStringLiteral("Picture1"));
  m_picture->setMinimumSize(800, 500);
  m_picture->setAlignment(Qt::AlignCenter);
  layout->addWidget(m_picture, 1);
  m_caption = new QLabel(this);
  m_caption->setObjectName(QStringLiteral("CaptionLabel"));
  m_caption->setWordWrap(true);
  layout->addWidget(m_caption);
  auto* buttons = new QHBoxLayout;
  auto* back = button(QStringLiteral("<< Back"), "BackButton", this);
  auto* forward = button(QStringLiteral("Forward >>"), "ForwardButton", this);
  auto* close = button(QStringLiteral("Close"), "CloseButton", this);
  buttons->addWidget(back);
  buttons->addWidget(forward);
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  // Adding 2 modulo 3 steps back without going negative: 0 goes to 2 and 2 goes to 1; forward
  // wraps from 2 to 0.
  connect(back, &QPushButton::clicked, this, [this] { show((m_index + 2) % 3); });
  connect(forward, &QPushButton::clicked, this, [this] { show((m_index + 1) % 3); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  show(0);
  centerOnScreen(*this);
}

// index must be 0..2, because it picks both the picture file and the entry of kExampleCaptions;
// the buttons keep it in range through their modulo arithmetic.
void ExamplePlotsForm::show(int index) {
  m_index = index;
  const QPixmap picture = examplePicture(index);
  // The picture is scaled to fit 800 by 500 with its aspect ratio kept, e.g. a 1000 by 500 picture
  // becomes 800 by 400; a picture that failed to load clears the label.
  m_picture->setPixmap(
      picture.isNull() ? QPixmap() : picture.scaled(800, 500, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  m_caption->setText(QString::fromLatin1(texts::kExampleCaptions[index]));
}

// Members are built in declaration order, so m_link and m_uploadAndPlot are already set when
// m_tuning is constructed with this form as its host.
InductionTuningForm::InductionTuningForm(link::ControllerLink& link, int motor,
                                         wizard::MotorSetupRecord& record,
                                         std::function<std::optional<std::vector<double>>(int)> uploadAndPlot,
                                         const std::string& fileName, QWidget* parent)
    : QDialog(parent),
      m_link(link),
      m_uploadAndPlot(std::move(uploadAndPlot)),
      m_tuning(link, motor, record, *this, fileName) {
  setObjectName(QStringLiteral("IndMtrITFrm"));
  setWindowTitle(QString::fromLatin1(texts::kInductionTuningCaption));
  setModal(true);
  auto* layout = new QHBoxLayout(this);
  auto* procedure = new QLabel(lineBreaks(texts::slipTuningProcedure(motor)), this);
  procedure->setObjectName(QStringLiteral("LblInfoSlip"));
  procedure->setWordWrap(true);
  procedure->setMinimumWidth(380);
  procedure->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  layout->addWidget(procedure, 1);

  auto* side = new QVBoxLayout;
  auto* form = new QFormLayout;
  // The open loop output and move time start at 20 and 500; open() below fills only the slip gain
  // and magnetizing current fields.
  m_magnitude = entry("MagnitudeText", this, QStringLiteral("20"));
  m_time = entry("TimeText", this, QStringLiteral("500"));
  m_slipGain = entry("Sgtext", this);
  m_magnetizing = entry("Magitext", this);
  form->addRow(QStringLiteral("Open loop output (%):"), m_magnitude);
  form->addRow(QStringLiteral("Move time (msec):"), m_time);
  // The motor number is spliced into the labels, e.g. motor 3 gives "Slip gain I378:" and
  // "Magnetizing current I377:".
  const QString m = QString::number(motor);
  form->addRow(QStringLiteral("Slip gain I") + m + QStringLiteral("78:"), m_slipGain);
  form->addRow(QStringLiteral("Magnetizing current I") + m + QStringLiteral("77:"), m_magnetizing);
  side->addLayout(form);
  auto* move = button(QString::fromLatin1(texts::kOpenLoopMoveButton), "OLMButton", this);
  auto* examples = button(QString::fromLatin1(texts::kExamplePlotsButton), "Samplebutton", this);
  side->addWidget(move);
  side->addWidget(examples);
  // Both kill buttons do the same thing and differ only in their object names.
  for (int i = 1; i <= 2; ++i) {
    auto* kill =
        button(QStringLiteral("Kill Motor #%1").arg(motor), i == 1 ? "KillButton1" : "KillButton2", this);
    kill->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    connect(kill, &QPushButton::clicked, this, [this] { m_tuning.kill(); });
    side->addWidget(kill);
  }
  side->addStretch(1);
  auto* close = button(QStringLiteral("Close"), "CloseButton", this);
  side->addWidget(close);
  layout->addLayout(side);
  connect(move, &QPushButton::clicked, this, &InductionTuningForm::doOpenLoopMove);
  connect(examples, &QPushButton::clicked, this, &InductionTuningForm::showExamples);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  // open() is called after all fields exist because its result is written straight into two of
  // them.
  const wizard::InductionMoveEntries opened = m_tuning.open();
  m_slipGain->setText(QString::fromStdString(opened.slipGain));
  m_magnetizing->setText(QString::fromStdString(opened.magnetizing));
  centerOnScreen(*this);
}

void InductionTuningForm::doOpenLoopMove() {
  // The four texts are passed unparsed in the order magnitude, time, slip gain, magnetizing;
  // during the move the tuning may call back into showProgress and uploadAndPlot.
  m_tuning.doOpenLoopMove({m_magnitude->text().toStdString(), m_time->text().toStdString(),
                           m_slipGain->text().toStdString(), m_magnetizing->text().toStdString()});
}

void InductionTuningForm::showExamples() {
  // The example window is a local modal dialog, so this call returns only once the user closes it.
  ExamplePlotsForm examples(this);
  examples.exec();
}

// accept() and reject() both end in done(), so the tuning's close step runs however this window is
// dismissed, before the dialog finishes.
void InductionTuningForm::done(int result) {
  m_tuning.close();
  QDialog::done(result);
}

// Called by the tuning as its host; exec() blocks until the progress ticks to its end or the user
// cancels, and nothing here reports which of the two happened.
void InductionTuningForm::showProgress(int16_t taskCode, const std::string& caption, int intervalMs) {
  wizard::InductionProgress progress(m_link, taskCode, intervalMs);
  InductionProgressWindow window(progress, QString::fromStdString(caption), this);
  window.exec();
}

// Without an uploadAndPlot function the tuning gets an empty result.
std::optional<std::vector<double>> InductionTuningForm::uploadAndPlot(int magnitudePercent) {
  return m_uploadAndPlot ? m_uploadAndPlot(magnitudePercent) : std::nullopt;
}

}  // namespace kelvane::app
