#pragma once
// The properties that travel with an exported photo: captured when the photo is opened
// (upright, so every orientation is 1; the Exif pixel dimensions from the picture), and
// stamped at export (the TIFF date, the three IPTC entries naming the app and the film).
#include <chrono>
#include <optional>
#include <string>

#include "platform/image/io/ImageProperties.h"
#include "platform/photos/PhotoLibrary.h"

namespace orvane {

class ExportHooks;
class PipelineStateManager;

namespace HelperManager {

// Requests the asset's content-editing input; when it arrives (on the library's queue)
// stores the cleaned properties of its full-size file as the state's `metadata` (none
// when unreadable), rebuilds the date stamp at the viewport size, sets `useTimestamp`,
// and asks the editor for a new preview on the main queue. `done` (optional) runs last.
void ExtractMetadata(photos::Library& library, const photos::Asset& asset, PipelineStateManager& state,
                     ExportHooks& sender, std::function<void()> done = {});

// The properties as captured: "{MakerApple}" without keys 11, 51, 52 and 53; every
// orientation the text "1"; Exif pixel dimensions from the top-level ones.
img::Properties cleanedMetadata(img::Properties properties);

// The TIFF "DateTime", when present, becomes `now` in local time.
void ModifyMetadataDates(PipelineStateManager& state,
                         std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
// "yyyy:MM:dd HH:mm:ss" in the machine's local time zone (not UTC, despite the name).
std::string getUTCFormateDate(std::chrono::system_clock::time_point date);

// A RAW photo's lens corrections where photo tools show them: the corrected lens as the
// Exif lens model (when the camera recorded none) and the corrections in the image
// history. Nothing for a photo that is not RAW or whose lens was left as shot.
void recordLensCorrections(img::Properties& properties, const PipelineStateManager& state);

// The IPTC section every saved photo gets; `filmDisplayName` is empty or "None" when no
// film is chosen.
img::Properties exportIptc(const std::string& filmDisplayName);

}  // namespace HelperManager
}  // namespace orvane
