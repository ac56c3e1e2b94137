// Two motors walked from the system description to "Motor Setup Complete!" in the real main window on the
// simulated controller, every test started from its own button as a technician would: a brushless motor 1
// whose encoder counts backwards (six-step, commutation size, phasing, current protection, open loop test,
// automatic tuning implemented, a step, homing) and a DC brush motor 2 whose amplifier has an input offset
// (DAC calibration and bias test, current protection, open loop test and decode inversion, a step, homing).
// Afterwards each motor's I-variables differ from what the walk found in exactly those its pages and tests
// set, the rest of the controller is as it was, the command log holds no write the walk did not ask for, the
// I-variable window shows every value the walk set, and the question about skipping tuning never came.

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>
#include <set>

#include "app/commissioning/commissioning_actions.h"
#include "app/main_window/page_frame.h"
#include "walk_fixture.h"

namespace kelvane::app {
namespace {

using kelvane::testing::ModalAction;
using kelvane::testing::ModalAnswerer;
using kelvane::testing::press;
using kelvane::testing::saveShot;
using kelvane::testing::waitForIt;

constexpr int kTestTimeoutMs = 60000;

// The visible top-level window with this object name, or null.
QWidget* topLevel(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name && w->isVisible()) return w;
  return nullptr;
}

// Runs `then` once `ready` holds, checking every 20 ms from the event loop that is running (a test's modal
// window waits in its own); fails the test when it does not hold within the time-out. The checks end with
// `window` (whose widgets they may look at) when it goes first.
void whenReady(QWidget* window, std::function<bool()> ready, std::function<void()> then,
               int timeoutMs = kTestTimeoutMs) {
  auto* timer = new QTimer(window);
  auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
  QObject::connect(timer, &QTimer::timeout,
                   [timer, deadline, ready = std::move(ready), then = std::move(then)] {
                     if (ready()) {
                       timer->stop();
                       timer->deleteLater();
                       then();
                     } else if (deadline->hasExpired()) {
                       timer->stop();
                       timer->deleteLater();
                       ADD_FAILURE() << "a window the walk waited for never came";
                     }
                   });
  timer->start(20);
}

// Clicks a window's button from its own event loop, after the answer returns: a click that opens a further
// window must not block the answerer, which answers that window too.
void clickLater(QWidget* window, const QString& name) {
  auto* button = window->findChild<QPushButton*>(name);
  if (button == nullptr) {
    ADD_FAILURE() << "no button " << name.toStdString() << " on " << window->windowTitle().toStdString();
    return;
  }
  QTimer::singleShot(0, button, [button] { button->click(); });
}

void setField(QWidget* window, const QString& name, const QString& text) {
  auto* edit = window->findChild<QLineEdit*>(name);
  if (edit == nullptr) {
    ADD_FAILURE() << "no field " << name.toStdString() << " on " << window->windowTitle().toStdString();
    return;
  }
  edit->setText(text);
}

constexpr const char* kMarkPrefix = "walk: ";

// A command the program sent, and the last mark the walk had put into the log before it.
struct SentCommand {
  QString command;
  QString mark;
};

// The "> command" lines of the controller's command log, each with the walk's mark it followed.
std::vector<SentCommand> sentCommands(const QString& logFile) {
  QFile file(logFile);
  if (!file.open(QIODevice::ReadOnly)) return {};
  std::vector<SentCommand> sent;
  static const QRegularExpression line(R"(^\S+ \S+ > (.*)$)");
  QString mark;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString text = QString::fromLatin1(raw).trimmed();
    if (text.startsWith(kMarkPrefix)) mark = text.mid(int(strlen(kMarkPrefix)));
    const auto match = line.match(text);
    if (match.hasMatch()) sent.push_back({match.captured(1), mark});
  }
  return sent;
}

