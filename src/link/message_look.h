#pragma once
// What a message window looks like for a ShowMessage style: its icon, its buttons and whether it offers the
// "Do not show this message again" box. Kept apart from the window so the rules are tested without a display.

namespace kelvane::link {

enum class MessageIcon { None, Happy, Exclamation, Question, Stop, Information };

struct MessageLook {
  MessageIcon icon = MessageIcon::None;
  bool yesNo = false;        // Yes and No instead of OK
  bool dontShowBox = false;  // the don't-show box is visible
};

MessageLook messageLookFor(int style);

}  // namespace kelvane::link
