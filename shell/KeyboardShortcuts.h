#pragma once
// The keys Orvane answers, as its shortcut list (F1 or ?) shows them: grouped by where
// they work, each with what it does. The screens' own key handling is what does it; this
// is the list a user reads, kept next to the other texts of the shell.
#include <string>
#include <vector>

namespace orvane {

struct ShortcutKey {
  std::string keys;    // "Ctrl+E", "Alt+Up, Alt+Down"
  std::string action;  // "Save a new copy to the library"
};

struct ShortcutGroup {
  std::string title;  // "Editor"
  std::vector<ShortcutKey> keys;
};

const std::vector<ShortcutGroup>& keyboardShortcuts();

}  // namespace orvane