class TwoMotorWalk : public kelvane::testing::WalkFixture {
 protected:
  // Device 0 runs the two-motor plant ten times faster than real time (read once per process). The program
  // writes its command log into the working folder: a fresh one, so the log holds this walk alone.
  static void SetUpTestSuite() {
    s_folder = new QTemporaryDir;
    ASSERT_TRUE(s_folder->isValid());
    QDir::setCurrent(s_folder->path());
    loadDriverWithDevice(QStringLiteral("kelvane-two-motor-walk-devices.conf"),
                         QByteArray("0 sim speed=10 plant=") + KELVANE_WALK_PLANTS + "/two_motor_walk.json");
  }
  static void TearDownTestSuite() {
    WalkFixture::TearDownTestSuite();
    delete s_folder;
    s_folder = nullptr;
  }
  static inline QTemporaryDir* s_folder = nullptr;

  QString askLine(const std::string& command) {
    controllerLink.SendCommand(command);
    return QString::fromStdString(controllerLink.replyLine()).trimmed();
  }
  // Notes in the controller's command log where the walk is, so a write can be told from the page it
  // came from.
  void mark(const QString& where) {
    controllerLink.driver().VexaCommandLog(controllerLink.DeviceNumber(),
                                           (kMarkPrefix + where).toLatin1().constData());
  }
  // The controller's replies to I<first> .. I<last>, by number.
  std::map<int, QString> iVariables(int first, int last) {
    std::map<int, QString> values;
    for (int n = first; n <= last; ++n) values[n] = askLine("I" + std::to_string(n));
    return values;
  }
  static std::set<int> changedNumbers(const std::map<int, QString>& before,
                                      const std::map<int, QString>& after) {
    std::set<int> numbers;
    for (const auto& [number, value] : before)
      if (after.at(number) != value) numbers.insert(number);
    return numbers;
  }
  // "I20: 0 -> 7" for each variable that differs from what it was.
  static QStringList changed(const std::map<int, QString>& before, const std::map<int, QString>& after) {
    QStringList lines;
    for (const auto& [number, value] : before)
      if (after.at(number) != value)
        lines << QString("I%1: %2 -> %3").arg(number).arg(value, after.at(number));
    return lines;
  }
  // Continues through pages that need no test until `target`.
  void continueTo(int target) {
    for (int guard = 0; guard < 10 && page() != target; ++guard) next();
    ASSERT_EQ(page(), target);
  }

  // The open loop test from the page's button: the plot's Yes says the encoder counts the right way.
  void openLoopTest(ModalAnswerer& answerer, int motor) {
    answerer
        .expect(QString("Open Loop Test for Motor #%1").arg(motor), "",
                [](QWidget* form) { clickLater(form, "OpenLoopButton"); })
        .expect("Data Gathering Plot", "",
                [this, motor](QWidget* plot) {
                  saveShot(plot, QString("walk-motor%1-open-loop-plot").arg(motor));
                  clickLater(plot, "YesButton");
                })
        .expect("Success", "Your encoder is decoding correctly.", [](QWidget* box) {
          press("OK")(box);
          if (QWidget* form = topLevel("OpenLoopForm")) clickLater(form, "ExitButton");
        });
    click("cmdOLM");
    EXPECT_TRUE(answerer.allUsed());
  }

  // Current protection for 10 V, 10 A peak, 5 A continuous for 1 s.
  static ModalAction currentProtection() {
    return [](QWidget* form) {
      setField(form, "FRCTxt", "10");
      setField(form, "ICLTxt", "10");
      setField(form, "CCLTxt", "5");
      setField(form, "MaxTmTxt", "1");
      clickLater(form, "OKButton");
    };
  }

