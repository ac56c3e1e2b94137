#include "app/plot/chart_adapter.h"

#include <qcustomplot.h>

#include <algorithm>

namespace kelvane::app {

QColor chartBackground() {
  return QColor(0, 0, 0);
}
QColor chartForeground() {
  return QColor(220, 220, 220);
}

namespace {

void styleAxis(QCPAxis* axis) {
  const QColor fg = chartForeground();
  axis->setBasePen(QPen(fg));
  axis->setTickPen(QPen(fg));
  axis->setSubTickPen(QPen(fg));
  axis->setTickLabelColor(fg);
  axis->setLabelColor(fg);
  axis->grid()->setPen(QPen(QColor(70, 70, 70), 0, Qt::DotLine));
  axis->grid()->setZeroLinePen(QPen(QColor(110, 110, 110)));
}

}  // namespace

ChartAdapter::ChartAdapter(QWidget* parent, const QString& objectName) : m_plot(new QCustomPlot(parent)) {
  m_plot->setObjectName(objectName);
  m_plot->setBackground(QBrush(QColor(24, 24, 24)));
  m_plot->axisRect()->setBackground(QBrush(chartBackground()));
  for (QCPAxis* axis : {m_plot->xAxis, m_plot->yAxis, m_plot->yAxis2}) styleAxis(axis);
  m_plot->xAxis->setLabel(QStringLiteral("Time (ms)"));
  m_plot->legend->setVisible(true);
  m_plot->legend->setBrush(QBrush(QColor(40, 40, 40, 220)));
  m_plot->legend->setBorderPen(QPen(chartForeground()));
  m_plot->legend->setTextColor(chartForeground());
  m_plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);

  const QFont base = m_plot->font();
  for (int i = 0; i < kTitlePositions; ++i) {
    QFont font = base;
    if (i == 2) font.setPointSizeF(base.pointSizeF() * 1.25), font.setBold(true);
    if (i == 3) font.setFamily(QStringLiteral("Monospace")), font.setStyleHint(QFont::TypeWriter);
    m_titles[i] = new QCPTextElement(m_plot, QString(), font);
    m_titles[i]->setTextColor(chartForeground());
    m_titles[i]->setTextFlags(i == 3 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    m_titles[i]->setVisible(false);
  }
  // Position 1 is the axis label, not a row of its own.
  relayoutTitles();
}

void ChartAdapter::relayoutTitles() {
  QCPLayoutGrid* layout = m_plot->plotLayout();
  for (int i : {0, 2, 3}) {
    if (m_titles[i]->layout() == layout) layout->take(m_titles[i]);
  }
  layout->simplify();
  // Top rows first (date stamp above the main title), the bottom text under the axis rectangle.
  int row = 0;
  for (int i : {0, 2}) {
    m_titles[i]->setVisible(!m_titleTexts[i].isEmpty());
    if (m_titleTexts[i].isEmpty()) continue;
    layout->insertRow(row);
    layout->addElement(row, 0, m_titles[i]);
    ++row;
  }
  m_titles[3]->setVisible(!m_titleTexts[3].isEmpty());
  if (!m_titleTexts[3].isEmpty()) {
    layout->insertRow(layout->rowCount());
    layout->addElement(layout->rowCount() - 1, 0, m_titles[3]);
  }
  m_titles[1]->setVisible(false);
  m_plot->yAxis->setLabel(m_titleTexts[1]);
}

void ChartAdapter::clear() {
  m_plot->clearGraphs();
  m_titleTexts = {};
  for (QCPTextElement* t : m_titles) t->setText(QString());
  relayoutTitles();
  m_pointCount = 0;
  m_lastLabelIndex = 0;
  m_plot->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
  m_plot->yAxis2->setVisible(false);
  m_plot->yAxis2->setTickLabelColor(chartForeground());
  setValueAxis(Side::Left, std::nullopt);
}

void ChartAdapter::setTimeAxisLabel(const QString& text) {
  m_plot->xAxis->setLabel(text);
}

void ChartAdapter::setRightAxisLabel(const QString& text) {
  m_plot->yAxis2->setLabel(text);
}

QString ChartAdapter::axisLabel(Side side) const {
  return side == Side::Right ? m_plot->yAxis2->label() : m_plot->yAxis->label();
}

QString ChartAdapter::timeAxisLabel() const {
  return m_plot->xAxis->label();
}

void ChartAdapter::setTitle(int position, const QString& text) {
  if (position < 0 || position >= kTitlePositions) return;
  m_titleTexts[position] = text;
  m_titles[position]->setText(text);
  relayoutTitles();
}

QString ChartAdapter::title(int position) const {
  return position >= 0 && position < kTitlePositions ? m_titleTexts[position] : QString();
}

void ChartAdapter::addSeries(const QString& legend, const std::vector<double>& values, const QColor& colour,
                             Side side) {
  QCPAxis* valueAxis = side == Side::Right ? m_plot->yAxis2 : m_plot->yAxis;
  if (side == Side::Right) m_plot->yAxis2->setVisible(true);
  QCPGraph* graph = m_plot->addGraph(m_plot->xAxis, valueAxis);
  QVector<double> keys(static_cast<int>(values.size()));
  QVector<double> data(static_cast<int>(values.size()));
  for (int k = 0; k < keys.size(); ++k) keys[k] = k, data[k] = values[static_cast<size_t>(k)];
  graph->setData(keys, data, true);
  // The first curve (the command) is drawn wider, so it still shows where a good response lies on it.
  graph->setPen(QPen(colour, m_plot->graphCount() == 1 ? 3.0 : 1.5));
  // The right axis speaks for the curve drawn against it.
  if (side == Side::Right) m_plot->yAxis2->setTickLabelColor(colour);
  // A single sample is a point, not a line.
  if (values.size() == 1) {
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, colour, 9));
  }
  graph->setName(legend);
  if (legend.isEmpty()) graph->removeFromLegend();
  m_pointCount = std::max(m_pointCount, static_cast<int>(values.size()));
  fitXAxis();
}

