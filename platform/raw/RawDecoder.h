#pragma once
// The RAW decoder filter, on LibRaw: the sensor data is unpacked and demosaiced once per
// photo into linear camera RGB (no white balance); every output then develops it anew,
// cheaply: white-balance multipliers from the neutral temperature and tint, the camera's
// matrix into linear sRGB, exposure and bias, at the requested scale (the camera data
// scaled once per scale and kept, since scaling and the colour matrix commute).
//
// Inputs: inputNeutralTemperature, inputNeutralTint (initially the camera's as-shot
// white balance), inputEV, inputBias, inputScaleFactor, inputAllowDraftMode.
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "platform/image/Bitmap.h"
#include "platform/image/Filter.h"
#include "platform/raw/RawColour.h"

namespace raw {

// The demosaiced camera data of one photo with the camera's colour description.
struct CameraImage {
  img::Bitmap cameraRgb;      // RGBAf, linear camera RGB scaled to the white level, alpha 1
  Matrix3 cameraFromXyz{};    // XYZ -> camera (the file's or LibRaw's matrix)
  Matrix3 srgbFromCamera{};   // white-balanced camera RGB -> linear sRGB
  Multipliers asShot{1, 1, 1};
};

// Nothing (and `error`) when the data is not a RAW file LibRaw can develop.
std::shared_ptr<const CameraImage> decodeCameraImage(std::span<const std::uint8_t> data, std::string* error);
// For tests: a Bayer mosaic (RGGB, 16-bit little-endian samples) with a given matrix.
std::shared_ptr<const CameraImage> decodeBayer(std::span<const std::uint8_t> samples, int width, int height,
                                               std::string* error);

class RawDecoderFilter final : public img::Filter {
 public:
  explicit RawDecoderFilter(std::shared_ptr<const CameraImage> camera);
  // The decoder for RAW file data; nothing (and `error`) when it cannot be developed.
  static std::shared_ptr<RawDecoderFilter> make(std::span<const std::uint8_t> data, std::string* error = nullptr);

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
