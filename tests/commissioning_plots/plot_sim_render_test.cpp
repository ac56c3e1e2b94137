// The plot window drawn offscreen from real runs on the simulated controller: every curve must be on the
// picture, the warning up when the encoder counts backwards. KELVANE_SHOTS=<folder> keeps the pictures.

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

#include "app/plot/plot_form.h"
#include "app/plot/plot_gathered_data.h"
#include "plot_gui_fixture.h"
#include "sim_run_fixture.h"

namespace kelvane::testing {
namespace {

// These must match the colours used in the synthetic render test, since both count pixels near
// them with a tolerance of 30.
const QColor kWhite(255, 255, 255), kRed(255, 40, 40), kYellow(255, 255, 0);

// One window per plot kind: the colours that must each show more than 150 pixels, and whether the
// WarningTxt label must be visible.
struct Shot {
  const char* name;
  int32_t kind;
  int encoderDirection;  // open loop only
  std::vector<QColor> colours;
  bool warning;
};

TEST(PlotFromSimulatorRenderTest, EveryKindIsDrawnFromARealRun) {
  guiApplication();
  const Shot shots[] = {
      {"sim_step", 1, 1, {kWhite, kRed}, false},
      {"sim_step_effort", 1024, 1, {kWhite, kRed, kYellow}, false},
      {"sim_parabolic_velocity", 2048, 1, {kWhite, kRed, kYellow}, false},
      {"sim_parabolic_position", 4096, 1, {kWhite, kRed, kYellow}, false},
      {"sim_open_loop", 48, 1, {kWhite, kYellow}, false},
      {"sim_open_loop_reversed", 48, -1, {kWhite, kYellow}, true},
  };
  QTemporaryDir temp;
  const QString keep = shotFolder();
  // Pictures go into KELVANE_SHOTS if it is set; otherwise they go into the temporary folder,
  // which is removed afterwards.
  const QDir folder(keep.isEmpty() ? temp.path() : keep);
  for (const Shot& shot : shots) {
    SimRun run;
    // Kind 48 is the open-loop test. Every other kind comes from a closed-loop move, which is
    // parabolic for kinds 2048 and 4096.
    if (shot.kind == 48) {
      ASSERT_NO_FATAL_FAILURE(runOpenLoop(run, shot.encoderDirection));
    } else {
      ASSERT_NO_FATAL_FAILURE(runMove(run, shot.kind != 1 && shot.kind != 1024));
    }
    // The driver's own statistics and differentiation are used here, not the fakes of the
    // synthetic tests.
    DriverResponseCalculations calculations(driverCalculations());
    PlotBuilder builder(calculations, run.dialogs);
    app::PlotForm form(run.dialogs);
    ASSERT_TRUE(app::PlotGatheredData(form, builder, run.data, shot.kind)) << shot.name;
    QApplication::processEvents();
    // The warning label should be up only for the run whose encoder was reversed.
    EXPECT_EQ(form.findChild<QLabel*>("WarningTxt")->isVisible(), shot.warning) << shot.name;
    // The whole window is saved for a person to look at, but only the chart image below is
    // checked.
    form.grab().save(folder.filePath(QStringLiteral("window_%1.png").arg(shot.name)));
    QWidget* chart = form.chart().widget();
    const QString path = folder.filePath(QStringLiteral("%1.png").arg(shot.name));
    ASSERT_TRUE(form.chart().savePng(path, chart->width(), chart->height())) << shot.name;
    const QImage image(path);
    const QRect area = form.chart().widget()->axisRect()->rect();
    for (const QColor& colour : shot.colours) {
      // The threshold is 150 pixels, below the synthetic test's default of 200.
      EXPECT_GT(pixelsNear(image, colour, 30, area), 150) << shot.name << " " << colour.name().toStdString();
    }
    form.close();
  }
}

}  // namespace
}  // namespace kelvane::testing
