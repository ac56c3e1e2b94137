#pragma once
// The Bode view: magnitude (dB) and phase (deg) against frequency (Hz, log axis) with the coherence below,
// the filter and loop overlays, the marked resonances and the closed-loop read-out of a tuning::BodeModel.

#include <QString>
#include <QWidget>

#include "tuning/bode_model.h"

class QCustomPlot;

namespace kelvane::app {

class BodeView : public QWidget {
  Q_OBJECT
 public:
  explicit BodeView(QWidget* parent = nullptr);
  void show(const tuning::BodeModel& model);
  using QWidget::show;
  QCustomPlot* plot() const { return m_plot; }
  // Draws now (also when not shown) and writes a PNG of the given size; false when it cannot be written.
  bool savePng(const QString& path, int width, int height);

 private:
  QCustomPlot* m_plot;
};

}  // namespace kelvane::app
