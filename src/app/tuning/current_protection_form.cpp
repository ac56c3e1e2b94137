/*
 * Builds the modal current-protection dialog: an intro, four question rows prefilled from the
 * motor's kept answers, a skip hint, and OK and Cancel. OK collects the four texts into
 * tuning::CurrentProtectionEntries and passes them, with the motor and the answers, to
 * m_protection.accept. m_protection is built from the link, the magnetizing output and the servo
 * interrupt time. The window closes only when accept returns settings, which are then kept for
 * written(). Cancel rejects at once, so m_written stays empty unless an OK attempt succeeded.
 */
#include "app/tuning/current_protection_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/window_placement.h"
#include "tuning/current_protection_texts.h"

namespace kelvane::app {

namespace texts = tuning::texts;

CurrentProtectionForm::CurrentProtectionForm(link::ControllerLink& link, int motor,
                                             tuning::CurrentProtectionAnswers& answers,
                                             double magnetizingOutput, int32_t servoInterruptTime,
                                             QWidget* parent)
    : QDialog(parent),
      m_link(link),
      m_motor(motor),
      m_answers(answers),
      m_protection(link, magnetizingOutput, servoInterruptTime) {
  setObjectName(QStringLiteral("CURRENTPROTECTION"));
  setWindowTitle(QString::fromLatin1(texts::kCurrentProtectionCaption));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(QString::fromLatin1(texts::kCurrentProtectionIntro), this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  // Each row's index ties together several things: fields[i], m_fields[i], shown[i] and the entry
  // order built in ok(). Row 0 is the max DAC (volts), 1 the instantaneous limit (amps), 2 the
  // continuous limit (amps) and 3 the max time (seconds). Reordering one of them without the
  // others sends an answer to the wrong question.
  struct Field {
    const char* name;
    const char* question;
    const char* unit;
  };
  const Field fields[4] = {{"FRCTxt", texts::kMaxDacQuestion, texts::kUnitVolts},
                           {"ICLTxt", texts::kInstantaneousQuestion, texts::kUnitAmps},
                           {"CCLTxt", texts::kContinuousQuestion, texts::kUnitAmps},
                           {"MaxTmTxt", texts::kMaxTimeQuestion, texts::kUnitSeconds}};
  // answerTexts turns the kept answers into text indexed like fields. Reopening the dialog
  // therefore shows the previous entries, and the result must have at least four elements.
  const auto shown = tuning::answerTexts(m_answers);
  auto* grid = new QGridLayout;
  for (int i = 0; i < 4; ++i) {
    auto* question = new QLabel(QString::fromLatin1(fields[i].question), this);
    question->setWordWrap(true);
    question->setMinimumWidth(420);
    grid->addWidget(question, i, 0);
    m_fields[i] = new QLineEdit(QString::fromStdString(shown[size_t(i)]), this);
    m_fields[i]->setObjectName(QString::fromLatin1(fields[i].name));
    m_fields[i]->setMaximumWidth(90);
    grid->addWidget(m_fields[i], i, 1);
    grid->addWidget(new QLabel(QString::fromLatin1(fields[i].unit), this), i, 2);
  }
  layout->addLayout(grid);
  layout->addWidget(new QLabel(QString::fromLatin1(texts::kSkipHint), this));

  auto* buttons = new QHBoxLayout;
  auto* okButton = new QPushButton(QStringLiteral("OK"), this);
  okButton->setObjectName(QStringLiteral("OKButton"));
  okButton->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("Cancel"));
  buttons->addStretch(1);
  buttons->addWidget(okButton);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(okButton, &QPushButton::clicked, this, &CurrentProtectionForm::ok);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  centerOnScreen(*this);
}

// A refused entry set sets m_written to empty and leaves the window open, so the user can correct
// the fields and press OK again.
void CurrentProtectionForm::ok() {
  const tuning::CurrentProtectionEntries entries{
      m_fields[0]->text().toStdString(), m_fields[1]->text().toStdString(), m_fields[2]->text().toStdString(),
      m_fields[3]->text().toStdString()};
  m_written = m_protection.accept(m_motor, entries, m_answers);
  if (m_written) accept();
}

}  // namespace kelvane::app
