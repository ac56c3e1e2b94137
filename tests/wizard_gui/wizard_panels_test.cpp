/*
 * Tests that the wizard's panel widget shows just the panels of the current page, gives its
 * controls their names, draws the engine's state, sends commands on clicks and committed edits,
 * and disables buttons that lack their tool. BoundPanels joins a WizardPanels to a
 * WizardPageBinder over the fixture's engine, and every page change re-renders through the host's
 * callback. showPage moves motor 1 to a page, builds it and then clears the recorded driver
 * traffic, so each check sees only what the following step sends.
 */
#include "app/wizard/wizard_panels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "app/wizard/wizard_page_binder.h"
#include "gui_application.h"
#include "wizard_fixture.h"

namespace kelvane::app {
namespace {

using wizard::Panel;

struct BoundPanels : wizard::WizardFixture {
  BoundPanels() : binder(&panels, engine) {
    // Without this hook the binder would never redraw, and the panels would keep the previous
    // page's visibility and values.
    host.onPageChanged = [this] { binder.render(); };
    // Children of a hidden top-level widget report isVisible() as false, so the panels must be
    // shown for the visibility checks to mean anything.
    panels.show();
  }
  void showPage(int page) {
    setup.PageOfMotor(1) = static_cast<int16_t>(page);
    engine.buildCurrentPage();
    // Clearing after the build drops the commands the page sends while it is being built.
    driver.clearRecords();
  }
  WizardPanels panels;
  WizardPageBinder binder;
};

class WizardPanelsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kelvane::testing::guiApplication(); }
};

TEST_F(WizardPanelsTest, EachPageShowsOnlyItsPanels) {
  BoundPanels w;
  w.startAtPageOne();
  struct Case {
    int page;
    std::vector<Panel> shown;
  } cases[] = {{1, {Panel::SSSerClk}},
               {3, {Panel::DACChannelPanel}},
               {4, {Panel::AmpFaultPanel, Panel::TestForFlag}},
               {12, {Panel::EncoderPanel, Panel::Frame6}},
               {14, {Panel::SSDac, Panel::SSPDac}},
               {22, {}}};
  for (const auto& c : cases) {
    w.showPage(c.page);
    // Every panel is checked, so a panel missing from a case's list must be hidden; page 22
    // expects all of them hidden.
    for (const auto& [id, widget] : w.panels.panels()) {
      const bool expected = std::find(c.shown.begin(), c.shown.end(), id) != c.shown.end();
      EXPECT_EQ(widget->isVisible(), expected)
          << "page " << c.page << " panel " << widget->objectName().toStdString();
    }
  }
}

TEST_F(WizardPanelsTest, ControlsCarryTheirNamesAndDrawTheEngineState) {
  BoundPanels w;
  w.startAtPageOne();
  w.showPage(3);
  auto* dac1 = w.panels.findChild<QRadioButton*>("DACRButton_0");
  ASSERT_NE(dac1, nullptr);
  EXPECT_TRUE(dac1->isChecked());
  EXPECT_EQ(w.panels.findChild<QLabel*>("lblIx02")->text(), "  I102=$C003");
  for (const char* name : {"MtrTypeRadioButton_1", "OpDACP_7", "EncoderRButton_15", "QuadRButton_5",
                           "SW1CButton_7", "PolesRButton_4", "PosFBRButton_4", "sixTestRadioButton_5"})
    EXPECT_NE(w.panels.findChild<QWidget*>(name), nullptr) << name;
}

TEST_F(WizardPanelsTest, AClickSendsTheChoicesCommand) {
  BoundPanels w;
  w.startAtPageOne();
  w.showPage(3);
  w.panels.findChild<QRadioButton*>("DACRButton_2")->click();
  // One click sends exactly one command, and the binder then redraws the label from the new state.
  EXPECT_EQ(w.driver.commands, std::vector<std::string>{"I102=$C00B"});
  EXPECT_EQ(w.panels.findChild<QLabel*>("lblIx02")->text(), "  I102=$C00B");
}

TEST_F(WizardPanelsTest, LoopScaleIsWrittenWhenTheEditIsCommitted) {
  BoundPanels w;
  w.startAtPageOne();
  w.showPage(12);
  auto* edit = w.panels.findChild<QLineEdit*>("txtLoopScale");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), "96");
  edit->clear();
  QTest::keyClicks(edit, "120");
  EXPECT_EQ(edit->text(), "120");
  // Typing alone writes nothing; only Return commits the edit.
  EXPECT_TRUE(w.driver.commands.empty());
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(w.driver.commands, std::vector<std::string>{"I108=120"});
  // Emptied and committed: the field shows the scale taken.
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(edit->text(), "96");
  // Committing the empty field still writes a command, with the scale the field then shows.
  EXPECT_EQ(w.driver.commands, (std::vector<std::string>{"I108=120", "I108=96"}));
}

TEST_F(WizardPanelsTest, ButtonsWithoutTheirToolAreDisabled) {
  BoundPanels w;
  // No page is started here, so the check applies to the panels as first bound.
  for (const char* name : {"cmdOLM", "cmdInvDir", "CalibrateButton", "CmdBiasTest", "PhaseButton"}) {
    auto* button = w.panels.findChild<QWidget*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_FALSE(button->isEnabled()) << name;
  }
}

}  // namespace
}  // namespace kelvane::app
