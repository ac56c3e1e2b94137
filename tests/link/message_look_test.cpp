/*
 * Checks messageLookFor against a table: each LookCase pairs a message style number with the icon,
 * whether it gets yes/no buttons and whether it gets a don't-show box, and one parameterised test
 * compares all three, naming the style on any failure.
 */
#include "link/message_look.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kelvane::link {
namespace {

struct LookCase {
  int style;
  MessageIcon icon;
  bool yesNo;
  bool dontShowBox;
};

// Readable test names in the listing.
void PrintTo(const LookCase& c, std::ostream* out) {
  // GoogleTest finds PrintTo by argument-dependent lookup and uses it for the parameter's text;
  // only the style is printed.
  std::ostream& os = *out;
  os << "style " << c.style;
}

class MessageLooks : public ::testing::TestWithParam<LookCase> {};

TEST_P(MessageLooks, IconButtonsAndBox) {
  const MessageLook look = messageLookFor(GetParam().style);
  EXPECT_EQ(look.icon, GetParam().icon) << "style " << GetParam().style;
  EXPECT_EQ(look.yesNo, GetParam().yesNo) << "style " << GetParam().style;
  EXPECT_EQ(look.dontShowBox, GetParam().dontShowBox) << "style " << GetParam().style;
}

using I = MessageIcon;
// Per the table, 4 brings yes/no, 16 Stop, 32 Question, 64 Information, 128 Happy and 256 the box;
// 48 reads as Exclamation only when the style is exactly 48, otherwise its 32 and 16 apply in
// turn.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageLooks,
    ::testing::Values(LookCase{0, I::None, false, false}, LookCase{4, I::Question, true, false},
                      LookCase{6, I::Question, true, false}, LookCase{16, I::Stop, false, false},
                      LookCase{20, I::Question, true, false},  // bit 4 wins over the hand
                      LookCase{32, I::Question, false, false},
                      LookCase{48, I::Exclamation, false, false},  // exactly 48 only
                      LookCase{52, I::Question, true, false},      // 48 + 4 is no longer "exactly 48"
                      LookCase{48 + 256, I::Stop, false, true},    // nor is 48 + 256: 32 then 16 replace
                      LookCase{64, I::Information, false, false},
                      LookCase{320, I::Information, false, true},  // information, OK and the box
                      LookCase{128, I::Happy, false, false},
                      LookCase{128 + 16, I::Happy, false, false},  // happy face replaces last
                      LookCase{64 + 16, I::Stop, false, false}, LookCase{64 + 32, I::Question, false, false},
                      LookCase{256 + 4, I::Question, true, true}));

}  // namespace
}  // namespace kelvane::link
