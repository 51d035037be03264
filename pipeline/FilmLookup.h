#pragma once
// The film stage: the film's look-up image blended with the identity by the film
// strength, converted to a 64³ colour cube and applied; and the black-and-white
// classification that chooses monochrome grain.
#include <string>

#include "platform/image/Bitmap.h"
#include "platform/image/ColorSpace.h"
#include "platform/image/Context.h"
#include "platform/image/Filter.h"
#include "platform/image/Image.h"

namespace orvane {

class PipelineStateManager;

// A bundle image by name ("neg_kiteday100.png", or without its extension), decoded
// once per process; empty when the bundle has no readable image of that name.
img::Bitmap bundleImageNamed(const std::string& name);

// The blended cubes of recent (identity, film, strength, colour space, context) choices
// are kept, since the same film is applied to every preview and every video frame; the
// answer is the same with or without them. Switched off to measure or compare.
void setFilmCubeCacheEnabled(bool enabled);

namespace HelperManager {

// `colorMatrix` carries the strength in its inputAVector (set by the STRENGTH tool);
// its other vectors are set here. Returns `lutFilter`'s output for `adjustedImage`, or
// `adjustedImage` unchanged when either look-up image is missing.
img::Image ApplyIntensity(const std::string& identityName, const std::string& currentLookupName,
                          img::Filter& colorMatrix, img::Filter& lutFilter, const img::Image& adjustedImage,
                          img::ColorSpace colorSpace, const img::Context& context, img::Filter& sourceOverCompositing);

// YES when the last film category (in catalogue order) holding this look-up image is
// the black-and-white one (filter category 3). Never for "lookup.png" or "None".
bool IsLookupBWCategory(const std::string& lookupName, const PipelineStateManager& state);

}  // namespace HelperManager
}  // namespace orvane
