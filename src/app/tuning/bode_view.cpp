/*
 * Draws a tuning::BodeModel into one QCustomPlot as a title, three stacked panels (magnitude,
 * phase and coherence) on a shared logarithmic frequency axis, and a readout line. Each show()
 * call discards the previous layout, graphs and items and rebuilds everything, so show() can be
 * called repeatedly with new models. savePng renders the current plot to a file at a given size.
 */
#include "app/tuning/bode_view.h"

#include <qcustomplot.h>

#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/plot/chart_adapter.h"

namespace kelvane::app {

namespace {

// Copies the values element by element into a QVector for QCustomPlot's setData.
QVector<double> qv(const std::vector<double>& v) {
  return QVector<double>(v.begin(), v.end());
}

void styleAxis(QCPAxis* axis) {
  const QColor fg = chartForeground();
  axis->setBasePen(QPen(fg));
  axis->setTickPen(QPen(fg));
  axis->setSubTickPen(QPen(fg));
  axis->setTickLabelColor(fg);
  axis->setLabelColor(fg);
  axis->grid()->setPen(QPen(QColor(90, 90, 90), 0, Qt::DotLine));
  axis->grid()->setSubGridVisible(false);
}

// Adds a new axis rect at the given layout row in column 0; logX switches the bottom axis to a
// logarithmic scale with a log ticker and "gb" number formatting.
QCPAxisRect* addRect(QCustomPlot* plot, int row, const QString& yLabel, bool logX, const QString& xLabel) {
  auto* rect = new QCPAxisRect(plot);
  plot->plotLayout()->addElement(row, 0, rect);
  QCPAxis* x = rect->axis(QCPAxis::atBottom);
  QCPAxis* y = rect->axis(QCPAxis::atLeft);
  if (logX) {
    x->setScaleType(QCPAxis::stLogarithmic);
    QSharedPointer<QCPAxisTickerLog> ticker(new QCPAxisTickerLog);
    x->setTicker(ticker);
    x->setNumberFormat("gb");
  }
  x->setLabel(xLabel);
  y->setLabel(yLabel);
  styleAxis(x);
  styleAxis(y);
  rect->setBackground(chartBackground());
  return rect;
}

QCPGraph* addCurve(QCustomPlot* plot, QCPAxisRect* rect, const std::vector<double>& x,
                   const std::vector<double>& y, const QPen& pen, const QString& name) {
  QCPGraph* g = plot->addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
  // The true argument tells QCustomPlot the keys are already sorted, so frequencies must arrive in
  // ascending order.
  g->setData(qv(x), qv(y), true);
  g->setPen(pen);
  g->setName(name);
  return g;
}

// The overlay colours cycle: overlay k uses colour k % 3, so a fourth overlay reuses the first
// colour.
const QColor kOverlayColours[] = {QColor(255, 220, 0), QColor(0, 200, 255), QColor(255, 90, 200)};

}  // namespace

BodeView::BodeView(QWidget* parent) : QWidget(parent), m_plot(new QCustomPlot(this)) {
  setObjectName("BodeView");
  m_plot->setObjectName("BodePlot");
  // Graphs join the legend of their own panel, not the plot's default one (gone with its layout).
  m_plot->setAutoAddPlottableToLegend(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_plot);
  setMinimumSize(640, 520);
}

void BodeView::show(const tuning::BodeModel& m) {
  QCustomPlot* p = m_plot;
  // Clearing the plot layout removes the old axis rects and legend as well, which is why every
  // element is created again below.
  p->clearItems();
  p->clearGraphs();
  p->plotLayout()->clear();
  p->setBackground(chartBackground());
  const QColor fg = chartForeground();

  auto* title = new QCPTextElement(p, QString::fromStdString(m.title), QFont("sans", 11, QFont::Bold));
  title->setTextColor(fg);
  p->plotLayout()->addElement(0, 0, title);
  QCPAxisRect* mag = addRect(p, 1, QString::fromStdString("Magnitude (" + m.magnitudeUnit + ")"), true, "");
  QCPAxisRect* phase = addRect(p, 2, "Phase (deg)", true, "");
  QCPAxisRect* coh = addRect(p, 3, "Coherence", true, "Frequency (Hz)");
  p->plotLayout()->setRowStretchFactor(0, 0.05);
  p->plotLayout()->setRowStretchFactor(1, 1.0);
  p->plotLayout()->setRowStretchFactor(2, 0.7);
  p->plotLayout()->setRowStretchFactor(3, 0.35);
  auto* readout = new QCPTextElement(p, QString::fromStdString(m.readout), QFont("sans", 9));
  readout->setTextColor(fg);
  p->plotLayout()->addElement(4, 0, readout);
  // The three panels share the frequency axis and their left margins line up.
  auto* margins = new QCPMarginGroup(p);
  // The left and right margins are grouped so that all three panels line up, even when their tick
  // labels differ in width.
  for (QCPAxisRect* r : {mag, phase, coh}) r->setMarginGroup(QCP::msLeft | QCP::msRight, margins);

  const auto& f = m.frequencyHz;
  for (std::size_t k = 0; k < m.overlays.size(); ++k) {
    // The first overlay is dashed only when there are several; a single overlay is drawn solid.
    const QPen pen(kOverlayColours[k % 3], 1.4,
                   k == 0 && m.overlays.size() > 1 ? Qt::DashLine : Qt::SolidLine);
    const QString name = QString::fromStdString(m.overlays[k].legend);
    addCurve(p, mag, f, m.overlays[k].magnitudeDb, pen, name);
    addCurve(p, phase, f, m.overlays[k].phaseDeg, pen, name);
  }
  // The measured curves are added after the overlays, so they are drawn on top of them.
  addCurve(p, mag, f, m.measured.magnitudeDb, QPen(fg, 1.6), QString::fromStdString(m.measured.legend));
  addCurve(p, phase, f, m.measured.phaseDeg, QPen(fg, 1.6), QString::fromStdString(m.measured.legend));
  addCurve(p, coh, f, m.coherence, QPen(QColor(120, 255, 120), 1.2), "Coherence");

  // Legend inside the magnitude panel.
  auto* legend = new QCPLegend;
  mag->insetLayout()->addElement(legend, Qt::AlignTop | Qt::AlignRight);
  legend->setLayer("legend");
  legend->setBrush(QBrush(QColor(30, 30, 30, 220)));
  legend->setTextColor(fg);
  legend->setBorderPen(QPen(fg));
  // Only graphs on the magnitude panel are added, so each name appears once in the legend, not
  // once per panel.
  for (int i = 0; i < p->graphCount(); ++i) {
    if (p->graph(i)->valueAxis() == mag->axis(QCPAxis::atLeft)) p->graph(i)->addToLegend(legend);
  }

  // These rescales are then overridden for the frequency axes, for the magnitude axis when
  // measured data exists, and for coherence.
  for (QCPAxisRect* r : {mag, phase, coh}) r->axis(QCPAxis::atLeft)->rescale(true);
  if (!f.empty()) {
    for (QCPAxisRect* r : {mag, phase, coh}) r->axis(QCPAxis::atBottom)->setRange(f.front(), f.back());
  }
  // The magnitude panel shows the measurement, not the overlays' far tails.
  if (!m.measured.magnitudeDb.empty()) {
    const auto [lo, hi] = std::minmax_element(m.measured.magnitudeDb.begin(), m.measured.magnitudeDb.end());
    // Example: measured data from -32 to 12 dB gives a range of -37 to 20; data from -3 to 2 dB is
    // widened to -15 to 13.
    mag->axis(QCPAxis::atLeft)->setRange(std::min(*lo, -10.0) - 5, std::max(*hi, 5.0) + 8);
  }
  coh->axis(QCPAxis::atLeft)->setRange(0, 1.05);

  // Marked resonances (red) and anti-resonances (orange): a line through the panels and the frequency.
  auto mark = [&](const tuning::BodeMarker& marker, const QColor& colour, bool above) {
    auto* line = new QCPItemStraightLine(p);
    line->setClipAxisRect(mag);
    line->point1->setAxes(mag->axis(QCPAxis::atBottom), mag->axis(QCPAxis::atLeft));
    line->point2->setAxes(mag->axis(QCPAxis::atBottom), mag->axis(QCPAxis::atLeft));
    line->point1->setCoords(marker.hz, 0);
    line->point2->setCoords(marker.hz, 1);
    line->setPen(QPen(colour, 1, Qt::DashLine));
    auto* text = new QCPItemText(p);
    text->setClipAxisRect(mag);
    text->position->setAxes(mag->axis(QCPAxis::atBottom), mag->axis(QCPAxis::atLeft));
    text->position->setCoords(marker.hz, marker.magnitudeDb + (above ? 4 : -4));
    text->setPositionAlignment((above ? Qt::AlignBottom : Qt::AlignTop) | Qt::AlignHCenter);
    text->setText(QString::fromStdString(marker.label));
    text->setColor(colour);
    text->setObjectName("ResonanceMarker");
  };
  for (const auto& r : m.resonances) mark(r, QColor(255, 70, 70), true);
  for (const auto& a : m.antiResonances) mark(a, QColor(255, 160, 40), false);
  p->replot();
}

// The widget keeps the new size after the export; the PNG is saved at exactly width by height.
bool BodeView::savePng(const QString& path, int width, int height) {
  m_plot->resize(width, height);
  m_plot->replot();
  return m_plot->savePng(path, width, height);
}

}  // namespace kelvane::app
