#pragma once
// The RAW decoder filter, on LibRaw: the sensor data is unpacked, demosaiced, cut to the
// camera's default crop, lens-corrected (RawLens.h) and noise-reduced once per photo into
// linear camera RGB (no white balance); every output then develops it anew, cheaply: white-balance multipliers from
// the neutral temperature and tint with the clipped highlights made neutral, the camera's
// matrix into linear sRGB, exposure and bias, and the base tone curve that makes it a
// finished picture (RawRendering.h), at the requested scale (the camera data scaled once
// per scale and kept, since scaling and the colour matrix commute). The output is
// display light in linear sRGB.
//
// Inputs: inputNeutralTemperature, inputNeutralTint (initially the camera's as-shot
// white balance), inputEV, inputBias, inputScaleFactor, inputAllowDraftMode.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/image/Filter.h"
#include "platform/raw/RawColour.h"
#include "platform/raw/RawLens.h"

namespace raw {

// The demosaiced camera data of one photo with the camera's colour description.
struct CameraImage {
  img::Bitmap cameraRgb;      // RGBAf, linear camera RGB scaled to the white level, alpha 1,
                              // upright, the camera's default crop, noise reduced
  Matrix3 cameraFromXyz{};    // XYZ -> camera (the file's or LibRaw's matrix)
  Matrix3 srgbFromCamera{};   // white-balanced camera RGB -> linear sRGB
  Multipliers asShot{1, 1, 1};
  double iso = 0;             // 0 when the file does not say
  CorrectedLens correctedLens;  // the lens whose measured faults were corrected (no model: none)
};

struct DevelopOptions {
  bool lensCorrections = true;  // from the lensfun database, when it knows the camera and lens
};

// Nothing (and `error`) when the data is not a RAW file LibRaw can develop.
std::shared_ptr<const CameraImage> decodeCameraImage(std::span<const std::uint8_t> data, std::string* error,
                                                     const DevelopOptions& options = {});
// For tests: a Bayer mosaic (RGGB, 16-bit little-endian samples) of a camera whose
// native space is linear sRGB, taken at `iso`.
std::shared_ptr<const CameraImage> decodeBayer(std::span<const std::uint8_t> samples, int width, int height,
                                               std::string* error, double iso = 100);
// What a library needs of a RAW file before taking it in, without developing it: the
// size of the developed picture (upright, the camera's default crop) and the capture
// time LibRaw reads (0 when the file gives none). Nothing (and `error`) when LibRaw
// cannot read the file.
struct RawFileFacts {
  int width = 0, height = 0;
  int orientation = 1;  // how the sensor's picture is turned upright (Exif numbering)
  std::int64_t timestamp = 0;  // seconds since the epoch
};
std::optional<RawFileFacts> rawFileFacts(const std::string& path, std::string* error = nullptr);

// The picture of a RAW file for a library's previews, upright: the camera's own JPEG
// when the file embeds one (turned as the RAW is, when the JPEG does not say), else the
// default development. Nothing (and `error`) when the file cannot be read.
std::optional<img::Bitmap> rawPreviewPicture(const std::string& path, std::string* error = nullptr);

// The camera's own JPEG rendering embedded in the RAW file (the largest preview LibRaw
// finds), or nothing when there is none.
std::optional<std::vector<std::uint8_t>> embeddedJpeg(std::span<const std::uint8_t> data);

class RawDecoderFilter final : public img::Filter {
 public:
  explicit RawDecoderFilter(std::shared_ptr<const CameraImage> camera);
  // The decoder for RAW file data; nothing (and `error`) when it cannot be developed.
  static std::shared_ptr<RawDecoderFilter> make(std::span<const std::uint8_t> data, std::string* error = nullptr,
                                                const DevelopOptions& options = {});

  const CameraImage& camera() const { return *camera_; }
  // The camera's as-shot white balance as temperature and tint.
  img::filters::TemperatureTint asShotNeutral() const { return asShot_; }

 protected:
  img::Image makeOutputImage() const override;

 private:
  img::Bitmap scaledCamera(double scale) const;

  std::shared_ptr<const CameraImage> camera_;
  img::filters::TemperatureTint asShot_;
  mutable std::mutex scaledMutex_;
  mutable double scaledFor_ = 0;
  mutable img::Bitmap scaled_;
};

}  // namespace raw
