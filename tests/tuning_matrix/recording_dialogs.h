/*
 * Only ShowMessage and showStandardMessage keep a record, so saw and lastText see only those two
 * kinds of message. askYesNo answers No. askYesNoCancel and askOkCancel answer Cancel. The file
 * and list choosers return nothing, AskTroubleChoice returns 3, and busy notices and beeps do
 * nothing. The cursor is only stored and handed back.
 */
#pragma once
// Dialogs for runs whose outcome is what is tested: every message is recorded and answered as a user who
// reads it and goes on would (OK, and No to a question), so one test can see a success and a refusal alike.

#include <string>
#include <vector>

#include "link/dialogs.h"

namespace kelvane::testing {

class RecordingDialogs : public link::Dialogs {
 public:
  struct Message {
    std::string title, text;
    int style = 0;
  };
  const std::vector<Message>& messages() const { return m_messages; }
  // Returns an empty string when nothing was recorded, so a failure text stays blank instead of
  // failing itself.
  std::string lastText() const { return m_messages.empty() ? std::string() : m_messages.back().text; }
  // Finds a substring in any recorded text. Titles are not searched.
  bool saw(const std::string& part) const {
    for (const auto& m : m_messages)
      if (m.text.find(part) != std::string::npos) return true;
    return false;
  }

  int ShowMessage(const std::string& text, const std::string& title, int style) override {
    m_messages.push_back({title, text, style});
    // Any style with the yes/no bit set is answered No. Every other style, whatever its buttons,
    // is answered OK.
    return (style & link::style::kYesNo) != 0 ? link::answer::kNo : link::answer::kOk;
  }
  void ShowBusyNotice(const std::string&, const std::string&) override {}
  void HideBusyNotice() override {}
  int AskTroubleChoice(const std::string&, const std::string&, const std::string&, const std::string&,
                       const std::string&) override {
    return 3;
  }
  void showStandardMessage(const std::string& title, const std::string& text) override {
    // Recorded with style 0, because no style is passed in.
    m_messages.push_back({title, text, 0});
  }
  link::StandardAnswer askYesNo(const std::string&, const std::string&) override {
    return link::StandardAnswer::No;
  }
  link::StandardAnswer askYesNoCancel(const std::string&, const std::string&) override {
    return link::StandardAnswer::Cancel;
  }
  link::StandardAnswer askOkCancel(const std::string&, const std::string&) override {
    return link::StandardAnswer::Cancel;
  }
  std::optional<std::string> askSaveFileName(const std::string&, const std::string&,
                                             const std::string&) override {
    return std::nullopt;
  }
  std::optional<int> chooseFromList(const std::string&, const std::string&,
                                    const std::vector<std::string>&) override {
    return std::nullopt;
  }
  link::MouseCursor cursor() const override { return m_cursor; }
  void setCursor(link::MouseCursor cursor) override { m_cursor = cursor; }
  void beep() override {}

 private:
  std::vector<Message> m_messages;
  link::MouseCursor m_cursor = link::MouseCursor::Default;
};

}  // namespace kelvane::testing
