/*
 * Assembles the main window around the wizard engine. A tab bar with eight motor tabs and a
 * Terminal tab sits over a stacked body that holds the wizard area (picture beside the page frame
 * and its panels) and the terminal page. The engine calls back through the nested Host, which
 * turns each callback into a window action; redrawing goes through drawPage, which reserves room
 * for the tallest look of the page before showing the real frame. buildMenus connects the menu
 * entries to the backup, settings, report, help and I-variable tools. Both the menus and the
 * engine end the program through endProgram, which m_ended guards so that it runs once.
 */
#include "app/main_window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/about/about_window.h"
#include "app/backup/ivar_window.h"
#include "app/backup/motor_backup.h"
#include "app/backup/motor_choice_window.h"
#include "app/commissioning/commissioning_actions.h"
#include "app/commissioning/commissioning_windows.h"
#include "app/dialogs/window_placement.h"
#include "app/handover/report_entry_window.h"
#include "app/handover/report_writer.h"
#include "app/handover/settings_diff_window.h"
#include "app/help/help_window.h"
#include "app/main_window/page_frame.h"
#include "app/main_window/program_picture.h"
#include "app/plot/gathered_data_plots.h"
#include "app/terminal/terminal_page.h"
#include "app/tuning/tuning_windows.h"
#include "app/wizard/wizard_page_binder.h"
#include "app/wizard/wizard_panels.h"
#include "handover/report_flow.h"
#include "handover/settings_flows.h"

namespace kelvane::app {

namespace {
// 15000 ms keeps a status message in the status bar for 15 s.
constexpr int kStatusShownMs = 15000;  // [ms] a status report stays this long
}  // namespace

// The wizard engine's view of the window.
class MainWindow::Host : public wizard::WizardHost {
 public:
  // Holds a reference to the window and forwards each engine callback to it; the window owns the
  // Host through m_host.
  explicit Host(MainWindow& window) : m_window(window) {}
  void pageChanged() override { m_window.drawPage(); }
  bool checkControllerReset() override { return m_window.m_connection.CheckControllerReset(); }
  void closeProgram() override { m_window.endProgram(); }
  void limitMotorTabs(int motors) override { m_window.limitMotorTabs(motors); }
  void selectTab(int index) override { m_window.setTabSilently(index); }
  void showCurrentProtection() override { m_window.m_commissioningWindows->showCurrentProtection(); }
  void stopPlotWarning() override { m_window.m_commissioningWindows->stopPlotWarning(); }
  void continueInSimulation() override { m_window.m_connection.continueInSimulation(); }
  void showStatus(const std::string& text) override {
    m_window.statusBar()->showMessage(QString::fromStdString(text), kStatusShownMs);
  }
  // The page number is passed by reference, so the commissioning step can move the wizard to
  // another page.
  int continueSixStep(int16_t& page) override { return m_window.m_commissioning->continueSixStep(page); }
  int continueCommutationSize(int16_t& page) override {
    return m_window.m_commissioning->continueCommutationSize(page);
  }
  int continueResolverPhasing() override { return m_window.m_commissioning->continueResolverPhasing(); }

