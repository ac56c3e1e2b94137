/*
 * Drives the plot window through Qt. Each test builds a PlotBuilder with the fake calculations and
 * scripted dialogs and hands a record and a plot kind to PlotGatheredData, which fills the
 * PlotForm. Widgets are found by object name. The tests then check which panels show, the blinking
 * reversed-direction warning and its beeps, the remedy and verdict buttons, and saving. The last
 * test goes through GatheredDataPlots, which owns one PlotForm and reuses it across plots.
 */
#include "app/plot/plot_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/plot/gathered_data_plots.h"
#include "app/plot/plot_gathered_data.h"
#include "commissioning/plot_texts.h"
#include "fake_driver.h"
#include "link/controller_link.h"
#include "manual_waiter.h"
#include "plot_fixtures.h"
#include "plot_gui_fixture.h"
#include "scripted_dialogs.h"

namespace kelvane::testing {
namespace {

using namespace commissioning;

class PlotFormTest : public ::testing::Test {
 protected:
  // The application is set up before the form is constructed, because Qt widgets cannot be created
  // without one.
  PlotFormTest() {
    plotApplication();
    form = std::make_unique<app::PlotForm>(dialogs);
  }
  // Releases the form first, while the dialogs it was built with still exist.
  ~PlotFormTest() override { form.reset(); }

  template <typename T>
  T* child(const char* name) {
    // A missing widget records a test failure that names it.
    T* widget = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Visibility is judged relative to the form, so it works whether or not the window itself is on
  // screen.
  bool shown(const char* name) { return child<QWidget>(name)->isVisibleTo(form.get()); }

  // An open-loop record whose velocity goes the wrong way, or the right way.
  GatheredData openLoop(bool reversed) {
    // The command is +12.8 in the first half of the record and -12.8 in the second. When reversed,
    // the velocity starts at -80 instead of +80, so it moves against the command.
    const double sign = reversed ? -1 : 1;
    return makeRecord(std::vector<double>(200),
                      samples(200, [&](int k) { return (k < 100 ? 80 : -80) * sign; }),
                      samples(200, [](int k) { return k < 100 ? 12.8 : -12.8; }), kI10Default, 10);
  }
  bool plot(const GatheredData& data, int32_t kind, MotorUnderTest motor = {}) {
    // A fixed clock makes the date stamp predictable.
    PlotBuilder builder(calculations, dialogs, [] { return std::string("now"); });
    return app::PlotGatheredData(*form, builder, data, kind, motor);
  }
  // Counts the beep events the scripted dialogs have logged so far.
  int beeps() const { return int(std::count(dialogs.events().begin(), dialogs.events().end(), "beep")); }

  ScriptedDialogs dialogs;
  FakeCalculations calculations;
  std::unique_ptr<app::PlotForm> form;
};

TEST_F(PlotFormTest, ShowsTheStepStatisticsInTheirPanel) {
  // Kind 1 is the step plot, and its statistic texts come straight from FakeCalculations.
  GatheredData data = makeRecord({0, 0, 100, 100}, {0, 20, 90, 101}, {0, 0, 0, 0});
  ASSERT_TRUE(plot(data, 1));
  EXPECT_EQ(form->windowTitle(), "Data Gathering Plot");
  for (int i = 0; i < 6; ++i) {
    const std::string name = "StatLabel" + std::to_string(i);
    EXPECT_EQ(child<QLabel>(name.c_str())->text().toStdString(), calculations.texts[size_t(i)]);
  }
  EXPECT_TRUE(shown("StepPanel"));
  for (const char* hidden : {"ParabolicPanel", "OpenLoopPanel", "OpenLoop2Panel", "PlotPanel", "VdqPanel",
                             "IndPanel", "WarningTxt"}) {
    EXPECT_FALSE(shown(hidden)) << hidden;
  }
  EXPECT_FALSE(form->filterPlotData());
  child<QCheckBox>("FilterCButton")->setChecked(true);
  EXPECT_TRUE(form->filterPlotData());
  // The step plot draws two series.
  EXPECT_EQ(form->chart().seriesCount(), 2);
}

TEST_F(PlotFormTest, AReversedDirectionBlinksTheWarningAndBeepsEachTimeItComesUp) {
  const GatheredData data = openLoop(true);
  ASSERT_TRUE(plot(data, 48));
  EXPECT_TRUE(shown("WarningTxt"));
  EXPECT_TRUE(shown("PlotPanel"));
  EXPECT_FALSE(shown("OpenLoopPanel"));
  // Until the decode inversion is wired in, its button is there but does nothing.
  EXPECT_FALSE(child<QPushButton>("cmdInvDir")->isEnabled());
  // Showing the warning beeps three times.
  EXPECT_EQ(beeps(), 3);

  auto* timer = child<QTimer>("WarningTimer");
  ASSERT_TRUE(timer->isActive());
  QApplication::processEvents();
  auto* invert = child<QPushButton>("cmdInvDir");
  const QPoint placeWhileShown = invert->mapTo(form.get(), QPoint());
  // A 5 ms interval makes the blink quick enough to wait for.
  timer->setInterval(5);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !child<QLabel>("WarningTxt")->isVisibleTo(form.get()); }, 20000));
  timer->stop();
  QApplication::processEvents();  // the layout follows the hidden label
  // The hidden label must keep its space in the layout, so the invert button stays where it was.
  EXPECT_EQ(invert->mapTo(form.get(), QPoint()), placeWhileShown)
      << "the button must not move under the mouse";
  timer->start();
  EXPECT_TRUE(QTest::qWaitFor([&] { return child<QLabel>("WarningTxt")->isVisibleTo(form.get()); }, 20000));
  // When the label comes back, it beeps three more times.
  EXPECT_GE(beeps(), 6);

