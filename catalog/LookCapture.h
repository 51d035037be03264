#pragma once
// Capturing the current look into a preset, and applying a preset back onto the
// session's tool records.
#include <string>

#include "catalog/LookTarget.h"
#include "catalog/QELFilm.h"
#include "catalog/QELPreset.h"
#include "catalog/QELTool.h"

namespace orvane {

// The film the strip currently shows.
struct CurrentFilm {
  std::string lookupName;
  std::string lookupDisplayName;
};

// A new preset (fresh uuid, processVersion "2") from the tool records, the film and the
// pipeline state's dust texture name. Tools missing from the container stay 0 / false.
QELPreset ConstructLook(const QELToolContainer* tools, bool isRAWMode, const CurrentFilm& film,
                        const std::string& dustTextureName);

struct RestoreOptions {
  bool includeDefaults = false;  // write values whose flag is clear too
  bool isRestoredOnPhotoLoad = false;
  bool getNewDustTexture = false;
  bool showFilterName = false;  // handed to the film selection
};

// Applies `preset`, already in the session's mode, to the tool records, the dust
// texture and the film.
void RestorePreset(const QELPreset& preset, const RestoreOptions& options, QELToolContainer* tools, bool isRAWMode,
                   const QELFilmCategoryContainer* films, LookTarget& target);

}  // namespace orvane