  // Homing to the encoder's index at the page's speed: "Home Completed!" comes, then the button kills.
  void homeOnIndex(int motor) {
    auto* home = child<QPushButton>("cmdHome");
    ASSERT_EQ(home->text(), QString("Home #%1").arg(motor));
    auto* speed = child<QLineEdit>("txtHome");
    speed->selectAll();
    QTest::keyClicks(speed, "4");  // cts/ms: within a revolution in well under a second
    QTest::mouseClick(home, Qt::LeftButton);
    auto* status = child<QLabel>("lblIX25");
    QDeadlineTimer deadline(kTestTimeoutMs);
    while (!status->text().contains("Home Completed!") && !deadline.hasExpired()) QTest::qWait(20);
    EXPECT_TRUE(status->text().contains("Home Completed!")) << status->text().toStdString();
    shot(QString("walk-motor%1-page21-homed").arg(motor));
    EXPECT_EQ(home->text(), QString("Kill motor #%1").arg(motor));
    QTest::mouseClick(home, Qt::LeftButton);
    EXPECT_EQ(home->text(), QString("Home #%1").arg(motor));
  }

  // A step in the interactive tuning window, its plot looked at and closed, the window left.
  // The grid's frame names whose gains it shows. The step's plot comes up beside the tuning window and is
  // not blocked by it.
  void interactiveStep(ModalAnswerer& answerer, int motor, const QString& gainsFrame) {
    answerer.expect(QString("Interactive Position Loop Tuning for Motor #%1").arg(motor), "",
                    [this, motor, gainsFrame](QWidget* tuning) {
                      QStringList frames;
                      for (auto* box : tuning->findChildren<QGroupBox*>()) frames << box->title();
                      EXPECT_TRUE(frames.contains(gainsFrame)) << frames.join(", ").toStdString();
                      auto* step = tuning->findChild<QPushButton*>("StepButton");
                      clickLater(tuning, "StepButton");
                      whenReady(
                          tuning,
                          [step] {
                            QWidget* plot = topLevel("PlotForm");
                            return plot != nullptr && step->isEnabled();
                          },
                          [this, tuning, motor] {
                            QWidget* plot = topLevel("PlotForm");
                            EXPECT_FALSE(m_blocked.contains(plot)) << "the tuning window blocks the plot";
                            saveShot(tuning, QString("walk-motor%1-interactive-tuning").arg(motor));
                            saveShot(plot, QString("walk-motor%1-step-plot").arg(motor));
                            clickLater(plot, "CloseButton");
                            clickLater(tuning, "CancelButton");
                          });
                    });
    click("InteractiveTuningButton");
    EXPECT_TRUE(answerer.allUsed());
  }

  // Follows which windows a modal window blocks from the user's input.
  class BlockedWindows : public QObject {
   public:
    bool contains(QObject* window) const { return m_windows.count(window) > 0; }

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::WindowBlocked) m_windows.insert(watched);
      if (event->type() == QEvent::WindowUnblocked) m_windows.erase(watched);
      return false;
    }

   private:
    std::set<QObject*> m_windows;
  };
  BlockedWindows m_blocked;
  TwoMotorWalk() { qApp->installEventFilter(&m_blocked); }
  ~TwoMotorWalk() override { qApp->removeEventFilter(&m_blocked); }
};

