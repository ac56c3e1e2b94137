/*
 * Builds the frame's widgets once and lays them out top to bottom: a header of title and page
 * counter, the wrapped instruction, the stretching panel host, a centred Start row and the bottom
 * button row. show() never creates or removes widgets; it only sets texts, visibility and enabled
 * state from the engine's frame. reserveTallest lets the caller put each page in place in turn and
 * keeps the largest height neededHeight reports as the frame's minimum height.
 */
#include "app/main_window/page_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kelvane::app {

namespace {
// Each page button gets an object name and a minimum width of 110, so short captions still give
// buttons of one size.
QPushButton* pageButton(const QString& caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setMinimumWidth(110);
  return button;
}
}  // namespace

PageFrame::PageFrame(QWidget* parent) : QFrame(parent) {
  setObjectName("PageFrame");
  setFrameShape(QFrame::StyledPanel);

  m_title = new QLabel(this);
  m_title->setObjectName("TitleLabel");
  QFont titleFont = m_title->font();
  // The title is 1.4 times the base font, so a 10 point base gives a 14 point bold title.
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
  titleFont.setBold(true);
  m_title->setFont(titleFont);
  m_title->setWordWrap(true);

  m_step = new QLabel(this);
  m_step->setObjectName("StepLabel");
  m_step->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  m_instruction = new QLabel(this);
  m_instruction->setObjectName("InstructionLabel");
  m_instruction->setWordWrap(true);
  m_instruction->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Plain text, so the instruction is never read as rich text; its line breaks come from
  // shownText.
  m_instruction->setTextFormat(Qt::PlainText);

  m_panelHost = new QWidget(this);
  m_panelHost->setObjectName("PanelHost");
  auto* panelLayout = new QVBoxLayout(m_panelHost);
  panelLayout->setContentsMargins(0, 0, 0, 0);

  m_start = pageButton(QStringLiteral("&Start"), "StartButton", this);
  m_start->setMinimumSize(140, 36);
  m_prev = pageButton(QStringLiteral("< &Back"), "PrevButton", this);
  m_restart = pageButton(QStringLiteral("&Start over"), "RestartButton", this);
  m_help = pageButton(QStringLiteral("Help"), "HelpButton", this);
  m_next = pageButton(QStringLiteral("Continue >>"), "NextButton", this);

  auto* header = new QHBoxLayout;
  header->addWidget(m_title, 1);
  header->addWidget(m_step);

  auto* startRow = new QHBoxLayout;
  startRow->addStretch(1);
  startRow->addWidget(m_start);
  startRow->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_help);
  buttons->addStretch(1);
  buttons->addWidget(m_restart);
  buttons->addWidget(m_prev);
  buttons->addWidget(m_next);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->addLayout(header);
  layout->addSpacing(8);
  layout->addWidget(m_instruction);
  // Stretch factor 1: the panel host takes all spare height, keeping the button rows at the
  // bottom.
  layout->addWidget(m_panelHost, 1);
  layout->addLayout(startRow);
  layout->addLayout(buttons);
}

void PageFrame::reserveTallest(std::size_t pages, const std::function<void(std::size_t)>& show) {
  // Cleared first, so an earlier reservation does not keep the frame tall while the pages are
  // measured.
  setMinimumHeight(0);
  int tallest = 0;
  for (std::size_t k = 0; k < pages; ++k) {
    show(k);
    tallest = std::max(tallest, neededHeight());
  }
  // With page heights of 300, 420 and 380 the minimum becomes 420; with zero pages it stays 0.
  setMinimumHeight(tallest);
}

int PageFrame::neededHeight() const {
  // Panels were just shown and hidden: every layout inside is asked again, from the inside out.
  const auto inside = findChildren<QWidget*>();
  for (auto it = inside.rbegin(); it != inside.rend(); ++it)
    if ((*it)->layout()) (*it)->layout()->invalidate();
  layout()->invalidate();
  int needed = layout()->totalMinimumSize().height();
  // Word-wrapped labels make the height depend on the width, and at the present width that height
  // can exceed the plain minimum.
  if (layout()->hasHeightForWidth()) needed = std::max(needed, layout()->totalHeightForWidth(width()));
  return needed;
}

QString PageFrame::shownText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  // Windows line ends are replaced before lone carriage returns, so "\r\n" gives one break, not
  // two.
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  shown.replace(QChar('\r'), QChar('\n'));
  return shown;
}

void PageFrame::show(const wizard::PageFrame& frame, const std::string& fallbackInstruction) {
  const bool welcome = frame.page < 0;
  m_title->setText(QString::fromStdString(frame.title));
  m_step->setText(QString::fromStdString(frame.stepLabel));
  m_step->setVisible(!welcome && frame.stepLabelVisible);
  m_instruction->setText(shownText(frame.instruction.empty() ? fallbackInstruction : frame.instruction));
  // On the welcome frame only Start shows, whatever the frame's other visibility flags say.
  m_start->setVisible(welcome);
  m_next->setVisible(!welcome && frame.nextVisible);
  m_prev->setVisible(!welcome && frame.prevVisible);
  m_restart->setVisible(!welcome && frame.restartVisible);
  m_help->setVisible(!welcome && frame.helpVisible);
  // Enabled states are set even for hidden buttons, so they are right when a later frame shows
  // them.
  m_next->setEnabled(frame.nextEnabled);
  m_prev->setEnabled(frame.prevEnabled);
  m_restart->setEnabled(frame.restartEnabled);
}

}  // namespace kelvane::app
