#pragma once
// Applying a look kept apart from the session (a saved edit, a look file) as the editor
// tries an edit: a copy is first brought into the session's units, so that a look saved
// in ordinary units means the same on a RAW photo (whose white balance is relative to
// its own as-shot values) and the other way round.
#include "catalog/LookCapture.h"
#include "catalog/LookTarget.h"
#include "catalog/PresetManager.h"
#include "catalog/QELFilm.h"
#include "catalog/QELPreset.h"
#include "catalog/QELTool.h"

namespace orvane {

// `presets` holds the open RAW photo's as-shot warmth and tint (unused in an ordinary
// session). Returns the look as applied, in the session's units: what the editor keeps as
// the edit being tried.
QELPreset applyStoredLook(const QELPreset& look, const RestoreOptions& options, QELToolContainer& tools,
                          bool isRAWMode, const PresetManager& presets, const QELFilmCategoryContainer* films,
                          LookTarget& target);

}  // namespace orvane
