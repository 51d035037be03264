#pragma once
// The editor's RAW decisions for a photo from the library: whether a session is a RAW
// session, and the decoder set-up when it is.
#include <memory>
#include <string>

#include "catalog/QELTool.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/prefs/PreferencesStore.h"
#include "platform/raw/RawDecoder.h"

namespace orvane {

class PipelineStateManager;
class PresetManager;

// YES when the asset's original data, or else one of its resources, is a camera RAW
// file; that resource's type identifier goes into the state's `dataUtiFromAssets`. A
// hand-off whose asset was not found in the library, and systems below "10.0", are never
// RAW.
bool IsRawMode(photos::Library& library, const photos::Asset& asset, PipelineStateManager& state,
               bool handOffAssetMissing = false);

// The decoder from the asset's RAW data, the camera's white balance as the original
// temperature and tint (also the RAW defaults of PRE-WARMTH, PRE-TINT and the preset
// manager), and the developed picture as the session's source. NO, with `error`, when
// the data cannot be read or decoded; the state then has no decoder and no picture.
// The set-up once a decoder exists: it becomes the state's `rawFilter`, its white balance
// the original temperature and tint and the RAW defaults of PRE-WARMTH, PRE-TINT and the
// preset manager, and the developed picture the session's source. NO when nothing could
// be developed.
bool adoptRawDecoder(std::shared_ptr<raw::RawDecoderFilter> decoder, PipelineStateManager& state,
                     QELToolContainer& tools, PresetManager& presets);

// The lens corrections follow the user's setting in `store`.
bool PrepareRawImage(photos::Library& library, const photos::Asset& asset, PipelineStateManager& state,
                     QELToolContainer& tools, PresetManager& presets, std::string* error = nullptr,
                     prefs::PreferencesStore& store = prefs::PreferencesStore::standard());

}  // namespace orvane
