#pragma once
// One complete look: the film and the value of every tool, with a flag per tool that
// tells whether the value differs from the tool's neutral value. Values are in the
// filter chain's units, RAW units when the preset is a RAW preset.
//
// Reads the two earlier stored layouts unchanged: the first had no isRawPresetNew and
// processVersion, the second an extra isRawPreset key that is ignored.
#include <optional>
#include <string>

#include "catalog/JsonRecord.h"

namespace orvane {

struct QELPreset {
  float brightness = 0;
  float contrast = 0;
  float strength = 0;
  float clarity = 0;
  float grainV1 = 0;
  float grainV2 = 0;
  float shadows = 0;
  float highlights = 0;
  float prewarmth = 0;
  float postwarmth = 0;
  float pretint = 0;
  float posttint = 0;
  float saturation = 0;
  float sharpen = 0;
  float vignette = 0;
  float fade = 0;
  float dust = 0;
  float vintageLens = 0;
  float isTimeStampDisabled = 0;  // the DATE STAMP tool's own value: 1 on, 0 off
  bool isBrightnessNonDefault = false;
  bool isContrastNonDefault = false;
  bool isStrengthNonDefault = false;
  bool isClarityNonDefault = false;
  bool isGrainNonDefault = false;
  bool isShadowsNonDefault = false;
  bool isHighlightsNonDefault = false;
  bool isPreWarmthNonDefault = false;
  bool isPostWarmthNonDefault = false;
  bool isPreTintNonDefault = false;
  bool isPostTintNonDefault = false;
  bool isSaturationNonDefault = false;
  bool isSharpenNonDefault = false;
  bool sharpenUseLeftRange = false;
  bool isVignetteNonDefault = false;
  bool isFadeNonDefault = false;
  bool isDustNonDefault = false;
  bool isVintageLensNonDefault = false;
  bool isDateStampNonDefault = false;
  std::string lookupName;
  std::string lookupDisplayName;
  std::optional<std::string> dustTextureName;
  std::string uuid;
  std::optional<std::string> isRawPresetNew;
  std::optional<std::string> processVersion;

  static constexpr auto fields() {
    using json::field;
    using P = QELPreset;
    return std::tuple{
        field("brightness", &P::brightness),
        field("contrast", &P::contrast),
        field("strength", &P::strength),
        field("clarity", &P::clarity),
        field("grainV1", &P::grainV1),
        field("grainV2", &P::grainV2),
        field("shadows", &P::shadows),
        field("highlights", &P::highlights),
        field("prewarmth", &P::prewarmth),
        field("postwarmth", &P::postwarmth),
        field("pretint", &P::pretint),
        field("posttint", &P::posttint),
        field("saturation", &P::saturation),
        field("sharpen", &P::sharpen),
        field("vignette", &P::vignette),
        field("fade", &P::fade),
        field("dust", &P::dust),
        field("vintageLens", &P::vintageLens),
        field("isTimeStampDisabled", &P::isTimeStampDisabled),
        field("isBrightnessNonDefault", &P::isBrightnessNonDefault),
        field("isContrastNonDefault", &P::isContrastNonDefault),
        field("isStrengthNonDefault", &P::isStrengthNonDefault),
        field("isClarityNonDefault", &P::isClarityNonDefault),
        field("isGrainNonDefault", &P::isGrainNonDefault),
        field("isShadowsNonDefault", &P::isShadowsNonDefault),
        field("isHighlightsNonDefault", &P::isHighlightsNonDefault),
        field("isPreWarmthNonDefault", &P::isPreWarmthNonDefault),
        field("isPostWarmthNonDefault", &P::isPostWarmthNonDefault),
        field("isPreTintNonDefault", &P::isPreTintNonDefault),
        field("isPostTintNonDefault", &P::isPostTintNonDefault),
        field("isSaturationNonDefault", &P::isSaturationNonDefault),
        field("isSharpenNonDefault", &P::isSharpenNonDefault),
        field("sharpenUseLeftRange", &P::sharpenUseLeftRange),
        field("isVignetteNonDefault", &P::isVignetteNonDefault),
        field("isFadeNonDefault", &P::isFadeNonDefault),
        field("isDustNonDefault", &P::isDustNonDefault),
        field("isVintageLensNonDefault", &P::isVintageLensNonDefault),
        field("isDateStampNonDefault", &P::isDateStampNonDefault),
        field("lookupName", &P::lookupName),
        field("lookupDisplayName", &P::lookupDisplayName),
        field("dustTextureName", &P::dustTextureName),
        field("uuid", &P::uuid),
        field("isRawPresetNew", &P::isRawPresetNew),
        field("processVersion", &P::processVersion),
    };
  }
};

// The identity look-up: no film.
inline constexpr const char* kDefaultLookupName = "lookup.png";
inline constexpr const char* kNoFilmDisplayName = "None";

// True when any tool flag (not the date stamp's, not the sharpen side) is set, or a
// film is chosen.
bool PresetContainsNonDefaultValues(const QELPreset& preset);

// What identifies the look a preset holds: its values, not its own identifier, so that
// the same values under another uuid count as the same look.
std::string lookKey(const QELPreset& preset);

}  // namespace orvane
