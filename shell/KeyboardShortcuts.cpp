/*
 * Holds the text of the shortcut list as one constant table, built in memory and handed out by
 * reference. Nothing here reads a key press, so editing a row changes only what the user is told,
 * and a key handled elsewhere needs its row changed by hand.
 */
#include "shell/KeyboardShortcuts.h"

namespace orvane {

// Callers share one table and cannot modify it; key texts repeat between groups ("Esc" stands in
// three, with a different action in each), so a row is identified by its group as well as its
// keys.
const std::vector<ShortcutGroup>& keyboardShortcuts() {
  // Built on the first call, which the language makes safe when threads race for it. Each entry is
  // a title, then its key and action pairs, kept in the order written. The key text is for
  // display, not for parsing: "Ctrl+," contains a comma that is itself the key, while "Up, Down"
  // uses one as a separator.
  static const std::vector<ShortcutGroup> groups{
      {"Everywhere",
       {{"Ctrl+O", "Load a photo or video (on the home screen)"},
        {"Ctrl+,", "Settings (on the home screen)"},
        {"Esc", "Close the page or dialog on top"},
        {"Tab, Shift+Tab", "Next, previous control"},
        {"F11", "Full screen"},
        {"F1 or ?", "This list"},
        {"Ctrl+Q", "Quit"}}},
      {"Editor",
       {{"\\ (held)", "Compare with the original while held (as the Compare button)"},
        {"Ctrl+E", "Save a new copy to the library (in the Share panel)"},
        {"Ctrl++, Ctrl+-", "Zoom the photo in, out"},
        {"Ctrl+0", "Fit the photo to the window"},
        {"Ctrl+1", "Show the photo at actual pixels (100 %)"},
        {"Ctrl+wheel", "Zoom the photo"},
        {"Wheel, two-finger scroll", "Move the zoomed photo"}}},
      {"Films, tools, edits and export",
       {{"Left, Right", "Move along the strip"},
        {"Home, End", "The first, the last of the strip"},
        {"Enter or Space", "Choose the button"},
        {"Left, Right on a category", "The previous, the next film category"},
        {"Up, Down", "The tool's value one step up, down"},
        {"Shift+Up, Shift+Down", "The tool's value ten steps up, down"},
        {"Delete or Backspace", "The tool back to its default"}}},
      {"My edits",
       {{"Menu key", "The edit's menu: Update, Rename, Organise, Delete"},
        {"Up, Down, Enter", "Choose in the menu"},
        {"Alt+Up, Alt+Down", "Move the edit in the organiser"},
        {"F2", "Rename the edit in the organiser"},
        {"Delete or Backspace", "Delete the edit in the organiser"},
        {"Enter", "Save the name in the name dialog"}}},
      {"Crop and rotate",
       {{"Ctrl+Enter", "Use the crop"},
        {"Esc", "Leave without changes"},
        {"Arrows", "Move the photo (Shift: farther)"},
        {"+, -, Ctrl+wheel", "Zoom the photo"},
        {"Left, Right on the ratios", "The previous, the next ratio (Space chooses it)"},
        {"Left, Right on the wheel", "Turn one degree (Shift: a tenth)"},
        {"Page Up, Page Down", "Turn five degrees"},
        {"Home on the wheel", "Level (0°)"}}},
      {"Export options",
       {{"Up, Down", "The next, the previous option"},
        {"Esc", "Close the options"}}},
  };
  // The reference stays valid after the call because the table is static, so it can be kept
  // without copying the strings.
  return groups;
}

}  // namespace orvane
