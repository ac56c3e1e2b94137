/*
 * Turns an encoder decode variable to its opposite direction and tells the user the result.
 * InvertDecode queries the variable, writes the value from oppositeDecode, then queries again. The
 * notice therefore shows what the controller reports, not what was sent. invertDecodeFromPlot
 * reports only success. invertCommutationDecode also returns a label and the decode as a number.
 */
#include "commissioning/invert_decode.h"

#include "link/command_text.h"
#include "link/controller_link.h"

namespace kelvane::commissioning {

namespace {

constexpr const char* kNoticeTitle = "Notice";

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  // A reply of blanks only gives an empty string.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

int oppositeDecode(int decode) {
  // Pairs 1..3 with 5..7: 3 becomes 7 and 6 becomes 2. Any other value, such as 0 or 4, is
  // returned unchanged and is therefore not written.
  if (decode >= 1 && decode <= 3) return decode + 4;
  if (decode >= 5 && decode <= 7) return decode - 4;
  return decode;
}

std::optional<InvertedDecode> InvertDecode(link::ControllerLink& link, int channel) {
  if (!link.isOpen()) return std::nullopt;
  InvertedDecode inverted;
  inverted.name = link::EncoderDecodeVariable(channel);
  link.SendCommand(inverted.name);
  // Reads the reply to the bare query sent just before, so the send and this read must stay
  // together.
  const int decode = static_cast<int>(link.replyValue());
  const int opposite = oppositeDecode(decode);
  if (opposite != decode) link.SendCommand(inverted.name + "=" + std::to_string(opposite));
  link.SendCommand(inverted.name);
  inverted.value = trimmed(link.replyLine());
  return inverted;
}

std::string invertedDecodeNotice(const InvertedDecode& inverted) {
  return "The Encoder Decode " + inverted.name + " for this motor has been set to " + inverted.value + ". ";
}

int plotDecodeChannel(int16_t page, int positionChannel, int velocityChannel) {
  return page >= kVelocityDirectionPage ? velocityChannel : positionChannel;
}

bool invertDecodeFromPlot(link::ControllerLink& link, int channel) {
  const auto inverted = InvertDecode(link, channel);
  if (!inverted) return false;
  link.dialogs().ShowMessage(invertedDecodeNotice(*inverted), kNoticeTitle, link::style::kInformation);
  return true;
}

std::optional<CommutationDecodeInverted> invertCommutationDecode(link::ControllerLink& link,
                                                                 int commChannel) {
  const auto inverted = InvertDecode(link, commChannel);
  if (!inverted) return std::nullopt;
  CommutationDecodeInverted result;
  // Two leading blanks, then name=value as the controller reported it.
  result.label = "  " + inverted->name + "=" + inverted->value;
  result.decode = static_cast<float>(link::ReplyNumber(inverted->value));
  link.dialogs().ShowMessage(invertedDecodeNotice(*inverted), kNoticeTitle, link::style::kInformation);
  return result;
}

}  // namespace kelvane::commissioning
