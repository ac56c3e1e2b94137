// What the walks through the real main window share: finding a page's controls, asking the controller,
// pressing Continue, and the pages that commutate a brushless motor (six-step test, commutation size).
#pragma once

#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTest>
#include <string>

#include "app/main_window/page_frame.h"
#include "program_fixture.h"

namespace kelvane::testing {

// Leaves a window to close itself (the answerer takes its picture on the way).
inline ModalAction waitForIt() {
  return [](QWidget*) {};
}

class WalkFixture : public ProgramFixture {
 protected:
  template <typename T>
  T* child(const QString& name) {
    T* found = window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  double ask(const std::string& command) {
    controllerLink.SendCommand(command);
    return controllerLink.replyValue();
  }
  void next() { QTest::mouseClick(window->pageFrame()->nextButton(), Qt::LeftButton); }
  int page() { return window->wizard().currentPage(); }
  void shot(const QString& name) { saveShot(window.get(), name); }
  void click(const QString& name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }

  // What a motor's commutation pages find: the six-step test's Ix72, the poles detected, Ix70.
  struct Commutation {
    int ix72;
    int countsPerRev;
    int poles;
    int ix70;
  };
  // From page 6: the six-step test at 10 % and the commutation size check, to page 8.
  void sixStepAndSize(ModalAnswerer& answerer, const Commutation& c) {
    const std::string m = std::to_string(window->wizard().currentMotor());
    child<QRadioButton>("sixTestRadioButton_4")->click();
    answerer.expect("Notice", "One or more active motors will be killed", press("OK"))
        .expect("Please Wait", "", waitForIt())
        .expect("Success",
                QString("I%1 has been be set to a value of %2.")
                    .arg(QString::fromStdString(m + "72"))
                    .arg(c.ix72),
                press("OK"));
    next();
    ASSERT_EQ(page(), 7);
    EXPECT_EQ(ask("I" + m + "72"), c.ix72);
    auto* counts = child<QLineEdit>("CtsPerRevText");
    counts->setText(QString::number(c.countsPerRev));
    QMetaObject::invokeMethod(counts, "editingFinished");
    answerer.expect("Please Verify", QString("detected to have %1 poles").arg(c.poles), press("Yes"))
        .expect("Success", QString("has been set to %1.").arg(c.countsPerRev), press("OK"));
    next();
    ASSERT_EQ(page(), 8);
    EXPECT_EQ(ask("I" + m + "70"), c.ix70);
    EXPECT_EQ(ask("I" + m + "71"), c.countsPerRev);
  }
};

}  // namespace kelvane::testing
