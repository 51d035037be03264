#pragma once
// What an asset cell writes beside its thumbnail: a video's duration and whether the
// asset carries a camera RAW resource.
#include <string>
#include <vector>

#include "platform/photos/Types.h"

namespace orvane {

// Whole seconds (rounded): "0:09", "0:45", "2:05"; minutes are not padded and there is
// no hour field, so 4500 seconds read "75:00".
std::string durationText(double seconds);

// True when a resource's type identifier names a RAW image ("...raw-image").
bool hasRawResource(const std::vector<photos::AssetResource>& resources);

}  // namespace orvane
