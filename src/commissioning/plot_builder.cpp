/*
 * Dates plots and sends each plot request to the builder for its kind. build() takes the kind as a
 * raw integer and switches on it as PlotKind. A record without samples, or an integer that names
 * none of the cases, gives no plot.
 */
#include "commissioning/plot_builder.h"

#include <ctime>

#include "commissioning/plot_texts.h"

namespace kelvane::commissioning {

std::string dateStampLine(const std::string& dateAndTime) {
  return texts::kDateStampPrefix + dateAndTime;
}

std::string currentDateAndTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own struct rather than a shared static one.
  localtime_r(&now, &local);
  char text[64];
  // The locale's own date and time representation.
  const size_t length = std::strftime(text, sizeof text, "%x %X", &local);
  // strftime returns 0 when the text does not fit in 64 characters, which gives an empty stamp
  // rather than unfilled bytes.
  return std::string(text, length);
}

PlotBuilder::PlotBuilder(ResponseCalculations& calculations, link::Dialogs& dialogs,
                         std::function<std::string()> dateAndTime)
    : m_calculations(calculations), m_dialogs(dialogs), m_dateAndTime(std::move(dateAndTime)) {}

std::optional<PlotModel> PlotBuilder::build(const GatheredData& data, int32_t kind,
                                            const MotorUnderTest& motor) {
  // Every builder indexes samples from 0, so an empty record stops here.
  if (data.sampleCount < 1) return std::nullopt;
  switch (static_cast<PlotKind>(kind)) {
    case PlotKind::Step:
      return buildStep(data, false);
    case PlotKind::StepWithEffort:
      return buildStep(data, true);
    case PlotKind::ParabolicVelocity:
    case PlotKind::ParabolicPosition:
    case PlotKind::ParabolicAcceleration:
      return buildParabolic(data, static_cast<PlotKind>(kind));
    case PlotKind::OpenLoop:
      return buildOpenLoop(data, motor);
  }
  // Reached only when kind matches no PlotKind case.
  return std::nullopt;
}

}  // namespace kelvane::commissioning
