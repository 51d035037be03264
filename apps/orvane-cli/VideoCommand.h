#pragma once
// orvane-cli render-video: a movie through the look frame by frame, encoded with an
// export code (H.264, HEVC or ProRes), optionally thinned to cinematic 24 fps; and the
// export of a library video into the library.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "apps/orvane-cli/RenderCommand.h"
#include "platform/photos/PhotoLibrary.h"

namespace orvane::cli {

struct VideoRequest {
  RenderRequest look;   // input, output, film, tool positions, saved look, date stamp
  std::string code;     // "280", "300", "350", "400", "500"; empty: the saved choice
  bool cinematic = false;
};

int renderVideo(std::ostream& out, std::ostream& err, const VideoRequest& request);

// Exports a video (a library asset, or a movie file when `asset` is empty) with the look
// into the library: a new asset in the album "Orvane", or (update) new content of the
// asset. Prints the identifier.
int exportVideoAsset(std::ostream& out, std::ostream& err, const std::shared_ptr<photos::Library>& library,
                     const std::optional<photos::Asset>& asset, const VideoRequest& request, bool update);

}  // namespace orvane::cli
