#pragma once
// One description per wizard page: what it shows (title, instruction, help topic, panels, timers), how its
// controls are filled when it is built, what Continue does on it and where Continue and Back lead. The
// descriptions are in wizard_pages.cpp in page order, so a page reads top to bottom in one place; the engine
// builds, continues and navigates by them.

#include <cstdint>
#include <string>
#include <vector>

#include "wizard/page_area.h"
#include "wizard/page_facts.h"

namespace kelvane::wizard {

class WizardEngine;

// The facts a route reads: the motor kind, the sensors and the channels chosen.
using RouteFacts = PageFacts;

// What Continue leads to after a successful page action.
struct NextStep {
  int page = 0;
  bool currentProtectionFirst = false;  // the current protection window is shown modally before the page
  bool resolverDecodeCheck = false;     // page 9 with a resolver: the decode check decides whether to go on
  bool keepPageFromAction = false;  // the page action itself chose the page (page 9, unknown phase sensor)
};

// The feedback loop a page's channel controls serve: the encoder choice writes Ix83 (commutation), Ix03
// (position) or Ix04 (velocity); the loop scale is Ix08 (position) or Ix09 (velocity); the quadrature decode
// is that of the commutation, position or velocity channel.
enum class FeedbackLoop { None, Commutation, Position, Velocity };

struct PageDescription {
  int page = 0;
  // A variant of the page for the motors it applies to (the first that applies is used); nullptr: all motors.
  bool (*appliesTo)(const PageFacts&) = nullptr;
  const char* title = "";
  std::string (*titleFor)(const PageFacts&) = nullptr;  // a title that names the motor, in place of `title`
  std::string (*text)(const PageFacts&) = nullptr;      // the instruction, CR line breaks
  int helpTopic = 0;
  std::vector<Panel> panels{};
  std::vector<Panel> (*panelsFor)(const PageFacts&) = nullptr;  // panels by motor, in place of `panels`
  std::vector<PageTimer> timers{};                              // run while a controller is open
  FeedbackLoop loop = FeedbackLoop::None;
  // Fills the page's controls as it is built: readings from the controller and the option presets.
  void (*preset)(WizardEngine&) = nullptr;
  // Continue's page action: 1 lets the wizard move on, which nullptr always does. It may set the page itself.
  int (*onContinue)(WizardEngine&, int16_t& page) = nullptr;
  // Where Continue leads after the action succeeded; nullptr: the next page.
  NextStep (*next)(const PageFacts&) = nullptr;
  // Where Back leads; nullptr: the page has neither Back nor Restart.
  int (*back)(const PageFacts&) = nullptr;

  std::string titleOf(const PageFacts& f) const { return titleFor ? titleFor(f) : title; }
  std::string textOf(const PageFacts& f) const { return text ? text(f) : std::string(); }
  std::vector<Panel> panelsOf(const PageFacts& f) const { return panelsFor ? panelsFor(f) : panels; }
  NextStep nextOf(const PageFacts& f) const { return next ? next(f) : NextStep{page + 1}; }
  int backOf(const PageFacts& f) const { return back ? back(f) : page; }
};

// Every page's descriptions, in page order (page 0 is the system description of a session's start).
const std::vector<PageDescription>& pageTable();
// The description of a page for a motor; for a page number without one, an empty description of that number.
PageDescription pageDescription(int page, const PageFacts& facts);

}  // namespace kelvane::wizard
