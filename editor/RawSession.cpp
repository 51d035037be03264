#include "editor/RawSession.h"

#include "catalog/CatalogLookups.h"
#include "catalog/PresetManager.h"
#include "catalog/UserDefaultsManager.h"
#include "pipeline/PipelineStateManager.h"
#include "pipeline/RawDevelopment.h"
#include "platform/device/DeviceFacts.h"
#include "platform/diag/Log.h"
#include "platform/foundation/Config.h"
#include "platform/image/io/ImageFile.h"
#include "platform/raw/RawDecoder.h"

namespace orvane {
namespace {

bool isRawType(const std::string& typeIdentifier) { return typeIdentifier.find("raw-image") != std::string::npos; }

// Where the asset's RAW data is: its original when that is RAW, else its first RAW
// resource (a RAW + JPEG pair keeps the JPEG as its original, so the original alone would
// hand the decoder a JPEG). `resource` is empty for the original.
struct RawSource {
  std::string typeIdentifier;
  std::optional<std::size_t> resource;
};

std::optional<RawSource> findRaw(photos::Library& library, const photos::Asset& asset) {
  if (auto original = library.fileFor(asset, photos::Version::Original); original && isRawType(original->uniformTypeIdentifier))
    return RawSource{original->uniformTypeIdentifier, std::nullopt};
  const std::vector<photos::AssetResource> resources = library.resources(asset);
  for (std::size_t i = 0; i < resources.size(); ++i)
    if (isRawType(resources[i].uniformTypeIdentifier)) return RawSource{resources[i].uniformTypeIdentifier, i};
  return std::nullopt;
}

std::optional<photos::LibraryFile> rawFile(photos::Library& library, const photos::Asset& asset) {
  const auto source = findRaw(library, asset);
  if (!source) return std::nullopt;
  return source->resource ? library.resourceFile(asset, *source->resource) : library.fileFor(asset, photos::Version::Original);
}

}  // namespace

bool IsRawMode(photos::Library& library, const photos::Asset& asset, PipelineStateManager& state,
               bool handOffAssetMissing) {
  if (handOffAssetMissing) return false;
  if (foundation::compareVersions(device::systemVersion(), "10.0") < 0) return false;
  const auto source = findRaw(library, asset);
  if (!source) return false;
  state.dataUtiFromAssets = source->typeIdentifier;
  return true;
}

bool PrepareRawImage(photos::Library& library, const photos::Asset& asset, PipelineStateManager& state,
                     QELToolContainer& tools, PresetManager& presets, std::string* error,
                     prefs::PreferencesStore& store) {
  state.rawFilter = nullptr;
  state.unprocessedImageLarge = {};
  std::string why;
  const auto file = rawFile(library, asset);
  const auto bytes = file ? img::readFileBytes(file->file, &why) : std::nullopt;
  // LibRaw recognises the camera from the data itself: the type identifier is a hint it
  // does not need, and draft mode does not exist there (the full demosaic always runs).
  const raw::DevelopOptions options{UserDefaultsManager::GetRawLensCorrections(store)};
  auto decoder = bytes ? raw::RawDecoderFilter::make(*bytes, &why, options) : nullptr;
  if (!decoder) {
    if (error) *error = file ? why : "the photo has no RAW data";
    diag::log("RAW photo could not be decoded: " + (file ? why : std::string("no RAW data")));
    return false;
  }
  if (state.dataUtiFromAssets.empty()) state.feedbackMode = 4;
  if (!adoptRawDecoder(std::move(decoder), state, tools, presets)) {
    if (error) *error = "the RAW picture could not be developed";
    return false;
  }
  return true;
}

bool adoptRawDecoder(std::shared_ptr<raw::RawDecoderFilter> decoder, PipelineStateManager& state,
                     QELToolContainer& tools, PresetManager& presets) {
  state.originalTemperature = float(decoder->asShotNeutral().temperature);
  state.originalTint = float(decoder->asShotNeutral().tint);
  state.rawFilter = std::move(decoder);
  for (const char* name : {"PRE-WARMTH", "PRE-TINT"})
    if (QELTool* t = toolNamed(&tools, name))
      t->rawCurrentValue = t->rawDefaultValue = name[4] == 'W' ? state.originalTemperature : state.originalTint;
  presets.preWarmthRawDefault = state.originalTemperature;
  presets.preTintRawDefault = state.originalTint;
  state.unprocessedImageLarge = HelperManager::getUIImageForRaw(state);
  return !state.unprocessedImageLarge.empty();
}

}  // namespace orvane
