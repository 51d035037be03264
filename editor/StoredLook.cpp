/*
 * Converts the given look into the session's units before restoring it onto the target, and hands
 * back the converted copy, so the caller's own look stays unchanged.
 */
#include "editor/StoredLook.h"

#include "catalog/PresetModes.h"

namespace orvane {

QELPreset applyStoredLook(const QELPreset& look, const RestoreOptions& options, QELToolContainer& tools,
                          bool isRAWMode, const PresetManager& presets, const QELFilmCategoryContainer* films,
                          LookTarget& target) {
  QELPreset inSessionUnits = presetForPreview(look, &tools, isRAWMode, presets);
  RestorePreset(inSessionUnits, options, &tools, isRAWMode, films, target);
  return inSessionUnits;
}

}  // namespace orvane
