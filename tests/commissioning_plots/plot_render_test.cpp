/*
 * Renders charts through ChartAdapter, which sits on QCustomPlot, and checks both the saved PNG
 * pixels and the plot's layout. The first tests drive the adapter directly: drawChart from a
 * ChartModel, clear, point labels and titles. The last test shows the whole PlotForm through
 * PlotGatheredData for each plot kind, using synthetic records. Each test calls guiApplication
 * before making any widget. Pictures are saved, read back as QImage, and pixels within 30 of an
 * expected colour are counted, mostly inside the axis rectangle so that legends and titles do not
 * count.
 */
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>

#include "app/plot/chart_adapter.h"
#include "app/plot/chart_binding.h"
#include "app/plot/plot_form.h"
#include "app/plot/plot_gathered_data.h"
#include "plot_fixtures.h"
#include "plot_gui_fixture.h"
#include "scripted_dialogs.h"

namespace kelvane::testing {
namespace {

using app::ChartAdapter;
using namespace commissioning;

// The reference colours that pixelsNear matches against, for the White, Red and Yellow series
// colours.
const QColor kWhite(255, 255, 255), kRed(255, 40, 40), kYellow(255, 255, 0);

// Where a saved picture goes: the KELVANE_SHOTS folder keeps them for a person to look at.
QString shotPath(const QTemporaryDir& temp, const QString& name) {
  // If no folder is kept, the picture goes into the QTemporaryDir and is removed with it when the
  // test ends.
  const QString keep = shotFolder();
  if (!keep.isEmpty()) {
    // mkpath creates the kept folder along with any missing parents, so that a folder which does
    // not exist yet still works.
    QDir().mkpath(keep);
    return QDir(keep).filePath(name);
  }
  return temp.filePath(name);
}

TEST(ChartRenderTest, TheSeriesAreDrawnWhereTheirValuesAre) {
  guiApplication();
  QWidget host;
  ChartAdapter chart(&host);
  // The widget is sized the same as the PNG saved below, so coordToPixel positions on the widget
  // match pixels in the image.
  chart.widget()->resize(800, 500);
  ChartModel model;
  model.pointCount = 200;
  model.titles[kMainTitle] = "A title";
  // A sine curve between 10 and 90, kept inside the 0..100 left axis.
  model.series.push_back({"Sine", samples(200, [](int k) { return 50 + 40 * std::sin(k / 20.0); }),
                          SeriesColour::White, ValueAxisSide::Left, "cts"});
  model.series.push_back(
      {"Level", std::vector<double>(200, 80.0), SeriesColour::Red, ValueAxisSide::Left, "cts"});
  model.leftAxis = ValueAxis{0, 100, 10};
  model.leftAxisLabel = "Position (cts)";
  model.rightAxisLabel = "Output (V)";
  app::drawChart(chart, model);
  // Every axis carries the caption with its unit.
  EXPECT_EQ(chart.axisLabel(ChartAdapter::Side::Left), "Position (cts)");
  EXPECT_EQ(chart.axisLabel(ChartAdapter::Side::Right), "Output (V)");
  // The model sets no time axis caption, so this one comes from drawing the chart.
  EXPECT_EQ(chart.timeAxisLabel(), "Time (ms)");

  QTemporaryDir temp;
  const QString path = shotPath(temp, "chart_render.png");
  ASSERT_TRUE(chart.savePng(path, 800, 500));
  const QImage image(path);
  ASSERT_FALSE(image.isNull());
  // Counting only inside the axis rectangle keeps legend and title text, which may use the same
  // colours, out of the totals.
  const QRect area = chart.widget()->axisRect()->rect();
  EXPECT_GT(pixelsNear(image, kWhite, 30, area), 300);
  EXPECT_GT(pixelsNear(image, kRed, 30, area), 300);
  // The level of 80 is a red line at the height of 80 on the axis, all along.
  for (double key : {20.0, 100.0, 180.0}) {
    // The same keys and value are mapped to pixels to find where the red level line should cross
    // each point.
    const int x = static_cast<int>(chart.widget()->xAxis->coordToPixel(key));
    const int y = static_cast<int>(std::lround(chart.widget()->yAxis->coordToPixel(80)));
    // A box 3 pixels wide and 5 tall around the mapped point allows for rounding and anti-aliasing
    // at the line's edge.
    EXPECT_GT(pixelsNear(image, kRed, 30, QRect(x - 1, y - 2, 3, 5)), 0) << "at point " << key;
  }
}

TEST(ChartRenderTest, AnEmptyChartHasNoCurves) {
  guiApplication();
  QWidget host;
  ChartAdapter chart(&host);
  chart.widget()->resize(640, 400);
  chart.clear();
  // After clear and replot the chart has no series; the counts below cover the whole image, with
  // no area limit, so any red or yellow at all would fail.
  chart.replot();
  QTemporaryDir temp;
  const QString path = temp.filePath("empty.png");
  ASSERT_TRUE(chart.savePng(path, 640, 400));
  const QImage image(path);
  EXPECT_EQ(pixelsNear(image, kRed, 30), 0);
  EXPECT_EQ(pixelsNear(image, kYellow, 30), 0);
}

TEST(ChartRenderTest, PerPointLabelsAndTitlesGoWhereAsked) {
  guiApplication();
  QWidget host;
  ChartAdapter chart(&host);
  chart.addSeries("x", std::vector<double>(1000, 1.0), kWhite);
  // Labels at points 0, 112 and 1016; the last lies beyond the 1000 samples of the only series.
  chart.setPointLabels({{0, "0"}, {112, "50"}, {1016, "450"}});
  chart.setTitle(0, "stamp");
  chart.setTitle(2, "main");
  chart.setTitle(3, "bottom\nlines");
  chart.replot();
  // The cast succeeds only if the x axis uses a text ticker, which is what carries per-point
  // labels.
  auto* ticker = dynamic_cast<QCPAxisTickerText*>(chart.widget()->xAxis->ticker().data());
  ASSERT_NE(ticker, nullptr);
  EXPECT_EQ(ticker->ticks().value(112), "50");
  // The axis reaches the last label even past the last sample.
  EXPECT_DOUBLE_EQ(chart.widget()->xAxis->range().upper, 1016);
  EXPECT_EQ(chart.title(3), "bottom\nlines");
  // Date stamp above the main title above the chart, the bottom text under it.
  QCPLayoutGrid* layout = chart.widget()->plotLayout();
  // Four rows, because titles 0, 2 and 3 are set and each set title adds a row around the axis
  // rectangle.
  ASSERT_EQ(layout->rowCount(), 4);
  EXPECT_EQ(static_cast<QCPTextElement*>(layout->element(0, 0))->text(), "stamp");
  EXPECT_EQ(static_cast<QCPTextElement*>(layout->element(1, 0))->text(), "main");
  EXPECT_EQ(layout->element(2, 0), chart.widget()->axisRect());
  EXPECT_EQ(static_cast<QCPTextElement*>(layout->element(3, 0))->text(), "bottom\nlines");
  chart.setTitle(0, "");
  // An empty title removes its row, so clearing the date stamp leaves 3 rows.
  EXPECT_EQ(layout->rowCount(), 3);
}

// Every plot kind drawn in the window from a synthetic record: its curves must be on the picture.
TEST(PlotKindRenderTest, EachKindDrawsItsCurves) {
  guiApplication();
  struct Case {
    const char* name;
    int32_t kind;
    GatheredData data;
    std::vector<QColor> colours;
    bool asks = false;    // too little data: answered Cancel to draw it anyway
    int minPixels = 200;  // of each colour
  };
  // 600 samples for every synthetic record except the one-sample case.
  const int n = 600;
  // The command jumps from 0 to 1000 at sample 30.
  auto stepCmd = samples(n, [](int k) { return k < 30 ? 0.0 : 1000.0; });
  auto stepAct = samples(n, [](int k) {
    if (k < 30) return 0.0;
    // After the jump the response is an oscillation that decays towards 1000, giving overshoot to
    // draw.
    const double t = (k - 30) * 0.4427;
    return 1000 * (1 - std::exp(-t / 15) * std::cos(t / 12));
  });
  // The effort jumps to 40 at the step and decays after it.
  auto effort = samples(n, [](int k) { return k < 30 ? 0.0 : 40 * std::exp(-(k - 30) / 40.0); });
  auto parabola = samples(n, [&](int k) {
    // u runs from 0 to 1. The first half, 20000 u², reaches 5000 at u = 0.5, and the second half,
    // 10000 - 20000 (1-u)², meets it there and ends at 10000.
    const double u = double(k) / (n - 1);
    return u < 0.5 ? 20000 * u * u : 10000 - 20000 * (1 - u) * (1 - u);
  });
  // Actual lags the parabola by a half sine, up to 8 counts at the middle sample.
  auto lagged = samples(n, [&](int k) { return parabola[size_t(k)] - 8 * std::sin(k * 3.14159 / n); });
  // k % 300 restarts the rise at the midpoint, so velocity climbs towards 300 in the first half
  // and towards -300 in the second.
  auto velocity =
      samples(n, [&](int k) { return (k < n / 2 ? 1 : -1) * 300 * (1 - std::exp(-(k % (n / 2)) / 40.0)); });
  // The open-loop cases command zeros. "open_loop_negligible" moves only 1.5 counts in all, and
  // "one_sample" has a single sample; both are expected to ask, and one_sample needs only 10 red
  // pixels.
  Case cases[] = {
      {"step", 1, makeRecord(stepCmd, stepAct, effort), {kWhite, kRed}},
      {"step_effort", 1024, makeRecord(stepCmd, stepAct, effort), {kWhite, kRed, kYellow}},
      {"parabolic_velocity", 2048, makeRecord(parabola, lagged, effort, 8388608), {kWhite, kRed, kYellow}},
      {"parabolic_position", 4096, makeRecord(parabola, lagged, effort, 8388608), {kWhite, kRed, kYellow}},
      {"open_loop",
       48,
       makeRecord(std::vector<double>(n), velocity,
                  samples(n, [&](int k) { return k < n / 2 ? 12.8 : -12.8; }), kI10Default, 10),
       {kWhite, kYellow}},
      {"open_loop_negligible",
       48,
       makeRecord(std::vector<double>(n), samples(n, [&](int k) { return 1.5 * k / n; }),
                  samples(n, [&](int k) { return k < n / 2 ? 12.8 : -12.8; }), kI10Default, 10),
       {kWhite, kYellow},
       true},
      {"one_sample", 1, makeRecord({500}, {500}, {0}), {kRed}, true, 10},
  };
  QTemporaryDir temp;
  for (Case& c : cases) {
    // Every case gets a step size of 1000, the size of the synthetic step.
    c.data.stepSize = 1000;
    ScriptedDialogs dialogs;
    if (c.asks) dialogs.answerStandard(QuestionKind::OkCancel, StandardAnswer::Cancel, "Warning!");
    FakeCalculations calculations;
    // A fixed date string keeps the kept pictures the same from run to run.
    PlotBuilder builder(calculations, dialogs, [] { return std::string("12/12/2026 22:00:00"); });
    app::PlotForm form(dialogs);
    ASSERT_TRUE(app::PlotGatheredData(form, builder, c.data, c.kind)) << c.name;
    // Lets pending events run so that the form is laid out and drawn before the chart is saved.
    QApplication::processEvents();
    const QString path = shotPath(temp, QStringLiteral("plot_%1.png").arg(c.name));
    // The whole window, as a technician sees it, when kept; the chart alone is checked.
    saveShot(&form, QStringLiteral("window_plot_%1").arg(c.name));
    QWidget* chartWidget = form.chart().widget();
    // The chart is saved at its current widget size, so the axisRect rectangle below lines up with
    // the image.
    ASSERT_TRUE(form.chart().savePng(path, chartWidget->width(), chartWidget->height())) << c.name;
    const QImage image(path);
    const QRect area = form.chart().widget()->axisRect()->rect();
    for (const QColor& colour : c.colours) {
      EXPECT_GT(pixelsNear(image, colour, 30, area), c.minPixels)
          << c.name << " colour " << colour.name().toStdString();
    }
    // The form is closed before the next case creates its own form.
    form.close();
  }
}

}  // namespace
}  // namespace kelvane::testing
