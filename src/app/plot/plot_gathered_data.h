#pragma once
// PlotGatheredData: analyses the shared gathered-data record for one plot kind and shows it in the plot
// window.

#include <cstdint>
#include <optional>

#include "app/plot/plot_form.h"
#include "commissioning/plot_builder.h"

namespace kelvane::app {

// Fills and shows the window; false (window left as it was) for a kind that draws nothing or a plot the user
// abandoned. The window keeps a pointer to data for "Save plot...". shown, when given, receives what was
// drawn.
bool PlotGatheredData(PlotForm& form, commissioning::PlotBuilder& builder,
                      const commissioning::GatheredData& data, int32_t kind,
                      const commissioning::MotorUnderTest& motor = {},
                      std::optional<commissioning::PlotModel>* shown = nullptr);

}  // namespace kelvane::app
