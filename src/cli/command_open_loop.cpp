// The open loop test and the encoder decode inversion without a display: the same entries, checks, wait and
// plot analysis as the windows; the plot's series are summed up in the results instead of drawn.
#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>

#include "cli/cli_session.h"
#include "cli/command.h"
#include "cli/plot_files.h"
#include "commissioning/gathered_data.h"
#include "commissioning/gathered_data_driver.h"
#include "commissioning/gathered_data_upload.h"
#include "commissioning/invert_decode.h"
#include "commissioning/open_loop_test.h"
#include "commissioning/plot_builder.h"
#include "handover/test_records.h"
#include "link/controller_link.h"

namespace kelvane::cli {

namespace {
// The shared record, uploaded through the driver and analysed as the plot window would draw it.
class ConsolePlotter : public commissioning::GatherPlotter {
 public:
  // The reader reads through the command's link, and the calculations go through its driver; both
  // stay bound to this context for the plotter's life.
  explicit ConsolePlotter(CommandContext& context)
      : m_context(context), m_reader(*context.link), m_calculations(context.driver) {}
  commissioning::GatheredData& data() override { return m_data; }
  // Fills the shared record through the driver reader; any question the upload asks goes to the
  // command's dialogs.
  bool upload() override { return commissioning::UploadGatheredData(m_data, m_reader, m_context.dialogs); }
  // Every build replaces the last model, so a failed build leaves no model and plot reports false.
  bool plot(int32_t kind, const commissioning::MotorUnderTest& motor) override {
    m_model = commissioning::PlotBuilder(m_calculations, m_context.dialogs).build(m_data, kind, motor);
    return m_model.has_value();
  }
  const std::optional<commissioning::PlotModel>& model() const { return m_model; }

 private:
  CommandContext& m_context;
  commissioning::DriverGatherReader m_reader;
  commissioning::DriverResponseCalculations m_calculations;
  commissioning::GatheredData m_data;
  std::optional<commissioning::PlotModel> m_model;
};

// Gives the word for each outcome, used both in the results and in the error text; the empty
// string after the switch is returned only for a value outside the listed outcomes.
const char* outcomeName(commissioning::OpenLoopTest::Outcome outcome) {
  using Outcome = commissioning::OpenLoopTest::Outcome;
  switch (outcome) {
    case Outcome::Refused:
      return "refused";
    case Outcome::NoMotion:
      return "no motion allowed";
    case Outcome::Plotted:
      return "plotted";
    case Outcome::NoData:
      return "no data";
    case Outcome::StatusFlagSet:
      return "status flag set";
    case Outcome::Cancelled:
      return "cancelled";
    case Outcome::TimedOut:
      return "timed out";
    case Outcome::NoController:
      return "no controller";
    case Outcome::LinkLost:
      return "link lost";
    case Outcome::KillRefused:
      return "kill refused";
  }
  return "";
}
}  // namespace

// Runs the test and then records it in the history whatever the outcome. The plot is summed up and
// its files are written, and only then is the outcome turned into an exit status.
ExitStatus runOpenLoop(CommandContext& context) {
  ConsolePlotter plotter(context);
  commissioning::OpenLoopTest test(*context.link, plotter);
  commissioning::OpenLoopMotor motor;
  motor.motor = context.options.motor;
  // The entries stay as text, defaulting to 1 repetition, 500 and 5, so the test checks them as it
  // checks the window's fields.
  const commissioning::OpenLoopEntries entries{
      context.setting("repetitions", "1"), context.setting("time", "500"), context.setting("magnitude", "5")};
  using Outcome = commissioning::OpenLoopTest::Outcome;
  // Only a placeholder: run always assigns the real outcome.
  Outcome outcome = Outcome::Refused;
  {
    // Ctrl+C is the window's Ctrl+K: every motor killed, the test stops its wait and puts the motor back.
    const CancelOnInterrupt stop(context.waiter, [&test] { test.requestStop(); });
    outcome = test.run(motor, entries);
  }
  context.results["outcome"] = outcomeName(outcome);
  // A refused or failed test is kept too; it gets a null model when nothing was plotted.
  handover::keepTest(context.history, *context.link, motor.motor,
                     handover::openLoopRecord(entries, outcome, plotter.model() ? &*plotter.model() : nullptr,
                                              plotter.data().samplePeriodMs()));
  if (const auto& model = plotter.model()) {
    nlohmann::json series = nlohmann::json::array();
    for (const auto& s : model->chart.series) {
      // An empty series would have no minimum or maximum to dereference, so it is left out of both
      // the text and the results.
      if (s.values.empty()) continue;
      // For values {3, -1, 4}, low is -1 and high is 4, and the line reads "legend [unit]: -1 ..
      // 4".
      const auto [low, high] = std::minmax_element(s.values.begin(), s.values.end());
      series.push_back({{"legend", s.legend}, {"unit", s.unit}, {"minimum", *low}, {"maximum", *high}});
      context.out << (s.legend.empty() ? "series" : s.legend) << " [" << s.unit << "]: " << *low << " .. "
                  << *high << "\n";
    }
    context.results["series"] = series;
    context.results["title"] = model->chart.titles[commissioning::kMainTitle];
    context.results["warning"] = model->showWarning;
    context.results["advice"] = model->panelText;
    if (model->showWarning)
      context.out << "Warning: " << model->chart.titles[commissioning::kMainTitle] << "\n";
    // A plot file that cannot be written ends the command with Failure, even when the test itself
    // plotted.
    if (!savePlotFiles(context, *model, plotter.data().samplePeriodMs())) return ExitStatus::Failure;
  }
  switch (outcome) {
    case Outcome::Plotted:
      return ExitStatus::Done;
    case Outcome::Refused:
      context.error = "the open loop test was refused";
      return context.refused();
    case Outcome::LinkLost:
      context.error = "VEXA stopped answering during the open loop test";
      return ExitStatus::LinkFailure;
    case Outcome::KillRefused:
      context.error = "VEXA did not take the kill: the motor may still be energised";
      return ExitStatus::Failure;
    // Both outcomes mean the drive or the limits stopped the move, so both map to RefusedBySafety.
    case Outcome::NoMotion:
    case Outcome::StatusFlagSet:
      context.error = "an amplifier fault or a limit switch stopped the test";
      return ExitStatus::RefusedBySafety;
    // NoData, Cancelled, TimedOut and NoController end here, each as TestFailed with its outcome
    // word in the error.
    default:
      context.error = std::string("the open loop test ended: ") + outcomeName(outcome);
      return ExitStatus::TestFailed;
  }
}

ExitStatus runInvertDecode(CommandContext& context) {
  const std::string text = context.setting("channel", "");
  int channel = 0;
  // Any text that is not a whole number becomes 0, which the range check then refuses. For "3x",
  // used is 1 against a size of 2; an empty or out-of-range text throws.
  try {
    std::size_t used = 0;
    channel = std::stoi(text, &used);
    if (used != text.size()) channel = 0;
  } catch (const std::exception&) {
    channel = 0;
  }
  if (channel < 1 || channel > 16) {
    context.error = "--channel must name the encoder channel, 1 to 16";
    return ExitStatus::BadInput;
  }
  // An empty result means no decode was changed, and that is reported as a link failure.
  const auto inverted = commissioning::InvertDecode(*context.link, channel);
  if (!inverted) {
    context.error = "the decode was not changed";
    return ExitStatus::LinkFailure;
  }
  context.results = {{"variable", inverted->name}, {"value", inverted->value}};
  context.out << commissioning::invertedDecodeNotice(*inverted) << "\n";
  return ExitStatus::Done;
}

}  // namespace kelvane::cli
