/*
 * Opens the commissioning and protection windows for the current motor and keeps what they need
 * between openings. The plot window is created on first use, and the current protection answers
 * and absolute encoder types are kept per motor. The constructor enables and wires four panel
 * buttons by name and finds the decode label. Each show method reads the link's current motor,
 * builds a modal form from that motor's setup record and runs it. Results are copied back into the
 * record or announced through onDecodeChanged.
 */
#include "app/commissioning/commissioning_windows.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QWidget>

#include "app/commissioning/abs_enc_form.h"
#include "app/commissioning/induction_windows.h"
#include "app/commissioning/open_loop_form.h"
#include "app/plot/gathered_data_plots.h"
#include "app/tuning/current_protection_form.h"
#include "commissioning/invert_decode.h"
#include "link/controller_link.h"
#include "link/install_paths.h"
#include "wizard/induction_texts.h"
#include "wizard/motor_setup.h"

namespace kelvane::app {

namespace {

// A panel button that now has its action: enabled and wired.
void bindButton(QWidget* panels, const char* name, QObject* context, std::function<void()> action) {
  // A missing panel or button is skipped without a message.
  if (panels == nullptr) return;
  auto* button = panels->findChild<QPushButton*>(QString::fromLatin1(name));
  if (button == nullptr) return;
  button->setEnabled(true);
  button->setToolTip(QString());
  // Connected with this object as context, so the connection ends when this object is destroyed.
  QObject::connect(button, &QPushButton::clicked, context, [action = std::move(action)] { action(); });
}

constexpr int16_t kInductionMotor = 3;
constexpr int kMagnetizingCurrentSuffix = 77;  // Ix77

}  // namespace

CommissioningWindows::CommissioningWindows(link::ControllerLink& link, wizard::MotorSetup& setup,
                                           QWidget* panels, QWidget* window)
    : QObject(window), m_link(link), m_setup(setup), m_window(window) {
  bindButton(panels, "cmdOLM", this, [this] { showOpenLoopTest(); });
  bindButton(panels, "cmdInvDir", this, [this] { invertCommutationDecode(); });
  bindButton(panels, "SlipGainButton", this, [this] { showSlipGainEstimate(); });
  bindButton(panels, "SlipTuneButton", this, [this] { showSlipTuning(); });
  // Held in a QPointer, so it reads as null once the label is destroyed.
  if (panels != nullptr) m_commDecodeLabel = panels->findChild<QLabel*>(QStringLiteral("lblcomdcd"));
}

CommissioningWindows::~CommissioningWindows() = default;

GatheredDataPlots& CommissioningWindows::plots() {
  // Created on first use; the parent is null if the window is already gone.
  if (!m_plots) m_plots = std::make_unique<GatheredDataPlots>(m_link, m_window.data());
  return *m_plots;
}

void CommissioningWindows::showOpenLoopTest() {
  // Passed as a function, so the form takes the current motor and its record whenever it calls it.
  auto motorUnderTest = [this] {
    const int motor = m_link.CurrentMotor();
    const wizard::MotorSetupRecord& r = m_setup[motor];
    commissioning::OpenLoopMotor m;
    m.motor = motor;
    m.page = m_setup.PageOfMotor(motor);
    // Any value other than kFalse counts as commutated.
    m.plot.commutated = r.Commutated != wizard::kFalse;
    m.plot.commChannel = r.CommChannel;
    m.plot.positionChannel = r.PositionChannel;
    m.plot.velocityChannel = r.VelocityChannel;
    return m;
  };
  OpenLoopForm form(m_link, plots(), motorUnderTest, m_window.data());
  form.testHistory = testHistory;
  form.exec();
  // Called however the form was closed, since the plot may have changed a decode.
  if (onDecodeChanged) onDecodeChanged();
}

void CommissioningWindows::invertCommutationDecode() {
  const int motor = m_link.CurrentMotor();
  wizard::MotorSetupRecord& r = m_setup[motor];
  const auto inverted = commissioning::invertCommutationDecode(m_link, r.CommChannel);
  // Nothing changed: no label update and no callback.
  if (!inverted) return;
  if (m_commDecodeLabel) m_commDecodeLabel->setText(QString::fromStdString(inverted->label));
  r.StoredDecode = inverted->decode;
  if (onDecodeChanged) onDecodeChanged();
}

void CommissioningWindows::showCurrentProtection() {
  const int motor = m_link.CurrentMotor();
  const wizard::MotorSetupRecord& r = m_setup[motor];
  double magnetizing = 0.0;
  if (r.MotorType == kInductionMotor && m_link.isOpen()) {
    // Motor 3 reads I377.
    magnetizing = m_link.getIVariableLong(motor * 100 + kMagnetizingCurrentSuffix);
  }
  const float storedI10 = m_setup.globals().I10;
  // A stored I10 comes first, then the controller's value, and 0 when there is neither.
  const int32_t i10 = wizard::isSet(storedI10) ? static_cast<int32_t>(storedI10)
                      : m_link.isOpen()        ? m_link.getIVariableLong(10)
                                               : 0;
  // The answers are indexed by motor number (index 0 is unused) and kept between openings.
  CurrentProtectionForm form(m_link, motor, m_protectionAnswers.at(size_t(motor)), magnetizing, i10,
                             m_window.data());
  form.exec();
  // The record keeps what was written, for the I-variable list.
  if (const auto& s = form.written()) {
    wizard::MotorSetupRecord& record = m_setup[motor];
    record.OutputLimit = static_cast<float>(s->ix69);
    record.I2TLimit = static_cast<float>(s->ix57);
    record.I2TTime = static_cast<float>(s->ix58);
  }
}

void CommissioningWindows::showAbsoluteEncoder() {
  // The form gets a reference into the array, so its clicks are kept for the next opening.
  AbsEncForm form(m_absoluteEncoderType.at(size_t(m_link.CurrentMotor())), m_window.data());
  form.exec();
}

void CommissioningWindows::showSlipGainEstimate() {
  const int motor = m_link.CurrentMotor();
  // The notice comes before the estimate form opens.
  m_link.dialogs().ShowMessage(wizard::texts::kEstimateAnnouncement, wizard::texts::kNoticeTitle,
                               link::style::kInformation);
  InductionEstimateForm form(m_link, motor, m_setup[motor].Poles, m_window.data());
  form.exec();
}

void CommissioningWindows::showSlipTuning() {
  const int motor = m_link.CurrentMotor();
  wizard::MotorSetupRecord& r = m_setup[motor];
  // r is captured by reference; this holds because the lambda runs only during form.exec() below.
  auto uploadAndPlot = [this, &r](int magnitude) -> std::optional<std::vector<double>> {
    GatheredDataPlots& p = plots();
    commissioning::GatheredData& data = p.data();
    data.source(1).scaleFactor = 1.0f / 3072;
    data.source(2).scaleFactor = 1.0f / 3072;
    data.source(3).scaleFactor = 1.0f / 256;
    data.stepSize = magnitude;
    data.repetitions = 1;
    // A failed upload gives nullopt and nothing is plotted.
    if (!p.upload()) return std::nullopt;
    commissioning::MotorUnderTest plotted;
    plotted.commutated = true;
    plotted.commChannel = r.CommChannel;
    plotted.positionChannel = r.PositionChannel;
    plotted.velocityChannel = r.VelocityChannel;
    plotted.slipGainTest = true;
    p.window().setWindowModality(Qt::ApplicationModal);
    // "See examples" opens the example plots over the plot window.
    p.window().setSeeExamplesAction([this] {
      ExamplePlotsForm examples(&plots().window());
      examples.exec();
    });
    p.plot(static_cast<int32_t>(commissioning::PlotKind::OpenLoop), plotted);
    // The tuning form gets the open loop velocity of the gathered data.
    return commissioning::openLoopVelocity(data);
  };
  // link::outputFile resolves the file name from the application directory and the writable app
  // data location.
  const std::string file = link::outputFile(
      QCoreApplication::applicationDirPath().toStdString(),
      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString(), "SGfile6.txt");
  InductionTuningForm form(m_link, motor, r, uploadAndPlot, file, m_window.data());
  form.exec();
}

void CommissioningWindows::stopPlotWarning() {
  // Does nothing when the plot window was never created.
  if (m_plots) m_plots->window().stopWarning();
}

}  // namespace kelvane::app
