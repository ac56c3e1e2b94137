#pragma once
// The program's one gathered-data record with its upload and its plot window: what the open-loop test, the
// induction motor tuning and the tuning windows call after a test has gathered.

#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/plot/plot_form.h"
#include "commissioning/gathered_data.h"
#include "commissioning/gathered_data_driver.h"
#include "commissioning/open_loop_test.h"
#include "commissioning/plot_builder.h"

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::app {

class GatheredDataPlots : public commissioning::GatherPlotter {
 public:
  // Upload and calculations through the link's own driver. parent: the window the plot first opens over (the
  // plot is a top-level window of its own, so no modal window over parent blocks it).
  explicit GatheredDataPlots(link::ControllerLink& link, QWidget* parent = nullptr);
  ~GatheredDataPlots() override;

  // The shared record: callers set the scale factors, step size and repetitions before upload().
  commissioning::GatheredData& data() override { return m_data; }
  const commissioning::GatheredData& data() const { return m_data; }

  // Reads the gathered samples back; false when no controller is open or nothing was gathered.
  bool upload() override;
  // upload(), and on failure the message every caller shows ("Error", exclamation).
  bool uploadOrReport();
  // Analyses the record and shows it in the plot window (created on first use, then reused); false when the
  // kind draws nothing or the user abandoned the plot.
  bool plot(int32_t kind, const commissioning::MotorUnderTest& motor = {}) override;
  PlotForm& window();
  // What the last plot() drew; empty when it drew nothing or forgetShown() came after it.
  const std::optional<commissioning::PlotModel>& shown() const { return m_shown; }
  void forgetShown() { m_shown.reset(); }

 private:
  link::ControllerLink& m_link;
  commissioning::DriverGatherReader m_reader;
  commissioning::DriverResponseCalculations m_calculations;
  commissioning::PlotBuilder m_builder;
  commissioning::GatheredData m_data;
  QPointer<QWidget> m_parent;
  std::unique_ptr<PlotForm> m_window;
  std::optional<commissioning::PlotModel> m_shown;
};

}  // namespace kelvane::app
