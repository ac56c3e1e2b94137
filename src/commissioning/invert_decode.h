#pragma once
// Turning an encoder's counting direction around: decodes 1, 2, 3 and 5, 6, 7 are pairs of opposite
// direction (1 <-> 5, 2 <-> 6, 3 <-> 7); other decodes have no opposite and stay. One operation behind the
// plot window's "Invert Direction Decode" and the main window's invert button.

#include <cstdint>
#include <optional>
#include <string>

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::commissioning {

struct InvertedDecode {
  std::string name;   // the decode I-variable, "I900" for channel 1
  std::string value;  // as read back after the change, blanks trimmed
};

// The decode of the opposite direction, or the same decode when it has none.
int oppositeDecode(int decode);

// Inverts the decode of the encoder channel (1..16) and reads it back. std::nullopt without a controller
// (nothing sent).
std::optional<InvertedDecode> InvertDecode(link::ControllerLink& link, int channel);

// "The Encoder Decode I900 for this motor has been set to 3. "
std::string invertedDecodeNotice(const InvertedDecode& inverted);

// The channel the plot window inverts: the velocity encoder's from the velocity encoder direction page on,
// the position encoder's before.
inline constexpr int16_t kVelocityDirectionPage = 19;
int plotDecodeChannel(int16_t page, int positionChannel, int velocityChannel);

// The plot window's operation: inverts and tells the user. False without a controller.
bool invertDecodeFromPlot(link::ControllerLink& link, int channel);

// The main window's button on the commutation encoder: inverts, tells the user and returns what the label
// lblcomdcd shows ("  I900=3") and the new decode for the motor's record. std::nullopt without a controller.
struct CommutationDecodeInverted {
  std::string label;
  float decode = 0.0F;
};
std::optional<CommutationDecodeInverted> invertCommutationDecode(link::ControllerLink& link, int commChannel);

}  // namespace kelvane::commissioning
