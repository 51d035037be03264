// A developed RAW photo against the camera's own rendering of it (the JPEG embedded in
// the RAW file): the mean levels, the median and 95th-percentile CIEDE2000 difference and
// the shares of clipped pixels, after scaling the developed picture to the camera JPEG's
// size. compare-raw.sh runs it over the developments of several programs.
//
//   orvane-raw-compare RAW-FILE DEVELOPED-PICTURE [--save-reference FILE.png]
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/image/ColourDifference.h"
#include "platform/image/io/ImageFile.h"
#include "platform/image/io/ImageWriter.h"
#include "platform/raw/RawDecoder.h"

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--save-reference") == 0)) {
    std::fprintf(stderr, "usage: orvane-raw-compare RAW-FILE DEVELOPED-PICTURE [--save-reference FILE.png]\n");
    return 2;
  }
  std::string error;
  const auto raw = img::readFileBytes(argv[1], &error);
  const auto jpeg = raw ? raw::embeddedJpeg(*raw) : std::nullopt;
  const auto camera = jpeg ? img::readImage(*jpeg, &error) : std::nullopt;
  if (!camera) {
    std::fprintf(stderr, "%s: no camera JPEG inside (%s)\n", argv[1], error.c_str());
    return 1;
  }
  const auto developed = img::readImage(std::filesystem::path(argv[2]), &error);
  if (!developed) {
    std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
    return 1;
  }
  const img::Bitmap reference = img::orientedUpright(camera->bitmap, camera->orientation);
  if (argc == 5) img::writeImage(reference, argv[4], img::WriteFormat::PNG, img::Properties::object());
  const img::PictureDifference d =
      img::comparePictures(img::orientedUpright(developed->bitmap, developed->orientation), reference);
  std::printf("mean level %.3f (camera %.3f, %+.1f %%)  CIEDE2000 median %.2f p95 %.2f  clipped %.2f %% (camera %.2f %%)\n",
              d.meanLevel, d.referenceMeanLevel, 100 * (d.meanLevel / d.referenceMeanLevel - 1), d.medianDeltaE,
              d.p95DeltaE, 100 * d.clippedShare, 100 * d.referenceClippedShare);
  return 0;
}
