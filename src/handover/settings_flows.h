// The menu entries on settings files, free of widgets: the file comes from the dialogs' open-file question,
// the differences are shown (and a restore confirmed) by a caller-given window, every message goes through
// the dialogs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "handover/settings_diff.h"
#include "handover/settings_restore.h"
#include "link/controller_link.h"

namespace kelvane::handover {

inline constexpr const char* kCompareTitle = "Compare Motor Settings";
inline constexpr const char* kNoControllerForSettings = "No controller is open: its settings cannot be read.";

// How the differences are shown: the file's path (and the other file's, or "" for the controller) and the
// lines. For a restore the answer is whether to write them; for a comparison it is ignored.
struct DifferenceView {
  std::string file;
  std::string other;  // "" = the controller
  std::vector<Difference> differences;
  bool restore = false;
};
using ShowDifferences = std::function<bool(const DifferenceView& view)>;
// The open-file question (title, filter): the chosen file, or nullopt when cancelled.
using AskOpenFile =
    std::function<std::optional<std::string>(const std::string& title, const std::string& filter)>;

class SettingsFlows {
 public:
  SettingsFlows(link::ControllerLink& link, AskOpenFile askFile, ShowDifferences show)
      : m_link(link), m_askFile(std::move(askFile)), m_show(std::move(show)) {}

  // "Restore motor settings...": file, differences, confirmation, kill, write, read back, SAVE (asked).
  // The report of what was done; nullopt when nothing was written (cancelled, refused, nothing to do).
  std::optional<RestoreReport> restore();
  // "Compare motor settings with the controller..." and "Compare two motor settings files...".
  void compareWithController();
  void compareFiles();

 private:
  void problem(const std::string& text);

  link::ControllerLink& m_link;
  AskOpenFile m_askFile;
  ShowDifferences m_show;
};

}  // namespace kelvane::handover
