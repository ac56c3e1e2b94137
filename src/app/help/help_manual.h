// The program's manual: HTML topics compiled into the program, one per wizard page (by the wizard's help
// topic number) and per window, with a contents page and a word search over every topic. Free of widgets.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

namespace kelvane::app {

// Topics of the windows beside the wizard pages.
inline constexpr int kTerminalHelpTopic = 60;
inline constexpr int kBackupHelpTopic = 61;
inline constexpr int kIVariablesHelpTopic = 62;
inline constexpr int kSimulatorHelpTopic = 63;
inline constexpr int kInteractiveTuningHelpTopic = 64;
inline constexpr int kAutoTuningHelpTopic = 65;
inline constexpr int kTuningResultsHelpTopic = 66;
inline constexpr int kLowPassHelpTopic = 67;
inline constexpr int kNotchHelpTopic = 68;
inline constexpr int kCurrentProtectionHelpTopic = 69;
inline constexpr int kOpenLoopHelpTopic = 70;
inline constexpr int kPlotHelpTopic = 71;
inline constexpr int kCliHelpTopic = 72;

// The topic of a window by its object name (F1 in that window); 0 when it has none of its own.
int windowHelpTopic(const QString& windowName);

struct HelpTopic {
  QUrl url;
  QString title;
};

class HelpManual {
 public:
  HelpManual();

  // The contents page.
  static QUrl contents();
  // The topic of a help topic number; the contents when the manual has no such topic.
  QUrl topic(int number) const;
  // The text of a topic's page (HTML), "" when there is none.
  static QString pageText(const QUrl& url);
  // Topics whose text holds every word of query (letter case ignored), in the contents' order.
  std::vector<HelpTopic> search(const QString& query) const;
  const std::vector<HelpTopic>& topics() const { return m_topics; }

 private:
  std::vector<HelpTopic> m_topics;
  std::vector<QString> m_plainTexts;  // each topic's words without markup, for the search
};

}  // namespace kelvane::app
