/*
 * Loads the compiled-in HTML manual once, at construction. It follows the contents page's topic
 * links in order and keeps each page's title and markup-free text in two parallel vectors, so
 * m_plainTexts[i] always belongs to m_topics[i]. search matches words against those texts and
 * returns topics in contents order. topic falls back to the contents page for a number that has no
 * page, and windowHelpTopic maps a window's object name to its topic number.
 */
#include "app/help/help_manual.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

// The manual is compiled into the static application library; its resources are initialised by name.
static void initialiseHelpResources() {
  // The macro sits in a function outside the namespace because Q_INIT_RESOURCE has to be expanded
  // at global scope; the constructor calls it before reading any page.
  Q_INIT_RESOURCE(help);
}

namespace kelvane::app {

namespace {
// Removes every tag with the regex and collapses the whitespace between the pieces. For example,
// "<p>Motor  <b>1</b></p>" becomes "Motor 1". Entities such as &amp; are left as written, so a
// search word has to match them as stored.
QString withoutMarkup(const QString& html) {
  static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
  QString text = html;
  text.remove(tags);
  return text.simplified();
}

QString titleOf(const QString& html) {
  // The dot does not match a line break here, so a title spread over several lines yields an empty
  // title. Only the two entities below are decoded.
  static const QRegularExpression title(QStringLiteral("<title>(.*)</title>"));
  const auto match = title.match(html);
  return match.hasMatch() ? match.captured(1)
                                .replace(QStringLiteral("&#x27;"), QStringLiteral("'"))
                                .replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                          : QString();
}
}  // namespace

HelpManual::HelpManual() {
  initialiseHelpResources();
  // The contents page lists the topics in reading order.
  static const QRegularExpression link(QStringLiteral("href=\"(topic-[0-9]+\\.html)\""));
  // A topic exists only if the contents page links it as topic-N.html. An unlinked page is neither
  // listed nor searched, and a link that appears twice adds its topic twice.
  auto links = link.globalMatch(pageText(contents()));
  while (links.hasNext()) {
    // For the capture "topic-3.html" the URL path is "/help/topic-3.html". pageText then reads the
    // resource ":/help/topic-3.html".
    const QUrl url(QStringLiteral("qrc:/help/") + links.next().captured(1));
    const QString html = pageText(url);
    m_topics.push_back({url, titleOf(html)});
    m_plainTexts.push_back(withoutMarkup(html));
  }
}

// A linear, case-sensitive exact match on the object name; any other name gives 0. Both
// auto-tuning forms share one topic.
int windowHelpTopic(const QString& windowName) {
  static const std::vector<std::pair<QString, int>> topics = {
      {QStringLiteral("ISVTuneForm"), kInteractiveTuningHelpTopic},
      {QStringLiteral("ASVTuneForm"), kAutoTuningHelpTopic},
      {QStringLiteral("ASVaTuneForm"), kAutoTuningHelpTopic},
      {QStringLiteral("ASVLoopResultForm"), kTuningResultsHelpTopic},
      {QStringLiteral("LPFilterForm"), kLowPassHelpTopic},
      {QStringLiteral("NotchFilterForm"), kNotchHelpTopic},
      {QStringLiteral("CURRENTPROTECTION"), kCurrentProtectionHelpTopic},
      {QStringLiteral("OpenLoopForm"), kOpenLoopHelpTopic},
      {QStringLiteral("PlotForm"), kPlotHelpTopic},
      {QStringLiteral("IVarForm"), kIVariablesHelpTopic},
  };
  for (const auto& [name, topic] : topics)
    if (name == windowName) return topic;
  return 0;
}

QUrl HelpManual::contents() {
  return QUrl(QStringLiteral("qrc:/help/index.html"));
}

QUrl HelpManual::topic(int number) const {
  const QUrl url(QStringLiteral("qrc:/help/topic-%1.html").arg(number));
  // For number 64 this checks ":/help/topic-64.html" among the resources; if that page is missing,
  // the contents page is returned instead.
  return QFile::exists(QLatin1Char(':') + url.path()) ? url : contents();
}

QString HelpManual::pageText(const QUrl& url) {
  QFile file(QLatin1Char(':') + url.path());
  // A missing or unreadable page gives an empty string, which the constructor stores as an empty
  // title and empty text.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

std::vector<HelpTopic> HelpManual::search(const QString& query) const {
  // Whitespace is collapsed first, so "  tuning   loop " gives two words. A blank query returns
  // nothing at all, rather than every topic.
  const QStringList words = query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  std::vector<HelpTopic> found;
  if (words.isEmpty()) return found;
  for (std::size_t i = 0; i < m_topics.size(); ++i) {
    bool all = true;
    // A word counts as found when it appears as a substring, so "tun" matches "tuning". Word order
    // does not matter, and a topic must hold every word to be kept.
    for (const QString& word : words) all = all && m_plainTexts[i].contains(word, Qt::CaseInsensitive);
    if (all) found.push_back(m_topics[i]);
  }
  return found;
}

}  // namespace kelvane::app
