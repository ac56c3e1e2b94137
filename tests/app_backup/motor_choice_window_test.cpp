// "Specify Which Motors to Save": each time it comes up only the current motor is ticked; OK gives the ticked
// motors in order, Cancel none.
#include "app/backup/motor_choice_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>

#include "gui_application.h"
#include "modal_answerer.h"
#include "screenshots.h"

namespace kelvane::app {
namespace {

using kelvane::testing::ModalAnswerer;
using kelvane::testing::press;

TEST(MotorChoiceWindow, OnlyTheCurrentMotorIsTickedEachTimeAndOkGivesTheTickedOnes) {
  kelvane::testing::guiApplication();
  MotorChoiceWindow window;
  ModalAnswerer answerer(
      {{"Specify Which Motors to Save", "I would like to save the I-variables for:", [&](QWidget* dialog) {
          for (int m = 1; m <= 8; ++m) EXPECT_EQ(window.box(m)->isChecked(), m == 2) << m;
          window.box(5)->click();
          window.box(7)->click();
          kelvane::testing::saveShot(dialog, "motor-choice-window");
          press("OK")(dialog);
        }},
       {"Specify Which Motors to Save", "", [&](QWidget* dialog) {
          // The ticks of the last time are gone.
          for (int m = 1; m <= 8; ++m) EXPECT_EQ(window.box(m)->isChecked(), m == 4) << m;
          press("Cancel")(dialog);
        }},
       {"Specify Which Motors to Save", "", [&](QWidget* dialog) {
          window.box(1)->click();
          press("OK")(dialog);
        }}});
  EXPECT_EQ(window.choose(2), (std::optional<std::vector<int>>{{2, 5, 7}}));
  EXPECT_EQ(window.choose(4), std::nullopt);
  EXPECT_EQ(window.choose(1), (std::optional<std::vector<int>>{std::vector<int>{}}));
  EXPECT_EQ(window.box(3)->text(), "Motor #&3");
}

}  // namespace
}  // namespace kelvane::app