 private:
  MainWindow& m_window;
};

MainWindow::MainWindow(link::ControllerLink& link, link::Connection& connection, wizard::MotorSetup& setup,
                       QWidget* parent)
    : QMainWindow(parent),
      m_link(link),
      m_connection(connection),
      m_setup(setup),
      m_host(std::make_unique<Host>(*this)),
      m_engine(std::make_unique<wizard::WizardEngine>(link, setup, *m_host)),
      m_quit([] { QCoreApplication::quit(); }) {
  setObjectName("MainForm");
  setWindowTitle(QString::fromStdString(connection.title()));
  // The listener captures this. The destructor clears it so the connection never calls into a
  // destroyed window.
  connection.setTitleListener(
      [this](const std::string& title) { setWindowTitle(QString::fromStdString(title)); });

  m_tabs = new QTabBar(this);
  m_tabs->setObjectName("MainTab");
  // Tab indices 0 to 7 stand for motors 1 to 8, and the Terminal tab follows them at index 8.
  for (int m = 1; m <= 8; ++m) m_tabs->addTab(QString("Motor %1").arg(m));
  m_tabs->addTab(QStringLiteral("Terminal"));
  m_tabs->setExpanding(false);

  m_picture = new QLabel(this);
  m_picture->setObjectName("BackgroundPicture");
  m_picture->setPixmap(programPicture().scaledToWidth(260, Qt::SmoothTransformation));
  m_picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  // The picture's own dark blue continues below it, so the column reads as one panel.
  m_picture->setStyleSheet(QStringLiteral("#BackgroundPicture { background: #0a1428; }"));

  m_page = new PageFrame(this);
  m_panels = new WizardPanels(m_page->panelHost());
  m_page->panelHost()->layout()->addWidget(m_panels);
  m_binder = new WizardPageBinder(m_panels, *m_engine, this);
  m_commissioningWindows = new CommissioningWindows(link, setup, m_panels, this);
  m_commissioningWindows->onDecodeChanged = [this] { m_engine->decodeChangedByTest(); };
  // m_history is also handed to the commissioning actions, the tuning windows and the report flow,
  // so the report sees the tests that were run in any of them.
  m_commissioningWindows->testHistory = &m_history;
  // The plot window's 180 degree correction turns the current motor's phase register, then closes the plot.
  m_commissioningWindows->plots().window().setPhaseShiftAction([this] {
    m_commissioning->phaseShiftCorrection();
    m_commissioningWindows->plots().window().close();
  });
  m_commissioning = new CommissioningActions(link, setup, m_panels, m_page->titleLabel(), this);
  m_commissioning->testHistory = &m_history;
  m_commissioning->onOffsetChanged = [this](const std::string& stepSize) {
    m_engine->offsetChangedByTest(stepSize);
  };
  m_wizardArea = new QWidget(this);
  m_wizardArea->setObjectName("WizardArea");
  auto* wizardLayout = new QHBoxLayout(m_wizardArea);
  wizardLayout->setContentsMargins(0, 0, 0, 0);
  wizardLayout->addWidget(m_picture);
  wizardLayout->addWidget(m_page, 1);

  m_body = new QStackedWidget(this);
  m_body->addWidget(m_wizardArea);
  m_body->addWidget(buildTerminalPage());

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(8, 6, 8, 8);
  layout->addWidget(m_tabs);
  layout->addWidget(m_body, 1);
  setCentralWidget(central);

  buildMenus();
  bindPageButtons();
  auto* tuning = new TuningWindows(link, this);
  tuning->onTuned = [this] { m_engine->clearTuningPending(); };  // no "skip tuning?" once it was done
  tuning->attach();  // the tuning menu entries and the tuning page's buttons
  tuning->testHistory = &m_history;
  // Nothing on the page until the loading has shown the welcome text.
  m_page->show(wizard::PageFrame{});
  connect(m_tabs, &QTabBar::currentChanged, this, &MainWindow::tabChanged);
  resize(960, 640);
  // The window sees every key before its controls (the typed-character rule below).
  qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  m_connection.setTitleListener(nullptr);
}

QWidget* MainWindow::buildTerminalPage() {
  m_terminal = new TerminalPage(m_link, this);
  // The button's outcome goes through handle, so an Exit outcome from the Terminal page ends the
  // program like the menu entry does.
  m_terminal->onCommunications([this] { handle(m_connection.communicationsButton()); });
  m_terminal->onResumeTutor([this] { m_engine->resumeTutor(); });
  m_terminalArea = m_terminal;
  m_terminalText = m_terminal->text();
  return m_terminalArea;
}

void MainWindow::buildMenus() {
  m_menu = MainMenu::build(menuBar());
  MainMenu::bind(m_menu.exit, this, [this] { close(); });
  MainMenu::bind(m_menu.currentProtection, this, [this] { m_commissioningWindows->showCurrentProtection(); });
  MainMenu::bind(m_menu.communications, this, [this] { handle(m_connection.communicationsMenu()); });
  MainMenu::bind(m_menu.globalServoFrequency, this, [this] {
    // PageOfMotor returns a reference into the setup, so setting it to 1 moves the current motor's
    // stored page to 1 before that page is built.
    int16_t& page = m_setup.PageOfMotor(m_link.CurrentMotor());
    page = 1;
    m_engine->BuildPage(page);
  });
  MainMenu::bind(m_menu.startFromBeginning, this, [this] {
    // Does nothing before a session has started. Otherwise it clicks the page's Restart button, so
    // its connected handler runs exactly as if the user had clicked it.
    if (m_started) m_page->restartButton()->click();
  });
  MainMenu::bind(m_menu.resumeSetup, this, [this] { m_engine->resumeTutor(); });
  // The tab index is the motor array index, so tab 0 selects Motor 1.
  for (int tab = 0; tab < 8; ++tab)
    MainMenu::bind(m_menu.motors[static_cast<std::size_t>(tab)], this, [this, tab] { selectTab(tab); });
  MainMenu::bind(m_menu.terminal, this, [this] { selectTab(kTerminalTab); });
  MainMenu::bind(m_menu.about, this, [this] { showAbout(); });
  // The phasing page of a brushless motor; the wizard enables the entry by motor type.
  MainMenu::bind(m_menu.phasing, this, [this] {
    const int motor = m_link.CurrentMotor();
    // Any other motor type leaves the page unchanged, even if the entry is reached while enabled.
    if (m_setup[motor].MotorType != wizard::kDcBrushless) return;
    int16_t& page = m_setup.PageOfMotor(motor);
    page = 8;
    m_engine->BuildPage(page);
  });
  MainMenu::bind(m_menu.quickHelp, this, [this] { showQuickHelp(); });
  // "Go directly to" the velocity loop sensor and the position loop tuning steps of the current motor.
  for (const int step : {16, 20}) {
    // The entries are found by their object names, "mnuStep16" and "mnuStep20". Each stores its
    // step as the current motor's page and builds that page.
    auto* item = m_menu.goDirectlyTo->findChild<QAction*>(QString("mnuStep%1").arg(step));
    MainMenu::bind(item, this, [this, step] {
      int16_t& page = m_setup.PageOfMotor(m_link.CurrentMotor());
      page = static_cast<int16_t>(step);
      m_engine->BuildPage(page);
    });
  }
  MainMenu::bind(m_menu.fullManual, this, [this] { showManual(); });
  auto* motorChoice = new MotorChoiceWindow(this);
  // The backup asks the motor-choice window, which is parented to this window, to pick a motor,
  // starting from the motor it is given.
  m_backup =
      std::make_unique<MotorBackup>(m_link, [motorChoice](int motor) { return motorChoice->choose(motor); });
  MainMenu::bind(m_menu.saveMotorSettings, this, [this] { m_backup->saveMotorSettings(); });
  MainMenu::bind(m_menu.saveAllMotorSettings, this, [this] { m_backup->saveAllMotorSettings(); });
  auto* diffWindow = new SettingsDiffWindow(this);
  m_settingsFlows = std::make_unique<handover::SettingsFlows>(
      m_link,
      [this](const std::string& title, const std::string& filter) -> std::optional<std::string> {
        const QString chosen = QFileDialog::getOpenFileName(this, QString::fromStdString(title), QString(),
                                                            QString::fromStdString(filter));
        if (chosen.isEmpty()) return std::nullopt;
        return chosen.toStdString();
      },
      [diffWindow](const handover::DifferenceView& view) { return diffWindow->showDifferences(view); });
  MainMenu::bind(m_menu.restoreMotorSettings, this, [this] { m_settingsFlows->restore(); });
  MainMenu::bind(m_menu.compareWithController, this, [this] { m_settingsFlows->compareWithController(); });
  MainMenu::bind(m_menu.compareSettingsFiles, this, [this] { m_settingsFlows->compareFiles(); });
  auto* reportEntry = new ReportEntryWindow(this);
  m_reportFlow = std::make_unique<handover::ReportFlow>(
      m_link, m_history,
      [this](int motor) {
        // With the link closed, the report gets no setting rows and is built from the rest of its
        // data.
        if (!m_link.isOpen()) return std::vector<handover::ReportRow>{};
        return handover::settingRowsFromController(m_link, motor);
      },
      [reportEntry](const std::vector<int>& tested) { return reportEntry->ask(tested); }, writeReport);
  MainMenu::bind(m_menu.commissioningReport, this, [this] { m_reportFlow->make(); });
  MainMenu::bind(m_menu.showIVariables, this, [this] {
    // A modal window on the stack: exec blocks until it is closed, and the window is then
    // destroyed.
    IVariableWindow window(m_link, m_setup, this);
    window.selectMotor(m_link.CurrentMotor());
    centerOnScreen(window);
    window.exec();
  });
  MainMenu::bind(m_menu.printIVariables, this, [this] {
    IVariableWindow window(m_link, m_setup, this);
    window.selectMotor(m_link.CurrentMotor());
    // Prints the current motor's I-variables without showing the window.
    window.print_IVar_list();
  });
}

void MainWindow::bindPageButtons() {
  connect(m_page->startButton(), &QPushButton::clicked, this, &MainWindow::startSession);
  connect(m_page->nextButton(), &QPushButton::clicked, this, [this] { m_engine->nextButton(); });
  connect(m_page->prevButton(), &QPushButton::clicked, this, [this] { m_engine->prevButton(); });
  connect(m_page->restartButton(), &QPushButton::clicked, this, [this] { m_engine->restartButton(); });
  // The page's Help opens the page's own topic (the contents would leave the user to find it).
  connect(m_page->helpButton(), &QPushButton::clicked, this, &MainWindow::showQuickHelp);
}

void MainWindow::showQuickHelp() {
  if (m_help == nullptr) m_help = new HelpWindow(this);
  // On the Terminal tab the terminal's topic is shown; on any other tab, the topic of the wizard's
  // current page. The help window is created once on first use and then reused.
  m_help->showTopic(m_tabs->currentIndex() == kTerminalTab ? kTerminalHelpTopic : m_engine->helpTopic());
}

void MainWindow::showWindowHelp(int topic, bool overModalWindow) {
  // Other windows ask for their own topic here; overModalWindow lets the manual take input while
  // the asking window is modal.
  if (m_help == nullptr) m_help = new HelpWindow(this);
  m_help->showTopic(topic, overModalWindow);
}

void MainWindow::showManual() {
  if (m_help == nullptr) m_help = new HelpWindow(this);
  m_help->showContents();
}

void MainWindow::showAbout() {
  AboutWindow about(m_connection.program(), this);
  about.exec();
}

bool MainWindow::load(const std::string& commandLine) {
  // Each load resets "don't show again" and selects motor 1 before start-up connects.
  m_link.dialogs().setDontShowAgain(false);
  m_link.SetCurrentMotor(1);
  centerOnScreen(*this, Fit::KeepSize);
  // An Exit outcome sets m_ended, so a later endProgram returns at once, and the false result lets
  // the caller end the event loop.
  if (m_connection.startUp(commandLine) == link::Outcome::Exit) {
    m_ended = true;
    return false;
  }
  m_engine->ShowWelcome();
  return true;
}

bool MainWindow::loadAndShow(const std::string& commandLine) {
  if (!load(commandLine)) return false;
  show();
  return true;
}

void MainWindow::startSession() {
  const link::Outcome outcome = m_connection.startSession();
  // An Exit outcome ends the program; any other outcome counts as a started session.
  if (outcome == link::Outcome::Exit) {
    endProgram();
    return;
  }
  const link::SystemDescription& system = m_connection.systemDescription();
  m_started = true;
  m_engine->setSystemDescription(system.SystemChannels, system.ExpansionBoard, system.confirmed);
  m_engine->showSystemDescriptionPage();
}

void MainWindow::drawPage() {
  const wizard::PageFrame& frame = m_engine->frame();
  // The entry is enabled only after a session has started, when the engine allows it and the
  // current motor is brushless. Its caption is refreshed on every draw.
  m_menu.phasing->setEnabled(m_started && m_engine->controls().motorType.phasingMenuEnabled &&
                             m_setup[m_link.CurrentMotor()].MotorType == wizard::kDcBrushless);
  m_menu.phasing->setText(QString::fromStdString(m_engine->controls().motorType.phasingMenuCaption));
  // Runs before show, so the real instruction and panels replace the trial ones set while
  // measuring.
  keepRoomForTallestPage();
  // Page 0 also shows the system description's summary.
  m_page->show(frame, frame.page == 0 ? m_connection.systemDescription().summary : std::string{});
  // The engine can ask for a redraw before the binder exists, so the binder is called only when it
  // has been created.
  if (m_binder) m_binder->render();
}

void MainWindow::keepRoomForTallestPage() {
  // A negative page means there is no page to measure.
  if (!m_panels || m_engine->frame().page < 0) return;
  auto looks = m_engine->pageLooks();
  // The first look's empty instruction is replaced by the summary, matching what drawPage shows on
  // page 0.
  if (looks.front().instruction.empty()) looks.front().instruction = m_connection.systemDescription().summary;
  // Measuring is skipped when both the looks and the page width match the last measurement.
  if (looks == m_measuredLooks && m_page->width() == m_measuredWidth) return;
  m_measuredLooks = looks;
  m_measuredWidth = m_page->width();
  // reserveTallest calls the lambda once for each look, setting that look's instruction and
  // showing its panels, so the frame can keep room for the tallest one.
  m_page->reserveTallest(looks.size(), [&](std::size_t k) {
    m_page->instructionLabel()->setText(PageFrame::shownText(looks[k].instruction));
    for (const auto& [id, widget] : m_panels->panels()) widget->setVisible(looks[k].panels.count(id) > 0);
  });
}

void MainWindow::handle(link::Outcome outcome) {
  // Every outcome other than Exit is ignored here.
  if (outcome == link::Outcome::Exit) endProgram();
}

void MainWindow::endProgram() {
  // Only the first call closes the connection and quits; any later calls return at once.
  if (m_ended) return;
  m_ended = true;
  m_connection.exit();
  hide();
  // m_quit, set in the constructor, quits the application's event loop.
  if (m_quit) m_quit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A close from the window's frame or from the Exit menu entry (which calls close) goes through
  // endProgram, and the event is then accepted.
  endProgram();
  event->accept();
}

}  // namespace kelvane::app
