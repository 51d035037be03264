/*
 * Prepares the properties that are written into an exported photo. ExtractMetadata runs when a
 * photo is opened and leaves a cleaned copy in the state; the export then changes that copy by
 * refreshing its date, adding the IPTC section and noting lens corrections. The state's metadata
 * is therefore shared between opening and exporting, and it may be absent, in which case the date
 * step does nothing.
 */
#include "output/ExportMetadata.h"

#include <ctime>

#include "catalog/QELPreset.h"
#include "output/ExportHooks.h"
#include "pipeline/DateStamp.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/raw/RawDecoder.h"

namespace orvane::HelperManager {

// Works on its own copy. A section that is missing or is not an object is left as it is rather
// than created.
img::Properties cleanedMetadata(img::Properties p) {
  if (p.contains("{MakerApple}") && p["{MakerApple}"].is_object())
    for (const char* key : {"11", "51", "52", "53"}) p["{MakerApple}"].erase(key);
  if (p.contains("Orientation")) p["Orientation"] = "1";
  if (p.contains("{TIFF}") && p["{TIFF}"].is_object() && p["{TIFF}"].contains("Orientation"))
    p["{TIFF}"]["Orientation"] = "1";
  if (p.contains("{Exif}") && p["{Exif}"].is_object()) {
    // The picture's actual size replaces what the Exif section claimed; without a top-level size
    // the Exif value stays.
    if (p.contains("PixelHeight")) p["{Exif}"]["PixelYDimension"] = p["PixelHeight"];
    if (p.contains("PixelWidth")) p["{Exif}"]["PixelXDimension"] = p["PixelWidth"];
  }
  return p;
}

void ExtractMetadata(photos::Library& library, const photos::Asset& asset, PipelineStateManager& state,
                     ExportHooks& sender, std::function<void()> done) {
  // `state` and `sender` are captured by reference and must outlive the request; `done` is copied.
  library.requestContentEditingInput(asset, [&state, &sender, done](std::optional<photos::ContentEditingInput> input) {
    std::optional<img::Properties> properties;
    if (input) properties = img::imageProperties(input->fullSizeImageURL);
    // Assigned even when nothing could be read, so the properties of a previously opened photo do
    // not end up on this one.
    state.metadata = properties ? std::optional(cleanedMetadata(std::move(*properties))) : std::nullopt;
    // The stamp is built from the metadata just stored, and the preview is requested last, once
    // the stamp and its flag are in place.
    RefreshTimestampImage(state.metadata, state.newSizeToScaleToForViewport, false, state);
    state.useTimestamp = true;
    dispatch::main().async([&sender] { sender.TriggerImageProcessing(); });
    if (done) done();
  });
}

std::string getUTCFormateDate(std::chrono::system_clock::time_point date) {
  const std::time_t t = std::chrono::system_clock::to_time_t(date);
  std::tm local{};
  localtime_r(&t, &local);
  // The text takes 19 characters and a terminator for a four-digit year, so 32 bytes leave room.
  char text[32];
  std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &local);
  return text;
}

void ModifyMetadataDates(PipelineStateManager& state, std::chrono::system_clock::time_point now) {
  if (!state.metadata) return;
  img::Properties& p = *state.metadata;
  if (p.contains("{TIFF}") && p["{TIFF}"].is_object() && p["{TIFF}"].contains("DateTime"))
    p["{TIFF}"]["DateTime"] = getUTCFormateDate(now);
}

void recordLensCorrections(img::Properties& properties, const PipelineStateManager& state) {
  const auto* decoder = dynamic_cast<const raw::RawDecoderFilter*>(state.rawFilter.get());
  // The cast also gives null when there is no RAW filter, so this one test covers a missing
  // decoder and one of another kind.
  if (!state.isRAWMode || !decoder || decoder->camera().correctedLens.model.empty()) return;
  const raw::CorrectedLens& lens = decoder->camera().correctedLens;
  std::string corrections;
  // Joins the names of the corrections that were made: distortion and chromatic aberration without
  // vignetting give "distortion, lateral chromatic aberration".
  for (const auto& [done, name] : {std::pair{lens.distortion, "distortion"}, std::pair{lens.vignetting, "vignetting"},
                                   std::pair{lens.chromaticAberration, "lateral chromatic aberration"}})
    if (done) corrections += (corrections.empty() ? "" : ", ") + std::string(name);
  if (!properties.contains("{Exif}") || !properties["{Exif}"].is_object()) properties["{Exif}"] = img::Properties::object();
  if (!properties["{Exif}"].contains("LensModel")) properties["{Exif}"]["LensModel"] = lens.model;
  if (!properties.contains("{TIFF}") || !properties["{TIFF}"].is_object()) properties["{TIFF}"] = img::Properties::object();
  properties["{TIFF}"]["ImageHistory"] = "Lens corrections for " + lens.model + " (lensfun): " + corrections;
}

img::Properties exportIptc(const std::string& filmDisplayName) {
  std::string caption = "Created with Orvane app";
  // The film strip names the no-film entry "None": that is no film, not a film to credit.
  if (!filmDisplayName.empty() && filmDisplayName != kNoFilmDisplayName)
    caption += ". Profile '" + filmDisplayName + "'";
  // One space for each line break, whether it is CR LF, LF or CR.
  std::string joined;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // Drops the CR of a CR LF pair; the LF in the next round supplies the space. A lone CR falls
    // through and becomes a space itself.
    if (caption[i] == '\r' && i + 1 < caption.size() && caption[i + 1] == '\n') continue;
    joined += caption[i] == '\n' || caption[i] == '\r' ? ' ' : caption[i];
  }
  caption = joined;
  img::Properties iptc = img::Properties::object();
  iptc["Caption/Abstract"] = caption;
  iptc["OriginatingProgram"] = "Orvane for iOS";
  iptc["ProgramVersion"] = "4.0";
  return iptc;
}

}  // namespace orvane::HelperManager
