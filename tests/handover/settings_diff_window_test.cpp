// The differences window: a row per variable with the controller's and the file's values and the meaning;
// before a restore, Restore writes and Cancel does not; a comparison only closes.
#include "app/handover/settings_diff_window.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>

#include "gui_application.h"
#include "modal_answerer.h"
#include "screenshots.h"

namespace kelvane::app {
namespace {

using kelvane::testing::ModalAnswerer;
using kelvane::testing::press;

// Parses a file of five assignments and compares it with a four-entry controller map, in which
// $C003 carries the hex flag. I10 is equal on both sides and gives no difference. I169 is missing
// from the controller, so four differences remain. The last field asks for the restore form of the
// window.
handover::DifferenceView restoreView() {
  const handover::ParseResult file =
      handover::parseSettings("I10=3713707\r\nI130=4000\r\nI131=15000\r\nI102=$C00A\r\nI169=20000\r\n");
  const std::map<int, handover::SettingValue> controller = {
      {10, {3713707, false}}, {130, {2000, false}}, {131, {1280, false}}, {102, {0xC003, true}}};
  return {"/home/tech/machine7.dat", "", handover::compareWithController(file.file, controller), true};
}

// Each entry pairs a window title and some expected text with an action. The three entries answer,
// in order, the three showDifferences calls below.
TEST(SettingsDiffWindow, ShowsEachDifferenceAndRestoresOnlyWhenConfirmed) {
  kelvane::testing::guiApplication();
  SettingsDiffWindow window;
  ModalAnswerer answerer({{"Restore Motor Settings", "4 settings differ",
                           [&](QWidget* dialog) {
                             // These checks run while the dialog is open, because showDifferences
                             // waits until the action has pressed a button.
                             QTableWidget* table = window.table();
                             ASSERT_EQ(table->rowCount(), 4);
                             EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Controller");
                             // The file's column is headed by the base name of the path, not the
                             // whole path.
                             EXPECT_EQ(table->horizontalHeaderItem(2)->text(), "machine7.dat");
                             // Rows are sorted by variable number, so I102 comes before I130 even
                             // though the file lists it later.
                             EXPECT_EQ(table->item(0, 0)->text(), "I102");
                             EXPECT_EQ(table->item(0, 1)->text(), "$C003");
                             EXPECT_EQ(table->item(0, 2)->text(), "$C00A");
                             EXPECT_EQ(table->item(1, 0)->text(), "I130");
                             EXPECT_EQ(table->item(1, 4)->text(), "proportional gain");
                             // A variable the controller map lacks is shown as "(none)" in the
                             // Controller column.
                             EXPECT_EQ(table->item(3, 1)->text(), "(none)");  // I169: no value read
                             EXPECT_TRUE(window.restoreButton()->isVisible());
                             kelvane::testing::saveShot(dialog, "settings-diff-window");
                             press("Restore")(dialog);
                           }},
                          {"Restore Motor Settings", "", press("Cancel")},
                          {"Compare Motor Settings", "no setting differs", [&](QWidget* dialog) {
                             EXPECT_FALSE(window.restoreButton()->isVisible());
                             press("Close")(dialog);
                           }}});
  // Restore was pressed, so this returns true; Cancel on the second call returns false.
  EXPECT_TRUE(window.showDifferences(restoreView()));
  EXPECT_FALSE(window.showDifferences(restoreView()));
  // Comparing two files with no differences shows only Close and returns false.
  EXPECT_FALSE(window.showDifferences({"a.dat", "b.dat", {}, false}));
}

}  // namespace
}  // namespace kelvane::app
