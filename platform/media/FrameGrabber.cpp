/*
 * Opens a new reader for each request, starts it just before the wanted time and returns the first
 * picture it delivers.
 */
#include "platform/media/FrameGrabber.h"

#include <algorithm>

#include "platform/media/AssetReader.h"

namespace media {

std::optional<img::Bitmap> copyFrameAtTime(const Asset& asset, double seconds, std::string* error) {
  auto reader = AssetReader::create(asset, error);
  if (!reader) return std::nullopt;
  // Half a frame of slack, so asking for a frame's own time finds that frame.
  const Track* video = asset.firstTrack(Track::Type::Video);
  const double slack = video && video->nominalFrameRate > 0 ? 0.5 / video->nominalFrameRate : 0.001;
  // At 25 frames per second a request for 2.0 reads from 1.98; the invalid duration leaves the
  // range open-ended.
  reader->setTimeRange({Time::seconds(std::max(0.0, seconds - slack), 90000), Time::invalid()});
  if (!reader->addVideoOutput() || !reader->startReading()) {
    if (error) *error = reader->error();
    return std::nullopt;
  }
  auto sample = reader->copyNextVideoSample();
  if (!sample) {
    // No error text from the reader is taken as running out of frames.
    if (error) *error = reader->error().empty() ? "no frame at or after that time" : reader->error();
    return std::nullopt;
  }
  return sample->pixelBuffer;
}

}  // namespace media
