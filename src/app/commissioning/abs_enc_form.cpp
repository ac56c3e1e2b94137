/*
 * Builds a modal dialog of three radio buttons in an exclusive group whose ids are the button
 * indexes. Every click writes its id straight into the referenced type, so the value has already
 * changed before OK is pressed. Closing the window keeps the last click.
 */
#include "app/commissioning/abs_enc_form.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dialogs/window_placement.h"
#include "commissioning/open_loop_texts.h"

namespace kelvane::app {

AbsEncForm::AbsEncForm(int16_t& type, QWidget* parent) : QDialog(parent), m_type(type) {
  namespace texts = commissioning::texts;
  setObjectName(QStringLiteral("AbsEnc"));
  setWindowTitle(QString::fromLatin1(texts::kAbsEncCaption));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  m_choices = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    auto* choice = new QRadioButton(QString::fromLatin1(texts::kAbsEncChoices[i]), this);
    choice->setObjectName(QStringLiteral("AbsEncRButton_%1").arg(i));
    // Only the button whose index equals the stored type starts checked; any other stored value
    // leaves all three unchecked.
    choice->setChecked(i == m_type);
    m_choices->addButton(choice, i);
    layout->addWidget(choice);
  }
  // idClicked passes the id given in addButton, which is the choice's index.
  connect(m_choices, &QButtonGroup::idClicked, this, [this](int id) { m_type = static_cast<int16_t>(id); });
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKButton"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok);
  // Centered in the constructor, so it opens centered at exec.
  centerOnScreen(*this);
}

}  // namespace kelvane::app
