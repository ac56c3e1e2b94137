#include "app/plot/gathered_data_plots.h"

#include "app/plot/plot_gathered_data.h"
#include "commissioning/gathered_data_upload.h"
#include "commissioning/plot_texts.h"
#include "link/controller_link.h"

namespace kelvane::app {

GatheredDataPlots::GatheredDataPlots(link::ControllerLink& link, QWidget* parent)
    : m_link(link),
      m_reader(link),
      m_calculations(link.driver()),
      m_builder(m_calculations, link.dialogs()),
      m_parent(parent) {}

GatheredDataPlots::~GatheredDataPlots() = default;

bool GatheredDataPlots::upload() {
  return commissioning::UploadGatheredData(m_data, m_reader, m_link.dialogs());
}

bool GatheredDataPlots::uploadOrReport() {
  if (upload()) return true;
  m_link.dialogs().ShowMessage(commissioning::texts::kNoGatheredData,
                               commissioning::texts::kNoGatheredDataTitle, link::style::kExclamation);
  return false;
}

PlotForm& GatheredDataPlots::window() {
  // A window of its own, not a child of the window that ran the test: a tuning window blocks its own parents
  // while it runs, and the plot must stay usable beside it.
  if (!m_window) m_window = std::make_unique<PlotForm>(m_link.dialogs(), nullptr);
  return *m_window;
}

bool GatheredDataPlots::plot(int32_t kind, const commissioning::MotorUnderTest& motor) {
  PlotForm& form = window();
  if (!form.isVisible() && m_parent)
    form.move(m_parent->window()->frameGeometry().topLeft() + QPoint(40, 40));
  return PlotGatheredData(form, m_builder, m_data, kind, motor, &m_shown);
}

}  // namespace kelvane::app