TEST_F(TwoMotorWalk, BrushlessThenOffsetDcMotorThroughEveryPageAndTest) {
  ModalAnswerer answerer(startAnswers(), kTestTimeoutMs);
  window->resize(1100, 760);
  ASSERT_NO_FATAL_FAILURE(startWizard());
  next();  // system description
  ASSERT_EQ(page(), 1);
  // What the walk must leave as it found it: the global variables and the motors it does not set up.
  const auto globalsBefore = iVariables(0, 99);
  const auto motor2Before = iVariables(200, 299);
  const auto motor1Before = iVariables(100, 199);
  const auto othersBefore = iVariables(300, 899);
  // The servo clock the controller runs at, confirmed by its option.
  QAbstractButton* clock = nullptr;
  for (auto* option : window->findChildren<QRadioButton*>(QRegularExpression("^SSOption1_")))
    if (option->isChecked()) clock = option;
  ASSERT_NE(clock, nullptr);
  clock->click();

  // ---- Motor 1: brushless, its encoder counting backwards ----
  next();
  ASSERT_EQ(page(), 2);
  child<QRadioButton>("MtrTypeRadioButton_2")->click();
  next();
  ASSERT_EQ(page(), 3);
  child<QRadioButton>("OpDACP_0")->click();
  mark("motor 1 page 4");
  next();
  ASSERT_EQ(page(), 4);
  QTest::qWait(200);  // the flag monitor shows the flags
  shot("walk-motor1-page04");
  next();
  mark("motor 1 after page 4");
  ASSERT_EQ(page(), 5);
  next();
  ASSERT_EQ(page(), 6);

  // Six-step at 10 %: the steps come out negative, so Ix72 is 85; 2500 counts per revolution, 6 poles.
  ASSERT_NO_FATAL_FAILURE(sixStepAndSize(answerer, {85, 2500, 6, 3}));

  // Phasing at 10 % for one second, then current protection on the way to the phase reference page.
  window->commissioning().phaseMagnitude()->setText("10");
  window->commissioning().phaseTime()->setText("1");
  answerer.expect("Success", "Your motor is now Phased.", press("OK"));
  click("PhaseButton");
  EXPECT_TRUE(answerer.allUsed());
  shot("walk-motor1-page08-after-phasing");
  answerer.expect("Current Protection", "", currentProtection())
      .expect("Notice", "The following I variables were set; I169 = 32767, I157 = 16384", press("OK"));
  next();
  ASSERT_EQ(page(), 9);
  child<QRadioButton>("CommFBSensorRButton_3")->click();  // incremental encoder: phased by the test above
  next();
  ASSERT_EQ(page(), 11);
  continueTo(15);

  shot("walk-motor1-page15");
  openLoopTest(answerer, 1);
  continueTo(20);

  // Automatic tuning in torque mode for 10 Hz at damping 0.7, implemented from the results window and
  // verified there; then a step in the interactive window.
  answerer.expect("PID Auto-Tuning for Motor #1", "", [](QWidget* tuning) {
    tuning->findChildren<QRadioButton*>("LoopTypeRButton")[0]->setChecked(true);
    setField(tuning, "BWText", "10");
    setField(tuning, "DampingText", "0.7");
    clickLater(tuning, "BeginButton");
  });
  QString implemented;
  answerer.expect("Auto Tune Results", "", [&implemented](QWidget* results) {
    saveShot(results, "walk-motor1-auto-tune-results");
    const QString before = results->findChild<QLabel*>("VerificationLabel")->text();
    implemented = results->findChildren<QLabel*>("NewGainLabel")[0]->text();
    clickLater(results, "ImplementNowButton");
    whenReady(
        results,
        [results, before] {
          const QString now = results->findChildren<QLabel*>("NowGainLabel")[0]->text();
          const QString recommended = results->findChildren<QLabel*>("NewGainLabel")[0]->text();
          return results->findChild<QLabel*>("VerificationLabel")->text() != before && now == recommended;
        },
        [results] {
          saveShot(results, "walk-motor1-auto-tune-implemented");
          clickLater(results, "ExitButton");
          QPointer<QWidget> open(results);
          whenReady(
              nullptr, [open] { return open.isNull() || !open->isVisible(); },
              [] {
                if (QWidget* tuning = topLevel("ASVTuneForm")) clickLater(tuning, "CancelButton");
              });
        });
  });
  click("AutoTuningButton");
  EXPECT_TRUE(answerer.allUsed());
  EXPECT_EQ(askLine("I130"), implemented);
  interactiveStep(answerer, 1, "Auto Tune Gains");
  next();
  ASSERT_EQ(page(), 21);
  homeOnIndex(1);
  next();
  ASSERT_EQ(page(), 22);
  EXPECT_EQ(window->pageFrame()->titleLabel()->text(), "Motor Setup Complete!");

  // Motor 1's tests put back what they changed on motor 2.
  EXPECT_TRUE(changed(motor2Before, iVariables(200, 299)).isEmpty())
      << changed(motor2Before, iVariables(200, 299)).join(", ").toStdString();

  // ---- Motor 2: DC brush on DAC 3, its amplifier offset by 250 output units ----
  window->selectTab(1);
  ASSERT_EQ(page(), 2);  // the servo frequency of page 1 was chosen for every motor
  child<QRadioButton>("MtrTypeRadioButton_1")->click();
  next();
  ASSERT_EQ(page(), 3);
  shot("walk-motor2-page03");
  // Motor 1's commutation drives DAC 2: the page preselects and advises the next free output.
  EXPECT_TRUE(child<QRadioButton>("DACRButton_2")->isChecked());
  EXPECT_TRUE(window->pageFrame()->instructionLabel()->text().contains("you should use DAC channel  3."))
      << window->pageFrame()->instructionLabel()->text().toStdString();
  child<QRadioButton>("DACRButton_2")->click();
  mark("motor 2 page 4");
  next();
  ASSERT_EQ(page(), 4);
  QTest::qWait(200);
  next();
  mark("motor 2 after page 4");
  ASSERT_EQ(page(), 11);
  continueTo(14);
  shot("walk-motor2-page14");

  // DAC calibration: the offset found goes into I229, and the page shows what the controller holds.
  answerer.expect("Please Wait", "", waitForIt())
      .expect("Success", "need to be added to the variable I229", press("Yes"))
      .expect("Notice", "The DAC offset I229=", press("OK"));
  click("CalibrateButton");
  EXPECT_TRUE(answerer.allUsed());
  const double offset = ask("I229");
  EXPECT_NEAR(offset, -250, 40);
  shot("walk-motor2-page14-calibrated");
  EXPECT_NEAR(child<QLineEdit>("TxtDac")->text().toDouble(), std::abs(offset), 0.5);
  EXPECT_EQ(child<QPushButton>("ComDDir")->text(), "-");
  // The bias test with the calibrated offset: the motor stays where it is at zero output.
  const double before = ask("#2p");
  click("CmdBiasTest");
  QTest::qWait(300);
  EXPECT_NEAR(ask("#2p"), before, 50);
  click("CmdBiasTest");
  EXPECT_EQ(ask("I229"), offset);

  // Current protection from the menu (a DC motor's wizard has no step of its own for it).
  answerer.expect("Current Protection", "", currentProtection())
      .expect("Notice", "The following I variables were set; I269 = 32767, I257 = 16384", press("OK"));
  window->menu().currentProtection->trigger();
  EXPECT_TRUE(answerer.allUsed());
  next();
  ASSERT_EQ(page(), 15);

  // The open loop test, then the decode inverted from the page and back.
  openLoopTest(answerer, 2);
  answerer.expect("Notice", "The Encoder Decode I905 for this motor has been set to 3.", press("OK"));
  click("cmdInvDir");
  EXPECT_EQ(ask("I905"), 3);
  EXPECT_EQ(child<QLabel>("lbli900")->text(), "I905 = 3");
  shot("walk-motor2-page15-inverted");
  answerer.expect("Notice", "The Encoder Decode I905 for this motor has been set to 7.", press("OK"));
  click("cmdInvDir");
  EXPECT_EQ(ask("I905"), 7);
  EXPECT_EQ(child<QLabel>("lbli900")->text(), "I905 = 7");
  continueTo(20);
  interactiveStep(answerer, 2, "Original Gains");
  next();
  ASSERT_EQ(page(), 21);
  homeOnIndex(2);
  next();
  ASSERT_EQ(page(), 22);
  mark("walk done");
  // Each motor holds what its pages and tests set (commutation, DAC, home speed, flags, gains, current
  // protection, the offset found), and nothing else changed.
  EXPECT_EQ(changedNumbers(motor1Before, iVariables(100, 199)),
            (std::set<int>{101, 102, 123, 125, 130, 131, 132, 157, 158, 169, 170, 171, 172}))
      << changed(motor1Before, iVariables(100, 199)).join(", ").toStdString();
  EXPECT_EQ(changedNumbers(motor2Before, iVariables(200, 299)),
            (std::set<int>{202, 223, 225, 229, 257, 258, 269}))
      << changed(motor2Before, iVariables(200, 299)).join(", ").toStdString();
  // The gather sources (I20..I23) of the last data taken stay set, as a gathering leaves them: they move
  // nothing. Everything else is as the walk found it.
  auto globalsAfter = iVariables(0, 99);
  for (int source = 20; source <= 23; ++source) globalsAfter[source] = globalsBefore.at(source);
  EXPECT_TRUE(changed(globalsBefore, globalsAfter).isEmpty())
      << changed(globalsBefore, globalsAfter).join(", ").toStdString();
  EXPECT_TRUE(changed(othersBefore, iVariables(300, 899)).isEmpty())
      << changed(othersBefore, iVariables(300, 899)).join(", ").toStdString();
  // Each motor's tab comes back where it was left.
  window->selectTab(0);
  EXPECT_EQ(page(), 22);
  window->selectTab(1);
  EXPECT_EQ(page(), 22);

  // ---- The I-variable window: every value the walk set, as the controller holds it ----
  std::map<int, QStringList> listed;
  answerer.expect("I-Variables", "", [&listed](QWidget* list) {
    auto* motors = list->findChild<QComboBox*>("MotorCombo");
    auto* lines = list->findChild<QListWidget*>("IVarList");
    for (int motor : {1, 2}) {
      motors->setCurrentIndex(motor - 1);
      for (int row = 0; row < lines->count(); ++row) listed[motor] << lines->item(row)->text();
      saveShot(list, QString("walk-motor%1-i-variables").arg(motor));
    }
    list->close();
  });
  window->menu().showIVariables->trigger();
  EXPECT_TRUE(answerer.allUsed());
  const std::map<int, QStringList> walkSet{{1, {"02", "25", "57", "58", "69", "70", "71", "72", "83"}},
                                           {2, {"02", "25", "57", "58", "69"}}};
  for (const auto& [motor, suffixes] : walkSet) {
    EXPECT_TRUE(listed[motor].contains("I10 = 3713707")) << listed[motor].join(" | ").toStdString();
    for (const QString& suffix : suffixes) {
      const QString name = QString("I%1%2").arg(motor).arg(suffix);
      const QString shown = listed[motor].filter(QRegularExpression("^" + name + " = ")).value(0);
      EXPECT_EQ(shown, name + " = " + askLine(name.toStdString())) << listed[motor].join(" | ").toStdString();
    }
  }

  // ---- What the controller was sent ----
  const QString log = QDir(s_folder->path()).filePath("vexac.log");
  if (!kelvane::testing::shotFolder().isEmpty())
    QFile::copy(log, QDir(kelvane::testing::shotFolder()).filePath("walk-vexac.log"));
  const auto sent = sentCommands(log);
  ASSERT_FALSE(sent.empty()) << "no command log in " << s_folder->path().toStdString();
  // The flag word is written by its own page (from the choices it shows) and nowhere else.
  static const QRegularExpression flagWord(R"(\bI([12])25\s*=)", QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression unasked(R"(\bI229\s*=\s*0(?![0-9.])|\bI[12]78\s*=)",
                                          QRegularExpression::CaseInsensitiveOption);
  for (const SentCommand& s : sent) {
    EXPECT_FALSE(unasked.match(s.command).hasMatch())
        << s.command.toStdString() << " after " << s.mark.toStdString();
    const auto flag = flagWord.match(s.command);
    if (flag.hasMatch())
      EXPECT_EQ(s.mark, QString("motor %1 page 4").arg(flag.captured(1))) << s.command.toStdString();
  }
  for (const QString& text : answerer.texts()) EXPECT_FALSE(text.contains("SKIP")) << text.toStdString();
  EXPECT_EQ(quits, 0);
}

}  // namespace
}  // namespace kelvane::app
