/*
 * Builds empty presets and provides the single preset manager shared by its callers.
 */
#include "catalog/PresetManager.h"

#include "platform/foundation/Uuid.h"

namespace orvane {

QELPreset makeEmptyPreset(bool isRAWMode) {
  QELPreset p;
  p.uuid = foundation::makeUuid();
  p.lookupName = kDefaultLookupName;
  p.lookupDisplayName = kNoFilmDisplayName;
  p.processVersion = "2";
  p.isRawPresetNew = isRAWMode ? "1" : "0";
  return p;
}

PresetManager& sharedPresetManager() {
  // Created on the first call, in ordinary mode, and returned by reference afterwards.
  static PresetManager manager;
  return manager;
}

}  // namespace orvane
