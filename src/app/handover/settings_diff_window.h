// The differences between a settings file and the controller (or another file): a row per variable with the
// values on both sides and what it sets. Before a restore it asks whether to write them.
#pragma once

#include <QDialog>

#include "handover/settings_flows.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace kelvane::app {

class SettingsDiffWindow : public QDialog {
  Q_OBJECT

 public:
  explicit SettingsDiffWindow(QWidget* parent = nullptr);
  // Fills the window from view without showing it.
  void setView(const handover::DifferenceView& view);
  // Shows it (modal); true when a restore was confirmed.
  bool showDifferences(const handover::DifferenceView& view);

  QTableWidget* table() const { return m_table; }
  QPushButton* restoreButton() const { return m_restore; }
  QPushButton* closeButton() const { return m_close; }

 private:
  QLabel* m_heading = nullptr;
  QTableWidget* m_table = nullptr;
  QLabel* m_note = nullptr;
  QPushButton* m_restore = nullptr;
  QPushButton* m_close = nullptr;
};

}  // namespace kelvane::app
