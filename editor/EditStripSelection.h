#pragma once
// The edit strip's selection ("MY EDITS"): the highlighted entry and the edit last
// applied, the long-press menu's items, and where the strip scrolls after a rebuild.
// The strip widget shows this; the edit actions change it.
#include <array>
#include <string>

namespace orvane {

struct EditStripSelection {
  std::string highlighted;            // the uuid of the selected entry, "" for none
  std::string lastConfirmedEditUUID;  // the edit last applied, "" for none

  void ResetSelection() { highlighted.clear(); }
  void HightlightByUuid(const std::string& uuid) { highlighted = uuid; }
  void MemoriseSelectedEditName() { lastConfirmedEditUUID = highlighted; }
};

// Where a rebuilt strip scrolls when it is wider than its frame: to its start, to its
// end, or back to the offset it had before.
enum class StripScroll { Start, End, KeepOffset };

// The long-press menu, in its order.
enum class EditMenuItem { Update, Rename, Organise, Delete };
inline constexpr std::array<const char*, 4> kEditMenuItems{"Update", "Rename", "Organise", "Delete"};

}  // namespace orvane
