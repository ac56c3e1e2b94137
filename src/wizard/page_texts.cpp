/*
 * Produces the page titles, instructions and help topics from each page variant's description for
 * the facts given. Alongside these it supplies the shared pieces: decode multiplication, the
 * "(times n)" text, decode variable numbers, the page counter and the welcome text.
 */
#include "wizard/page_texts.h"

#include <cstdlib>

#include "wizard/number_text.h"
#include "wizard/page_description.h"

namespace kelvane::wizard {

// Decodes 1..3 and 5..7 are two groups of the same x1, x2, x4 steps.
int decodeMultiplication(int decode) {
  switch (decode) {
    case 1:
    case 5:
      return 1;
    case 2:
    case 6:
      return 2;
    case 3:
    case 7:
      return 4;
    default:
      return 0;
  }
}

std::string timesText(int decode) {
  const int times = decodeMultiplication(decode);
  // A x1 decode gives no text, just like a decode that does not multiply.
  return times == 4 || times == 2 ? "(times " + std::to_string(times) + ")" : "";
}

namespace {

// The CR line break that the texts here join their paragraphs with.
const std::string LB(1, kLineBreak);

}  // namespace

int decodeVariable(int channel) {
  // Channels are 5 apart from 900: channel 3 gives 910.
  return 900 + 5 * (channel - 1);
}

std::string stepLabel(int page) {
  // The total is fixed at 22, matching kLastPage.
  return "Page " + numberText(page) + " of 22";
}

std::string pageTitle(int page, const PageFacts& f) {
  return pageDescription(page, f).titleOf(f);
}

int helpTopic(int page, const PageFacts& f) {
  return pageDescription(page, f).helpTopic;
}

std::string instructionText(int page, const PageFacts& f) {
  return pageDescription(page, f).textOf(f);
}

std::string welcomeText() {
  return "Welcome to Corvane's Interactive Motor Setup Program for VEXA.  "
         "This program will help you to set up your motors expediently.  Specific setup "
         "pages are provided for DC brush, DC-brushless, AC-induction motor commutation setup, and "
         "position and velocity loop tuning.  " +
         LB + LB +
         "Note that Kelvane Tutorial program is NOT compatible with the VEXA2 family of motion "
         "controllers." +
         LB + LB +
         "To begin a setup session, select the 'Start' button below..."
         "Read the Warning, verify your System Description and then "
         "press 'Continue'.";
}

}  // namespace kelvane::wizard
