// The manual: every wizard page's help topic names that page, the search finds topics by their words, and the
// viewer opens at a topic and lists what a search finds.
#include "app/help/help_manual.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTextBrowser>

#include "app/help/help_window.h"
#include "gui_application.h"
#include "screenshots.h"
#include "wizard/page_texts.h"

namespace kelvane::app {
namespace {

// A page title as the topic names it: without the motor number, surrounding blanks or trailing dots.
QString pageName(const std::string& title) {
  // simplified() trims both ends and collapses inner runs of blanks to one, matching the heading's
  // spacing.
  QString name = QString::fromStdString(title).simplified();
  while (name.endsWith('.')) name.chop(1);
  // Static, so the pattern is compiled once for all calls.
  static const QRegularExpression motor(QStringLiteral("^Motor #[0-9]+ "));
  // For example "Motor #3 Phasing..." loses its dots above and its prefix here, giving "Phasing".
  return name.remove(motor);
}

TEST(HelpManual, EveryWizardPageHasATopicNamingIt) {
  HelpManual manual;
  // Each motor kind is checked because a page's topic and title are derived from the facts as well
  // as the page number.
  for (const wizard::MotorKind kind :
       {wizard::MotorKind::DcBrush, wizard::MotorKind::Brushless, wizard::MotorKind::Induction}) {
    wizard::PageFacts facts;
    facts.kind = kind;
    // Pages 1 to 22 are every wizard page checked here.
    for (int page = 1; page <= 22; ++page) {
      const int topic = wizard::helpTopic(page, facts);
      const QUrl url = manual.topic(topic);
      // contents() is what topic() returns for a number with no topic, as the check for 9999 below
      // shows.
      ASSERT_NE(url, HelpManual::contents()) << "page " << page << " topic " << topic;
      // Apostrophes arrive in the page text as &#x27;, so they are turned back into ' for titles
      // that contain one to match.
      const QString text = HelpManual::pageText(url).replace(QStringLiteral("&#x27;"), QStringLiteral("'"));
      const QString name = pageName(wizard::pageTitle(page, facts));
      // The heading has only to begin with the name, case ignored.
      EXPECT_TRUE(text.contains("<h1>" + name, Qt::CaseInsensitive))
          << "page " << page << " \"" << name.toStdString() << "\" topic " << topic;
    }
  }
  EXPECT_NE(manual.topic(40), HelpManual::contents()) << "the welcome text";
  EXPECT_EQ(manual.topic(9999), HelpManual::contents());
}

TEST(HelpManual, SearchFindsEveryWordInAnyCase) {
  HelpManual manual;
  // Gathers the titles of the topics a query finds.
  const auto titles = [&](const char* query) {
    QStringList found;
    for (const HelpTopic& topic : manual.search(query)) found << topic.title;
    return found;
  };
  EXPECT_TRUE(titles("phasing").contains("Phasing"));
  // Several words in mixed case still find the topic, since case is ignored.
  EXPECT_TRUE(titles("PHASING rotor").contains("Phasing"));
  EXPECT_TRUE(titles("vexa-sim").contains("The simulated controller and vexa-sim"));
  EXPECT_TRUE(titles("Print to PDF").contains("I-Variables window"));
  EXPECT_TRUE(titles("xylophone").isEmpty());
  EXPECT_TRUE(titles("notch").contains("Notch Filter"));
  EXPECT_TRUE(titles("current protection").contains("Current Protection"));
  EXPECT_TRUE(titles("overshoot").contains("Interactive Position Loop Tuning"));
  EXPECT_TRUE(titles("overshoot").contains("Data Gathering Plot"));
  // A query of blanks alone finds nothing rather than everything.
  EXPECT_TRUE(titles("   ").isEmpty());
  // Markup is not text: no topic is found by a tag's name.
  EXPECT_TRUE(titles("href").isEmpty());
}

TEST(HelpWindow, OpensAtATopicAndListsWhatTheSearchFinds) {
  kelvane::testing::guiApplication();
  HelpWindow window;
  window.showTopic(12);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.browser()->toPlainText().startsWith("Phasing"));
  kelvane::testing::saveShot(&window, "help-phasing");
  // Setting the field's text is enough to run the search; no key press is needed.
  window.searchField()->setText("phasing");
  ASSERT_GT(window.results()->count(), 0);
  QStringList listed;
  for (int row = 0; row < window.results()->count(); ++row) listed << window.results()->item(row)->text();
  EXPECT_TRUE(listed.contains("Phasing"));
  // Choosing a result row opens its topic in the browser.
  window.results()->setCurrentRow(static_cast<int>(listed.indexOf("Phasing")));
  EXPECT_TRUE(window.browser()->toPlainText().startsWith("Phasing"));
  window.showTopic(kTerminalHelpTopic);
  EXPECT_TRUE(window.browser()->toPlainText().startsWith("Terminal"));
  EXPECT_TRUE(window.searchField()->text().isEmpty()) << "a topic opens with the whole list";
  // Opening a topic clears the search, so the list holds every topic of the manual again.
  EXPECT_EQ(window.results()->count(), static_cast<int>(HelpManual().topics().size()));
  kelvane::testing::saveShot(&window, "help-terminal");
  window.showContents();
  EXPECT_TRUE(window.browser()->toPlainText().startsWith("Kelvane Manual"));
}

TEST(HelpWindow, EveryToolWindowHasItsTopicAndTheListShowsWholeTitles) {
  kelvane::testing::guiApplication();
  HelpManual manual;
  for (const char* window : {"ISVTuneForm", "ASVTuneForm", "ASVLoopResultForm", "LPFilterForm",
                             "NotchFilterForm", "CURRENTPROTECTION", "OpenLoopForm", "PlotForm"}) {
    SCOPED_TRACE(window);
    const int topic = windowHelpTopic(window);
    // 0 means the window has no topic.
    ASSERT_NE(topic, 0);
    EXPECT_NE(manual.topic(topic), HelpManual::contents());
  }
  EXPECT_NE(manual.topic(kCliHelpTopic), HelpManual::contents());

  HelpWindow help;
  help.showTopic(kNotchHelpTopic);
  // Lets the layout settle before the list's widths are measured.
  QApplication::processEvents();
  const QListWidget* list = help.results();
  // sizeHintForColumn(0) is the width the widest title needs.
  EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0)) << "titles cut off";
  ASSERT_NE(list->currentItem(), nullptr) << "the topic shown is marked in the list";
  EXPECT_EQ(list->currentItem()->text(), "Notch Filter");
  kelvane::testing::saveShot(&help, "help-notch");
}

}  // namespace
}  // namespace kelvane::app
