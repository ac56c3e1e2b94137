// "Commissioning Report": who commissioned what, notes for the cover, and the motors the report covers
// (those with recorded tests ticked).
#pragma once

#include <QDialog>
#include <array>
#include <optional>
#include <vector>

#include "handover/report_flow.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace kelvane::app {

class ReportEntryWindow : public QDialog {
  Q_OBJECT

 public:
  explicit ReportEntryWindow(QWidget* parent = nullptr);
  // Shows the window (modal); what was entered, or nullopt for Cancel. The entries are kept for next time.
  std::optional<handover::ReportRequest> ask(const std::vector<int>& testedMotors);

  QLineEdit* machine() const { return m_machine; }
  QLineEdit* preparedBy() const { return m_preparedBy; }
  QPlainTextEdit* notes() const { return m_notes; }
  QCheckBox* box(int motor) const { return m_boxes.at(static_cast<std::size_t>(motor - 1)); }

 private:
  QLineEdit* m_machine = nullptr;
  QLineEdit* m_preparedBy = nullptr;
  QPlainTextEdit* m_notes = nullptr;
  std::array<QCheckBox*, 8> m_boxes{};
};

}  // namespace kelvane::app
