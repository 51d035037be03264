#include "platform/raw/RawDecoder.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <cmath>

#include "platform/image/Context.h"
#include "platform/image/Kernel.h"

namespace raw {
namespace {

bool fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

// Linear camera RGB without white balance: unity multipliers, no colour conversion, no
// gamma, no automatic brightening, 16 bits.
void configure(LibRaw& lr) {
  auto& p = lr.imgdata.params;
  p.use_camera_wb = 0;
  p.use_auto_wb = 0;
  std::fill(std::begin(p.user_mul), std::end(p.user_mul), 1.0f);
  p.output_color = 0;
  p.gamm[0] = p.gamm[1] = 1.0;
  p.no_auto_bright = 1;
  p.output_bps = 16;
  p.user_qual = 3;  // AHD: done once per photo, so the better demosaic is affordable
  p.half_size = 0;
}

std::shared_ptr<CameraImage> develop(LibRaw& lr, std::string* error) {
  int rc = lr.unpack();
  if (rc == LIBRAW_SUCCESS) rc = lr.dcraw_process();
  libraw_processed_image_t* processed = rc == LIBRAW_SUCCESS ? lr.dcraw_make_mem_image(&rc) : nullptr;
  if (!processed) return fail(error, std::string("cannot develop the RAW data: ") + libraw_strerror(rc)), nullptr;
  std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> image(processed, LibRaw::dcraw_clear_mem);
  if (image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 || image->bits != 16)
    return fail(error, "unexpected developed RAW layout"), nullptr;

  auto camera = std::make_shared<CameraImage>();
  camera->cameraRgb = img::Bitmap::make(image->width, image->height, img::PixelFormat::RGBAf, img::ColorSpace::LinearSRGB);
  if (camera->cameraRgb.empty()) return fail(error, "cannot allocate the RAW picture"), nullptr;
  const auto* samples = reinterpret_cast<const std::uint16_t*>(image->data);
  for (int y = 0; y < image->height; ++y) {
    float* row = reinterpret_cast<float*>(camera->cameraRgb.row(y));
    const std::uint16_t* s = samples + std::size_t(y) * image->width * 3;
    for (int x = 0; x < image->width; ++x, s += 3, row += 4)
      row[0] = s[0] / 65535.0f, row[1] = s[1] / 65535.0f, row[2] = s[2] / 65535.0f, row[3] = 1.0f;
  }
  const auto& colour = lr.imgdata.color;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      camera->cameraFromXyz[r][c] = colour.cam_xyz[r][c];
      camera->srgbFromCamera[r][c] = colour.rgb_cam[r][c];
    }
  const float* m = colour.cam_mul[0] > 0 && colour.cam_mul[1] > 0 && colour.cam_mul[2] > 0 ? colour.cam_mul : colour.pre_mul;
  if (m[0] > 0 && m[1] > 0 && m[2] > 0) camera->asShot = {m[0] / m[1], 1.0, m[2] / m[1]};
  return camera;
}

}  // namespace

std::shared_ptr<const CameraImage> decodeCameraImage(std::span<const std::uint8_t> data, std::string* error) {
  auto lr = std::make_unique<LibRaw>();
  configure(*lr);
  const int rc = lr->open_buffer(const_cast<std::uint8_t*>(data.data()), data.size());
  if (rc != LIBRAW_SUCCESS) return fail(error, std::string("not a RAW file LibRaw can read: ") + libraw_strerror(rc)), nullptr;
  return develop(*lr, error);
}

std::shared_ptr<const CameraImage> decodeBayer(std::span<const std::uint8_t> samples, int width, int height,
                                               std::string* error) {
  auto lr = std::make_unique<LibRaw>();
  configure(*lr);
  const int rc = lr->open_bayer(const_cast<std::uint8_t*>(samples.data()), unsigned(samples.size()), ushort(width),
                                ushort(height), 0, 0, 0, 0, 0, LIBRAW_OPENBAYER_RGGB, 0, 0, 0);
  if (rc != LIBRAW_SUCCESS) return fail(error, std::string("cannot read the mosaic: ") + libraw_strerror(rc)), nullptr;
  auto camera = develop(*lr, error);
  if (!camera) return nullptr;
  // A synthetic camera whose native space is linear sRGB.
  camera->cameraFromXyz = {{{3.240970, -1.537383, -0.498611}, {-0.969244, 1.875968, 0.041555}, {0.055630, -0.203977, 1.056972}}};
  camera->srgbFromCamera = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  camera->asShot = {1, 1, 1};
  return camera;
}