  QTest::mouseClick(child<QPushButton>("CloseButton"), Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  // Closing stops the blink timer. The 30 ms wait then confirms that no beeps come after the
  // close.
  EXPECT_FALSE(timer->isActive());
  const int beepsAtClose = beeps();
  QTest::qWait(30);
  EXPECT_EQ(beeps(), beepsAtClose);
}

TEST_F(PlotFormTest, RemedyButtonsWorkOnceTheirOperationIsGiven) {
  int inverted = 0;
  // The invert button is enabled only when an invert action is set before plotting.
  form->setInvertDirectionAction([&] { ++inverted; });
  const GatheredData data = openLoop(true);
  ASSERT_TRUE(plot(data, 48));
  auto* invert = child<QPushButton>("cmdInvDir");
  ASSERT_TRUE(invert->isEnabled());
  QTest::mouseClick(invert, Qt::LeftButton);
  EXPECT_EQ(inverted, 1);

  bool aborted = false;
  // The abort action runs the given operation and closes the window.
  form->setAbortFinePhaseAction([&] { aborted = true; });
  QTest::mouseClick(child<QPushButton>("AbortButton"), Qt::LeftButton);
  EXPECT_TRUE(aborted);
  EXPECT_FALSE(form->isVisible());
}

TEST_F(PlotFormTest, TheUsersVerdictIsAnsweredAndClosesTheWindow) {
  struct Case {
    const char* button;
    const char* title;
  };
  // The same form is plotted twice, once for each verdict button. Each press is expected to raise
  // one message with that title and to close the window.
  for (const Case& c : {Case{"YesButton", "Success"}, Case{"NoButton", "Suggestion"}}) {
    const GatheredData data = openLoop(false);
    ASSERT_TRUE(plot(data, 48));
    EXPECT_TRUE(shown("OpenLoopPanel")) << c.button;
    EXPECT_FALSE(shown("WarningTxt"));
    dialogs.answerMessage(1, c.title);
    QTest::mouseClick(child<QPushButton>(c.button), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible()) << c.button;
    // Fails if a scripted message was not consumed.
    dialogs.expectAllAnswered();
  }
}

TEST_F(PlotFormTest, AKindThatDrawsNothingLeavesTheWindowAsItWas) {
  const GatheredData data = openLoop(false);
  ASSERT_TRUE(plot(data, 48));
  const QString title = form->chart().title(kMainTitle);
  // Kind 7 returns false, and the previous chart's title and two series stay in place.
  EXPECT_FALSE(plot(data, 7));
  EXPECT_EQ(form->chart().title(kMainTitle), title);
  EXPECT_EQ(form->chart().seriesCount(), 2);
}

TEST_F(PlotFormTest, SavePlotWritesThePictureAndTheData) {
  QTemporaryDir temp;
  const GatheredData data = openLoop(false);
  ASSERT_TRUE(plot(data, 48));
  // The save dialog returns a name without an extension, and both run1.png and run1.csv are
  // expected next to it.
  dialogs.answerSaveFile(temp.filePath("run1").toStdString());  // the extension is added
  QTest::mouseClick(child<QPushButton>("SavePlotButton"), Qt::LeftButton);
  const QImage picture(temp.filePath("run1.png"));
  ASSERT_FALSE(picture.isNull());
  // The white velocity curve has to appear in the saved picture, counted with a tolerance of 30
  // per channel.
  EXPECT_GT(pixelsNear(picture, QColor(255, 255, 255), 30), 200);
  QFile csv(temp.filePath("run1.csv"));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  EXPECT_EQ(csv.readLine().trimmed(), "time [ms],Command [bits],Velocity [cts/ms]");
  // One line for each of the 200 samples after the header.
  EXPECT_EQ(csv.readAll().count('\n'), 200);
}

TEST_F(PlotFormTest, AFileThatCannotBeWrittenIsReported) {
  const GatheredData data = openLoop(false);
  ASSERT_TRUE(plot(data, 48));
  // The error message has to mention that the file could not be saved, and savePlot returns false.
  dialogs.answerMessage(1, "Error", "could not be saved");
  EXPECT_FALSE(form->savePlot("/nonexistent-folder/plot.png"));
}

}  // namespace
}  // namespace kelvane::testing

namespace kelvane::testing {
namespace {

TEST(GatheredDataPlotsTest, NoDataIsReportedAndTheWindowIsReused) {
  // The link has no device open, so the upload finds no data and reports it.
  plotApplication();
  FakeDriver driver;
  ScriptedDialogs dialogs;
  ManualWaiter waiter;
  link::ControllerLink link(driver, dialogs, waiter);  // no device open
  app::GatheredDataPlots plots(link);
  dialogs.answerMessage(1, "Error",
                        "Unable to show plot because there is no gathered data in VEXA to upload.");
  EXPECT_FALSE(plots.uploadOrReport());
  // The error is shown with style 48.
  EXPECT_EQ(dialogs.questions().at(0).style, 48);

  // A record filled by hand plots in the one window.
  plots.data() = makeRecord(std::vector<double>(50), samples(50, [](int k) { return k < 25 ? 90.0 : -90.0; }),
                            samples(50, [](int k) { return k < 25 ? 12.8 : -12.8; }), kI10Default, 10);
  // The window address is compared before and after a plot to show that GatheredDataPlots keeps a
  // single PlotForm.
  app::PlotForm* first = &plots.window();
  EXPECT_TRUE(plots.plot(48));
  EXPECT_EQ(&plots.window(), first);
  EXPECT_TRUE(first->isVisible());
  // Kind 3 draws nothing in this path and returns false.
  EXPECT_FALSE(plots.plot(3));
}

}  // namespace
}  // namespace kelvane::testing
