// The wizard's page frame: title line, page counter, instruction text, the place for the page panels and the
// page buttons. It draws what the wizard engine's frame says; before a motor is chosen that is the welcome
// text with the Start button.
#pragma once

#include <QFrame>
#include <cstddef>
#include <functional>
#include <string>

#include "wizard/page_area.h"

class QLabel;
class QPushButton;

namespace kelvane::app {

class PageFrame : public QFrame {
  Q_OBJECT

 public:
  explicit PageFrame(QWidget* parent = nullptr);

  QLabel* titleLabel() const { return m_title; }
  QLabel* stepLabel() const { return m_step; }
  QLabel* instructionLabel() const { return m_instruction; }
  QPushButton* nextButton() const { return m_next; }
  QPushButton* prevButton() const { return m_prev; }
  QPushButton* restartButton() const { return m_restart; }
  QPushButton* helpButton() const { return m_help; }
  QPushButton* startButton() const { return m_start; }
  // The page panels are placed here; the wizard's panels show and hide themselves by the frame's panel set.
  QWidget* panelHost() const { return m_panelHost; }

  // Draws the engine's frame. A frame of page -1 is the welcome text: only the Start button.
  // fallbackInstruction is shown when the frame has no instruction of its own (the system description
  // screen).
  void show(const wizard::PageFrame& frame, const std::string& fallbackInstruction = {});

  // Keeps the frame at least as tall as the tallest of several pages needs at its present width, so that
  // moving between them never resizes the window; show(k) puts page k's instruction and panels in place (the
  // caller draws the page it shows afterwards).
  void reserveTallest(std::size_t pages, const std::function<void(std::size_t)>& show);

  // Carriage returns become line breaks.
  static QString shownText(const std::string& text);

 private:
  int neededHeight() const;

  QLabel* m_title;
  QLabel* m_step;
  QLabel* m_instruction;
  QWidget* m_panelHost;
  QPushButton* m_next;
  QPushButton* m_prev;
  QPushButton* m_restart;
  QPushButton* m_help;
  QPushButton* m_start;
};

}  // namespace kelvane::app
