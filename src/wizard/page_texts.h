#pragma once
// Titles, instruction texts and quick-help topics of the wizard's pages. Texts use kLineBreak (CR) for their
// line breaks; a window turns them into its own.

#include <array>
#include <string>

#include "wizard/page_navigation.h"

namespace kelvane::wizard {

struct PageFacts {
  int motor = 1;
  MotorKind kind = MotorKind::DcBrush;
  bool linear = false;
  int commDecode = 7;              // raw decode last read from the commutation encoder (I9n0)
  std::array<long, 7> sixSteps{};  // elements 1..6: measured steps of the six-step test [cts]
  int positionChannel = 1;         // for the decode variable of page 15
  int velocityChannel = 1;         // for the decode variable of page 19
};

std::string pageTitle(int page, const PageFacts& facts);
std::string instructionText(int page, const PageFacts& facts);
int helpTopic(int page, const PageFacts& facts);
// "Page " + NumberText(page) + " of 22": two blanks before a page number.
std::string stepLabel(int page);
// Decode I-variable number of an encoder channel: 900 + 5 (channel - 1).
int decodeVariable(int channel);

// Count multiplication of a quadrature decode I9n0: 1 and 5 count x1, 2 and 6 x2, 3 and 7 x4; 0 otherwise.
int decodeMultiplication(int decode);
// "(times 4)" or "(times 2)" for a decode that multiplies the counts, else empty (page 7, TimesLabel).
std::string timesText(int decode);

std::string welcomeText();
inline constexpr int kWelcomeHelpTopic = 40;

}  // namespace kelvane::wizard
