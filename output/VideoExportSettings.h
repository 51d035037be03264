#pragma once
// The rules of a video export that depend only on their inputs: the codec and bit rate
// for an export code, the track rotation from a preferred transform, the movie metadata,
// and the cinematic thinning to an average of 24 frames per second.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/Asset.h"
#include "platform/media/AssetWriter.h"

namespace orvane {

// "280"/"300" HEVC, "350"/"400" H.264, "500" ProRes 422, anything else HEVC; H.264
// whatever the code on an A9 device.
media::VideoCodec videoCodecForCode(const std::string& code, bool a9);
// 0.75 for the "smaller files" codes, else 1; times 3 for fine grain (below size 1),
// whose noise needs the bits.
double videoBitRateFactor(const std::string& code, bool fineGrain);
// videoBitrate x factor + audioBitrate, truncated; none (0) for ProRes.
std::int64_t videoAverageBitRate(media::VideoCodec codec, double videoBitrate, double factor, double audioBitrate);
// The pure rotation (translation dropped) for a track's transform: +pi/2 for (0, 1, -1, 0),
// -pi/2 for (0, -1, 1, 0), pi for (-1, 0, 0, -1), else none.
media::PreferredTransform rotationForTrack(const media::PreferredTransform& preferred);

// The source's items, then title, description and software naming the app and the film.
std::vector<media::MetadataItem> exportMovieMetadata(const std::vector<media::MetadataItem>& source,
                                                     const std::string& filmDisplayName);

// The program-wide thinning state: a frame counter and a carry, reset by every channel.
class CinematicThinning {
 public:
  static void reset();
  // After a frame was rendered: whether to drop it (cinematic on and the counter with the
  // carry reached fps / (fps - 24)); the counter then grows by one.
  static bool dropNextFrame(bool cinematic, float originalFps);
};

}  // namespace orvane
