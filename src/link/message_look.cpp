#include "link/message_look.h"

#include "link/dialogs.h"

namespace kelvane::link {

MessageLook messageLookFor(int styleBits) {
  MessageLook look;
  if (styleBits == style::kExclamation) {
    look.icon = MessageIcon::Exclamation;
  } else {
    // Each set bit replaces the icon, in this order: the last one set wins.
    if (styleBits & style::kInformation) look.icon = MessageIcon::Information;
    if (styleBits & style::kQuestion) look.icon = MessageIcon::Question;
    if (styleBits & style::kStop) look.icon = MessageIcon::Stop;
    if (styleBits & style::kHappy) look.icon = MessageIcon::Happy;
  }
  look.dontShowBox = (styleBits & style::kDontShowBox) != 0;
  if (styleBits & style::kYesNo) {
    look.icon = MessageIcon::Question;
    look.yesNo = true;
  }
  return look;
}

}  // namespace kelvane::link
