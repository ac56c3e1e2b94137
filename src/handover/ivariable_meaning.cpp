/*
 * Turns an I-variable number into a few words on what it sets, or "" where no meaning is known.
 * Motor variables I100..I899 share one table keyed by their last two digits, so I130 and I830 both
 * read "proportional gain". The general variables I5, I9, I10, I15 and I19 are named in a switch.
 * Encoder variables I900..I979 are built from a channel number and one of five parts.
 */
#include "handover/ivariable_meaning.h"

#include <map>

namespace kelvane::handover {

namespace {

// Built once on first use and returned by reference, so a lookup neither rebuilds nor copies the
// table.
const std::map<int, const char*>& motorMeanings() {
  static const std::map<int, const char*> meanings = {
      {0, "motor activation"},
      {1, "commutation enable"},
      {2, "output (DAC) address"},
      {3, "position loop feedback address"},
      {4, "velocity loop feedback address"},
      {8, "position scale factor"},
      {9, "velocity scale factor"},
      {10, "power-on position address"},
      {11, "fatal following error limit [1/16 cts]"},
      {19, "maximum jog acceleration [cts/ms²]"},
      {22, "jog speed [cts/ms]"},
      {23, "homing speed and direction [cts/ms]"},
      {25, "flag address (limits, home, amplifier fault)"},
      {26, "home offset [1/16 cts]"},
      {28, "in-position band [1/16 cts]"},
      {29, "output offset (phase A) [output units]"},
      {30, "proportional gain"},
      {31, "derivative gain"},
      {32, "velocity feed-forward gain"},
      {33, "integral gain"},
      {34, "integration mode"},
      {35, "acceleration feed-forward gain"},
      {36, "filter N1 coefficient"},
      {37, "filter N2 coefficient"},
      {38, "filter D1 coefficient"},
      {39, "filter D2 coefficient"},
      {57, "continuous current limit [output units]"},
      {58, "integrated current (I2T) limit"},
      {60, "servo cycle extension (loop runs every Ix60+1 cycles)"},
      {68, "friction feed-forward [output units]"},
      {69, "output limit [output units]"},
      {70, "commutation cycles per cycle size"},
      {71, "commutation cycle size [cts]"},
      {72, "commutation phase angle (phase direction)"},
      {75, "power-on phase position offset (resolver)"},
      {77, "magnetizing current [output units]"},
      {78, "slip gain"},
      {79, "output offset (phase B) [output units]"},
      {81, "power-on phase position address"},
      {83, "commutation position address"},
  };
  return meanings;
}

}  // namespace

std::string iVariableMeaning(int number) {
  if (number >= 100 && number <= 899) {
    // The suffix selects the entry: I730 gives 730 % 100 = 30, "proportional gain".
    const auto found = motorMeanings().find(number % 100);
    // A motor suffix that is not in the table, such as I712, gives "".
    return found == motorMeanings().end() ? "" : found->second;
  }
  switch (number) {
    case 5:
      return "PLC programs allowed to run";
    case 9:
      return "reply format of I-variables";
    case 10:
      return "servo interrupt time [1/8388608 ms]";
    case 15:
      return "degrees or radians";
    case 19:
      return "data gathering period [servo cycles]";
    default:
      break;
  }
  if (number >= 900 && number <= 979) {
    // Each encoder has five variables. I912 gives (912-900)/5+1 = 3 and part 12 % 5 = 2, so
    // "encoder 3 capture control"; I979 ends at encoder 16 "spare".
    const int channel = (number - 900) / 5 + 1;
    static const char* const parts[] = {"decode control", "filter disable", "capture control",
                                        "capture flag select", "spare"};
    return std::string("encoder ") + std::to_string(channel) + " " + parts[(number - 900) % 5];
  }
  // Every other number, including I980..I1023 and negative numbers, has no known meaning.
  return "";
}

}  // namespace kelvane::handover