RawDecoderFilter::RawDecoderFilter(std::shared_ptr<const CameraImage> camera)
    : img::Filter("CIRAWFilter",
                  {{"inputNeutralTemperature", img::InputType::Number, 6500.0, "Temperature"},
                   {"inputNeutralTint", img::InputType::Number, 0.0, "Tint"},
                   {"inputEV", img::InputType::Number, 0.0, "Exposure"},
                   {"inputBias", img::InputType::Number, 0.0, "Bias"},
                   {"inputScaleFactor", img::InputType::Number, 1.0, "Scale"},
                   {"inputAllowDraftMode", img::InputType::Number, 0.0, "Draft"}}),
      camera_(std::move(camera)) {
  asShot_ = neutralOfMultipliers(camera_->cameraFromXyz, camera_->asShot);
  setValue("inputNeutralTemperature", asShot_.temperature);
  setValue("inputNeutralTint", asShot_.tint);
}

std::shared_ptr<RawDecoderFilter> RawDecoderFilter::make(std::span<const std::uint8_t> data, std::string* error) {
  auto camera = decodeCameraImage(data, error);
  return camera ? std::make_shared<RawDecoderFilter>(std::move(camera)) : nullptr;
}

img::Bitmap RawDecoderFilter::scaledCamera(double scale) const {
  std::lock_guard lock(scaledMutex_);
  if (scaledFor_ == scale && !scaled_.empty()) return scaled_;
  const auto lanczos = img::Filter::make("CILanczosScaleTransform");
  lanczos->setValue("inputImage", img::Image::fromBitmap(camera_->cameraRgb));
  lanczos->setValue("inputScale", scale);
  const img::Image small = lanczos->outputImage();
  img::ContextOptions linear;
  linear.workingSpace = img::WorkingSpace::LinearSRGB;
  linear.outputColorSpace = img::ColorSpace::LinearSRGB;
  const auto bitmap = img::Context(linear).render(small, small.extent(), img::PixelFormat::RGBAf, img::ColorSpace::LinearSRGB);
  scaled_ = bitmap ? *bitmap : img::Bitmap();
  scaledFor_ = scale;
  return scaled_;
}

img::Image RawDecoderFilter::makeOutputImage() const {
  const double scale = std::clamp(number("inputScaleFactor"), 1e-3, 1.0);
  const img::Bitmap base = scale == 1 ? camera_->cameraRgb : scaledCamera(scale);
  if (base.empty()) return failure("the RAW picture could not be scaled");
  const Multipliers m = multipliersForNeutral(camera_->cameraFromXyz, {number("inputNeutralTemperature"), number("inputNeutralTint")});
  std::array<float, 9> k{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) k[std::size_t(3 * r + c)] = float(camera_->srgbFromCamera[r][c] * m[std::size_t(c)]);
  const float gain = float(std::exp2(number("inputEV"))), bias = float(number("inputBias"));
  const img::Image input = img::Image::fromBitmap(base);
  return img::ColorKernel::apply(input.extent(), {input},
                                 [k, gain, bias](const std::vector<const float*>& in, float* out, std::size_t n,
                                                 std::int64_t, std::int64_t) {
                                   const float* p = in[0];
                                   for (std::size_t i = 0; i < n; ++i, p += 4, out += 4) {
                                     // Clipped sensor values stay white after the balance.
                                     const float r = std::min(p[0], 1.0f), g = std::min(p[1], 1.0f), b = std::min(p[2], 1.0f);
                                     for (int c = 0; c < 3; ++c)
                                       out[c] = exposureAndBias(k[std::size_t(3 * c)] * r + k[std::size_t(3 * c + 1)] * g +
                                                                    k[std::size_t(3 * c + 2)] * b,
                                                                gain, bias);
                                     out[3] = 1.0f;
                                   }
                                 });
}

}  // namespace raw
