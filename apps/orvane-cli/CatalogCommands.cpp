/*
 * Prints the tool catalogue, the stored edits, the settings and the what's-new entries as plain
 * text or, for a single edit, as JSON. The commands share no state: each reads its data when
 * called and writes the listing to the stream it is given. Where a document cannot be loaded, the
 * reason goes to stderr and the exit code is 1; listSettings has no such case and returns 0.
 */
#include "apps/orvane-cli/CatalogCommands.h"

#include <cstdio>
#include <iostream>

#include "catalog/CatalogDocuments.h"
#include "catalog/CatalogLookups.h"
#include "catalog/EditDocument.h"
#include "catalog/UserDefaultsManager.h"

namespace orvane::cli {
namespace {

// "%g" keeps up to six significant digits and drops trailing zeros, so 100 prints as "100" and
// 0.50 as "0.5".
std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

// Fills up with spaces on the right; text that already has the width or more comes back whole,
// never cut.
std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

int listTools(std::ostream& out, bool video, bool raw) {
  std::optional<QELToolContainer> tools;
  const DocumentLoad load = deserialiseTools(tools, video, UserDefaultsManager::GetDateStampState());
  // `tools` is dereferenced below without another test, so any result but Replaced has to end
  // here.
  if (load != DocumentLoad::Replaced) {
    std::cerr << "orvane-cli: the " << (video ? "VideoTools" : "Tools") << " catalogue "
              << (load == DocumentLoad::Missing ? "is missing from " : "cannot be read in ")
              << foundation::Bundle::main().root().string() << "\n";
    return 1;
  }
  out << padded("TOOL", 16) << padded("MIN", 10) << padded("MAX", 10) << padded("DEFAULT", 10) << "SLIDER\n";
  for (const QELTool& t : tools->qelTools) {
    // `raw` switches the name, minimum, maximum and default; the slider range and the second
    // slider print from the same fields either way.
    const float mn = raw ? t.rawMinValue : t.minValue, mx = raw ? t.rawMaxValue : t.maxValue;
    const float df = raw ? t.rawDefaultValue : t.defaultValue;
    out << padded(raw ? t.rawToolName : t.toolName, 16) << padded(number(mn), 10) << padded(number(mx), 10)
        << padded(number(df), 10) << t.minScaleValue << ".." << t.maxScaleValue << (t.dualRange ? " (two halves)" : "");
    if (t.useSecondSlider)
      out << "; " << t.labelText2 << " " << number(t.minValue2) << ".." << number(t.maxValue2) << " default "
          << number(t.defaultValue2);
    out << "\n";
  }
  return 0;
}

int listEdits(std::ostream& out) {
  const auto edits = deserialiseEdits();
  // The emptiness test matters as much as the load: front() on an empty list is undefined.
  if (!edits || edits->qelEditCategories.empty()) {
    std::cerr << "orvane-cli: the stored edit list cannot be read\n";
    return 1;
  }
  size_t shown = 0;
  for (const QELEdit& e : edits->qelEditCategories.front().qelEdits) {
    // The plus button sits in the list as an entry of its own. It is not counted either, so a list
    // holding nothing else prints "No saved edits yet."
    if (e.isPlusButton) continue;
    out << e.editOrder << ". " << e.editName << "  (" << e.qelPreset.lookupDisplayName << ")  " << e.uuid << "\n";
    ++shown;
  }
  if (shown == 0) out << "No saved edits yet.\n";
  return 0;
}

int showEdit(std::ostream& out, const std::string& nameOrUuid) {
  const auto edits = deserialiseEdits();
  if (edits && !edits->qelEditCategories.empty()) {
    for (const QELEdit& e : edits->qelEditCategories.front().qelEdits) {
      // The first entry that matches by uuid or by name wins. When two edits share a name, the
      // later one can be reached only by its uuid.
      if (e.isPlusButton || (e.uuid != nameOrUuid && e.editName != nameOrUuid)) continue;
      out << json::toJson(e).dump(2) << "\n";
      return 0;
    }
  }
  // An unreadable edit list ends here too, with the same message as an unknown name.
  std::cerr << "orvane-cli: no edit named \"" << nameOrUuid << "\"\n";
  return 1;
}

int listSettings(std::ostream& out) {
  namespace U = UserDefaultsManager;
  out << "preferences file: " << prefs::PreferencesStore::standard().file().string() << "\n";
  // A missing identifier and an empty one both count as signed out; the identifier itself is not
  // printed.
  out << "signed in: " << (U::GetAppleId().value_or("").empty() ? "no" : "yes") << "\n";
  out << "date stamp: " << (U::GetDateStampState() ? "on" : "off") << "\n";
  out << "cinematic frame rate: " << (U::GetCinematicFpsState() ? "on" : "off") << "\n";
  out << "photo export option: \"" << U::GetPhotoExportOption() << "\"\n";
  out << "video export option: \"" << U::GetVideoExportOption() << "\"\n";
  out << "film category: " << U::GetFilterCategory() << "\n";
  out << "last edit download: " << U::GetLastCloudToAppSyncDate() << "\n";
  const auto queue = U::GetOfflineEditSyncUnits();
  // Counts queued changes, not edits: one unit can carry several edits. No stored queue counts as
  // 0.
  out << "edit changes waiting to be sent: " << (queue ? queue->editSyncUnits.size() : 0) << "\n";
  return 0;
}

int listWhatsNew(std::ostream& out) {
  std::optional<WhatsNewContainer> whatsNew;
  if (HelperManager::DeserialiseWhatsNew(whatsNew) != DocumentLoad::Replaced) {
    std::cerr << "orvane-cli: the WhatsNew catalogue cannot be read\n";
    return 1;
  }
  for (const WhatsNew& w : whatsNew->whatsNew) out << w.id << "  " << w.buttonName << "\n";
  if (const auto newest = newestFeatureNumber(&*whatsNew)) out << "newest feature: " << *newest << "\n";
  return 0;
}

}  // namespace orvane::cli
