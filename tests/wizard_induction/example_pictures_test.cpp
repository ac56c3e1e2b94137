// The three example pictures of the slip gain tuning, drawn from the simulated induction motor with a
// well-tuned, a low and a high slip gain. KELVANE_EXAMPLE_PICTURES=<folder> writes them there as
// mad0.png .. mad2.png (the program's built-in pictures come from such a run); without it they are drawn to
// a temporary folder and checked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "app/plot/chart_adapter.h"
#include "app/plot/chart_binding.h"
#include "commissioning/plot_model.h"
#include "gui_application.h"
#include "induction_sim_run.h"
#include "link/dialogs.h"
#include "scripted_dialogs.h"

namespace kelvane::testing {
namespace {

class NoCalculations : public commissioning::ResponseCalculations {
 public:
  std::array<std::string, 6> stepStatistics(const std::vector<int32_t>&, int32_t, int32_t, int32_t) override {
    return {};
  }
  Extremes differentiate(std::vector<int32_t>&, int32_t, int32_t) override { return {}; }
};

TEST(ExamplePicturesTest, EachSlipGainDrawsItsCurve) {
  guiApplication();
  const int slipGains[3] = {kOrientingSlipGain, kOrientingSlipGain / 5, kOrientingSlipGain * 5};
  const char* titles[3] = {"Fig 1: slip gain well tuned (Ix78 = 14856)", "Fig 2: slip gain low (Ix78 = 2971)",
                           "Fig 3: slip gain high (Ix78 = 74280)"};
  QTemporaryDir temp;
  const QString wanted = qEnvironmentVariable("KELVANE_EXAMPLE_PICTURES");
  const QDir folder(wanted.isEmpty() ? temp.path() : wanted);
  for (int i = 0; i < 3; ++i) {
    InductionSimRun run;
    ASSERT_TRUE(run.move(slipGains[i], 10, 400)) << i;
    ScriptedDialogs dialogs;
    NoCalculations calculations;
    commissioning::MotorUnderTest motor;
    motor.commutated = true;
    motor.slipGainTest = true;
    auto model = commissioning::PlotBuilder(calculations, dialogs, [] {
                   return std::string();
                 }).build(run.data, 48, motor);
    ASSERT_TRUE(model.has_value()) << i;
    model->chart.titles[commissioning::kDateStampTitle] = "";
    model->chart.titles[commissioning::kBottomTitle] = titles[i];
    QWidget host;
    app::ChartAdapter chart(&host);
    app::drawChart(chart, model->chart);
    const QString path = folder.filePath(QStringLiteral("mad%1.png").arg(i));
    ASSERT_TRUE(chart.savePng(path, 800, 500)) << i;
    EXPECT_FALSE(QImage(path).isNull()) << i;
  }
}

}  // namespace
}  // namespace kelvane::testing
