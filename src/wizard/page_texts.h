#pragma once
// Titles, instruction texts and quick-help topics of the wizard's pages (read from the pages' descriptions),
// and the text pieces they share. Texts use kLineBreak (CR) for their line breaks; a window turns them into
// its own.

#include <string>

#include "wizard/page_facts.h"

namespace kelvane::wizard {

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
