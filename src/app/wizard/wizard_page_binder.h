// Binds the wizard engine to the page panels: shows the panels of the page on display, draws the controls'
// state after every change and turns the user's clicks and edits into engine calls. (The page frame's title,
// texts and buttons are drawn by PageFrame.)
#pragma once

#include <QObject>
#include <QTimer>
#include <map>

#include "wizard/wizard_engine.h"

namespace kelvane::app {

class WizardPanels;

class WizardPageBinder : public QObject {
  Q_OBJECT

 public:
  WizardPageBinder(WizardPanels* panels, wizard::WizardEngine& engine, QObject* parent = nullptr);

  // Draws the engine's panels and controls and runs the page's timers; called from the host's pageChanged().
  void render();
  // While another view covers the pages (the Terminal), the page's timers stop: their polls would mix with
  // what the user types; they run again when the pages come back.
  void setCovered(bool covered);
  bool timersRunning() const;

 private:
  void connectControls();
  void connectHoming();
  void renderPanels();
  void renderControls();
  void renderStatus();
  void renderHoming();
  void runTimers();
  void tick(wizard::PageTimer timer);

  WizardPanels* m_panels;
  wizard::WizardEngine& m_engine;
  std::map<wizard::PageTimer, QTimer*> m_timers;
  bool m_covered = false;
};

}  // namespace kelvane::app
