/*
 * Chooses the codec, bit rate, rotation and metadata of an exported movie, and decides which
 * frames a cinematic export drops. The choices depend on the arguments passed in, while the
 * thinning keeps one counter and one carry for the whole process behind a mutex, so it has to be
 * reset before each export.
 */
#include "output/VideoExportSettings.h"

#include <cmath>
#include <mutex>

#include "output/ExportMetadata.h"

namespace orvane {

media::VideoCodec videoCodecForCode(const std::string& code, bool a9) {
  if (a9) return media::VideoCodec::H264;
  if (code == "350" || code == "400") return media::VideoCodec::H264;
  if (code == "500") return media::VideoCodec::ProRes422;
  return media::VideoCodec::HEVC;
}

// Code 280 with fine grain gives 0.75 * 3 = 2.25.
double videoBitRateFactor(const std::string& code, bool fineGrain) {
  const double factor = code == "280" || code == "350" ? 0.75 : 1.0;
  return fineGrain ? factor * 3 : factor;
}

std::int64_t videoAverageBitRate(media::VideoCodec codec, double videoBitrate, double factor, double audioBitrate) {
  if (codec == media::VideoCodec::ProRes422) return 0;
  return std::int64_t(videoBitrate * factor + audioBitrate);
}

// Matches quarter and half turns exactly and drops their translation; other values give the
// default transform.
media::PreferredTransform rotationForTrack(const media::PreferredTransform& t) {
  const auto is = [&](double a, double b, double c, double d) { return t.a == a && t.b == b && t.c == c && t.d == d; };
  if (is(0, 1, -1, 0)) return {0, 1, -1, 0, 0, 0};
  if (is(0, -1, 1, 0)) return {0, -1, 1, 0, 0, 0};
  if (is(-1, 0, 0, -1)) return {-1, 0, 0, -1, 0, 0};
  return {};
}

std::vector<media::MetadataItem> exportMovieMetadata(const std::vector<media::MetadataItem>& source,
                                                     const std::string& filmDisplayName) {
  std::vector<media::MetadataItem> items = source;
  const std::string caption = HelperManager::exportIptc(filmDisplayName)["Caption/Abstract"].get<std::string>();
  items.push_back({"common", "title", caption});
  items.push_back({"common", "description", caption});
  items.push_back({"common", "software", "Orvane for iOS v4.0"});
  return items;
}

namespace {
std::mutex thinningMutex;
std::int32_t frameCounter = 1;
float carry = 0;
}  // namespace

void CinematicThinning::reset() {
  std::lock_guard lock(thinningMutex);
  frameCounter = 1;
  carry = 0;
}

bool CinematicThinning::dropNextFrame(bool cinematic, float originalFps) {
  std::lock_guard lock(thinningMutex);
  bool drop = false;
  if (cinematic) {
    // One frame in this many is dropped. At 40 fps it is 40 / 16 = 2.5: the third frame goes and
    // carries 0.5, then the second one after it goes and carries 0, so 3 of 5 stay, which is 24 a
    // second.
    const float every = originalFps / (originalFps - 24.0f);
    if (carry + float(frameCounter) >= every) {
      drop = true;
      carry = carry + float(frameCounter) - every;
      frameCounter = 0;
    }
  }
  ++frameCounter;
  return drop;
}

}  // namespace orvane