int ChartAdapter::seriesCount() const {
  return m_plot->graphCount();
}

void ChartAdapter::setPointLabels(const std::vector<std::pair<int, QString>>& labels) {
  if (labels.empty()) {
    m_plot->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    m_lastLabelIndex = 0;
  } else {
    QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
    for (const auto& [index, text] : labels) ticker->addTick(index, text);
    m_plot->xAxis->setTicker(ticker);
    m_lastLabelIndex = labels.back().first;
  }
  fitXAxis();
}

void ChartAdapter::fitXAxis() {
  // The axis runs to the last label when that lies past the last sample, so it ends on a round time.
  const double end = std::max({m_pointCount - 1, m_lastLabelIndex, 1});
  // A lone sample would sit on the frame: start half a point early so its dot shows whole.
  m_plot->xAxis->setRange(m_pointCount == 1 ? -0.5 : 0.0, end);
}

void ChartAdapter::setValueAxis(Side side, const std::optional<Bounds>& bounds) {
  QCPAxis* axis = side == Side::Right ? m_plot->yAxis2 : m_plot->yAxis;
  if (!bounds) {
    axis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    bool first = true;
    for (int i = 0; i < m_plot->graphCount(); ++i) {
      QCPGraph* graph = m_plot->graph(i);
      if (graph->valueAxis() != axis) continue;
      graph->rescaleValueAxis(!first, true);
      first = false;
    }
    // A little room above and below, so no curve runs along the frame.
    if (!first) axis->scaleRange(1.08);
    return;
  }
  axis->setRange(bounds->minimum, bounds->maximum);
  if (bounds->step > 0.0) {
    QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
    ticker->setTickStep(bounds->step);
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    // No more than about twenty ticks, whatever the step: labels must stay readable.
    const double ticks = (bounds->maximum - bounds->minimum) / bounds->step;
    if (ticks > 20) ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    axis->setTicker(ticker);
  } else {
    axis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
  }
}

void ChartAdapter::replot() {
  m_plot->replot();
}

bool ChartAdapter::savePng(const QString& path, int width, int height) {
  return m_plot->savePng(path, width, height);
}

}  // namespace kelvane::app
