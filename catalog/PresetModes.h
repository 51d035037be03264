#pragma once
// Bringing a look into the mode it is needed in, before it is applied or stored. The RAW
// white-balance defaults of a conversion come either from the tool catalogue (the RAW
// defaults of "PRE-WARMTH" and "PRE-TINT") or from the current RAW photo (kept by the
// preset manager); in a RAW session the two agree.
#include "catalog/PresetManager.h"
#include "catalog/QELPreset.h"
#include "catalog/QELTool.h"

namespace orvane {

struct RawWhiteBalance {
  float warmth = 0;
  float tint = 0;
};

RawWhiteBalance catalogueWhiteBalance(const QELToolContainer* tools);
RawWhiteBalance photoWhiteBalance(const PresetManager& presets);

// Trying an edit: a copy, brought to ordinary units (catalogue source), then in a RAW
// session to RAW units (photo source).
QELPreset presetForPreview(const QELPreset& edit, const QELToolContainer* tools, bool isRAWMode,
                           const PresetManager& presets);

// Offering the previous session's look again: converted only when its mode differs from
// the session's (to RAW with the photo source, to ordinary with the catalogue source).
QELPreset previousLookForSession(const QELPreset& look, const QELToolContainer* tools, bool isRAWMode,
                                 const PresetManager& presets);

// Leaving the editor, and opening it after a hand-off: a RAW look is kept in ordinary
// units (photo source).
QELPreset lookInOrdinaryUnits(const QELPreset& look, const QELToolContainer* tools, const PresetManager& presets);

}  // namespace orvane
