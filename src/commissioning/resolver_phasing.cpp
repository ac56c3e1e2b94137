/*
 * Turns the resolver board's switch and channel entries into an address word and, for any motor
 * but an induction motor, writes it to the controller. It first defines the resolver M-variable,
 * then reads it until it answers, and only then sets Ix75, Ix10 and Ix81 and clears Ix79, Ix73 and
 * Ix74. A resolver that never answers sets the noResolver flag and writes nothing more. With the
 * link closed, apply sends nothing but still shows the completion message and returns the word.
 */
#include "commissioning/resolver_phasing.h"

#include <cmath>

#include "commissioning/commissioning_texts.h"
#include "commissioning/commutation_work.h"
#include "link/command_text.h"
#include "link/controller_link.h"

namespace kelvane::commissioning {

namespace {
constexpr int kInductionMotor = 3;
}

int32_t resolverAddressWord(const ResolverEntries& entries) {
  int32_t word = 0;
  for (int i = 1; i <= 7; ++i) {
    if (!entries.switchTicked.at(static_cast<size_t>(i))) word += 1 << (i - 1);
  }
  // No unticked switch among 1..7 gives 256 instead of 0; for example, all switches ticked with
  // "Channel 2" gives 256 + 65536 = 65792.
  if (word == 0) word = 256;
  if (!entries.switchTicked[0]) word += 1 << 18;
  int channel = 1;
  if (!entries.channelText.empty()) {
    const char last = entries.channelText.back();
    // Only the last character counts, and only 1..9; anything else means channel 1, so "Channel 3"
    // adds 2 x 65536.
    if (last >= '1' && last <= '9') channel = last - '0';
  }
  word += (channel - 1) * 65536;
  return word;
}

int32_t ResolverPhasing::apply(int motor, int motorType, const ResolverEntries& entries,
                               double storedDecode) {
  if (motorType == kInductionMotor) return 0;
  link::Dialogs& dialogs = m_link.dialogs();
  const int32_t word = resolverAddressWord(entries);
  if (m_link.isOpen()) {
    const std::string m = std::to_string(motor);
    // word & 255 keeps the switch bits (256 leaves 0), and word / 65536 gives channel - 1, plus 4
    // when switch 0 is unticked, since 2^18 / 2^16 = 4.
    m_link.SendCommand("M" + m + "75->TWR:" + std::to_string(word & 255) + "," +
                       std::to_string(word / 65536));
    if (!resolverAnswers("M" + m + "75")) {
      m_noResolver = true;
      dialogs.ShowMessage(texts::noResolverAnswers(motor), "Problem", link::style::kExclamation);
      return 0;
    }
    m_link.SendCommand("I" + m + "75 = M" + m + "71 - (M" + m + "75 * I" + m + "70)");
    m_link.SendCommand("I" + m + "10 = " + signedText(word));
    m_link.SendCommand("I" + m + "81 = " + signedText(word));
    m_link.SendCommand("I" + m + "79 = 0");
    m_link.SendCommand("I" + m + "73=0");
    m_link.SendCommand("I" + m + "74=0");
    // Only a stored decode of 1, 2 or 3 takes the warning; -999 or any other value takes the
    // notices, which read Ix75 back.
    if (storedDecode == 1 || storedDecode == 2 || storedDecode == 3) {
      // For example, motor 1 names I900.
      dialogs.ShowMessage(
          "I" + std::to_string(895 + 5 * motor) + " has been previoiusly set to" +
              signedText(std::lround(storedDecode)) +
              ". For proper operation of the resolver to digital converter board, I90n must be "
              "set to 7 and you must switch the sine input with the cosine input and repeat all "
              "steps beginning from the Voltage Six Step.",
          "Warning", link::style::kStop);
    } else {
      char hex[16] = {};
      m_link.driver().ConvertToHex(word, hex, sizeof hex);
      dialogs.ShowMessage("Power-up position and phase position addresses Ix10 and Ix81 have been set to $" +
                              std::string(hex) + ".",
                          "Notice", link::style::kInformation);
      // Sends the bare Ix75 to read it back, so that replyLine holds the controller's answer for
      // the second notice.
      m_link.SendCommand("I" + m + "75");
      dialogs.ShowMessage("Also, power-on phase position Ix75 has been set to " + m_link.replyLine() + ".",
                          "Notice", link::style::kInformation);
    }
  }
  dialogs.ShowMessage(texts::kCommutationDone, "Congratulations", 1);
  return word;
}

bool ResolverPhasing::resolverAnswers(const std::string& reading) {
  // A converter that is not there reads 0 at every address; one that is there reads the rotor's angle, which
  // is 0 only at one position in thousands, so a few readings that are all 0 mean no resolver.
  // (A reply that is no number reads as 0 too.)
  for (int i = 0; i < kResolverReadings; ++i) {
    // Succeeds on the first reading that the link sends (a result of 1 or more) and that is
    // non-zero, with at most kResolverReadings tries.
    if (m_link.SendCommand(reading) >= 1 && m_link.replyValue() != 0) return true;
  }
  return false;
}

}  // namespace kelvane::commissioning
