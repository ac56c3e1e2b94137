/*
 * Builds the plot model for one kind and reports it through shown, even when empty. Only a
 * non-empty model points the window at data, fills it and brings it forward.
 */
#include "app/plot/plot_gathered_data.h"

namespace kelvane::app {

bool PlotGatheredData(PlotForm& form, commissioning::PlotBuilder& builder,
                      const commissioning::GatheredData& data, int32_t kind,
                      const commissioning::MotorUnderTest& motor,
                      std::optional<commissioning::PlotModel>* shown) {
  const auto model = builder.build(data, kind, motor);
  if (shown) *shown = model;
  if (!model) return false;
  form.setGatheredData(&data);
  form.showModel(*model);
  form.show();
  form.raise();
  form.activateWindow();
  return true;
}

}  // namespace kelvane::app
