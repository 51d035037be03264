#pragma once
// The shared preset slots: the look of the last editing session, the look kept across a
// share hand-off, and the current RAW photo's white-balance defaults.
#include <optional>

#include "catalog/QELPreset.h"

namespace orvane {

// A preset with a fresh uuid, no film, processVersion "2", every value 0 and every flag
// false, in RAW units when `isRAWMode`.
QELPreset makeEmptyPreset(bool isRAWMode);

class PresetManager {
 public:
  explicit PresetManager(bool isRAWMode = false) : activePreset(makeEmptyPreset(isRAWMode)) {}

  QELPreset activePreset;
  std::optional<QELPreset> prePhotoSharingPreset;
  float preWarmthRawDefault = 0;
  float preTintRawDefault = 0;
};

PresetManager& sharedPresetManager();

}  // namespace orvane
