/*
 * Develops RAW data with LibRaw into a linear camera-RGB picture and renders it through a filter
 * with adjustable white balance, exposure and black point. The two decode functions configure a
 * LibRaw object, open their input and pass it to develop, which does the costly work once.
 * RawDecoderFilter holds the result as const and applies its settings in makeOutputImage, so a
 * changed setting needs no new decode. rawFileFacts stops after opening the file and reads
 * metadata only. Failures return null or an empty optional, with the reason in `error` if one was
 * passed.
 */
#include "platform/raw/RawDecoder.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <cmath>

#include "platform/image/Context.h"
#include "platform/image/Kernel.h"
#include "platform/raw/RawLens.h"
#include "platform/raw/RawNoise.h"
#include "platform/raw/RawRendering.h"

namespace raw {
namespace {

// The result is there for the comma expressions below, which discard it and return null or an
// empty optional.
bool fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

// Linear camera RGB without white balance: unity multipliers, no colour conversion, no
// gamma, no automatic brightening, 16 bits.
void configure(LibRaw& lr) {
  // Balance and colour stay out of the development because makeOutputImage applies them later from
  // the untouched camera values. Both settings and options must be in place before LibRaw opens
  // the input, as the callers do.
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
  // A DNG's default crop (DefaultCropOrigin and DefaultCropSize) cut by LibRaw itself.
  p.raw_processing_options |= LIBRAW_PROCESSING_USE_DNG_DEFAULT_CROP;
}

// The camera's default crop (the area its own JPEG shows, inside the sensor's margin of
// partly covered pixels) in the developed image, which LibRaw has turned upright; the
// whole image when the file gives no crop or one that does not fit. (A DNG's own crop
// LibRaw has cut already.)
img::Rect defaultCrop(const libraw_image_sizes_t& s, int width, int height) {
  const img::Rect whole{0, 0, double(width), double(height)};
  const libraw_raw_inset_crop_t& c = s.raw_inset_crop;
  // The crop is given relative to the whole sensor, margins included, while the developed image
  // starts inside them: a left edge of 100 with a margin of 84 becomes x = 16.
  int x = int(c.cleft) - int(s.left_margin), y = int(c.ctop) - int(s.top_margin), w = c.cwidth, h = c.cheight;
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > s.width || y + h > s.height) return whole;
  // Mirroring uses the unturned size, so it has to come before the swap. With flip 6 on a 6000 x
  // 4000 picture, a crop at (10, 20) of 5900 x 3900 first gets y = 4000 - 20 - 3900 = 80, then
  // becomes (80, 10) of 3900 x 5900.
  if (s.flip & 1) x = s.width - x - w;
  if (s.flip & 2) y = s.height - y - h;
  if (s.flip & 4) std::swap(x, y), std::swap(w, h);
  // The checks above used the unturned size; this one makes sure the result also fits the picture
  // the caller really has, since develop reads pixels through it.
  if (x + w > width || y + h > height) return whole;
  return {double(x), double(y), double(w), double(h)};
}

LensShot lensShot(const LibRaw& lr) {
  const libraw_data_t& d = lr.imgdata;
  LensShot shot;
  shot.cameraMaker = d.idata.make;
  shot.cameraModel = d.idata.model;
  // The maker notes supply the lens name only when the regular field is empty.
  shot.lens = d.lens.Lens[0] ? d.lens.Lens : d.lens.makernotes.Lens;
  shot.focalLength = d.other.focal_len;
  shot.aperture = d.other.aperture;
  return shot;
}

// Looks at the first three of the four rows, the same ones cameraFromXyz copies.
bool anyNonZero(const float (&m)[4][3]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (m[r][c] != 0) return true;
  return false;
}

// XYZ -> camera: LibRaw's from its camera table, or for a DNG (which LibRaw develops
// from the file's own matrices, leaving that table empty) the file's matrix for daylight
// (D65, else the second of the two, measured nearer daylight by convention).
Matrix3 cameraFromXyz(const libraw_colordata_t& colour) {
  const float(*m)[3] = colour.cam_xyz;
  if (!anyNonZero(colour.cam_xyz)) {
    const libraw_dng_color_t* pick = nullptr;
    // The first filled matrix is taken, then replaced by one for illuminant 21 if there is such a
    // matrix. Illuminants 17 and 21 thus select the second here, while 17 and 20 leave the first
    // picked until the next test moves to the second. A file with only the first matrix keeps it.
    for (const auto& dng : colour.dng_color)
      if (anyNonZero(dng.colormatrix) && (!pick || dng.illuminant == 21)) pick = &dng;
    if (pick && pick->illuminant != 21 && anyNonZero(colour.dng_color[1].colormatrix)) pick = &colour.dng_color[1];
    if (pick) m = pick->colormatrix;
  }
  Matrix3 out{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[r][c] = m[r][c];
  return out;
}

// LibRaw's own four-channel picture is not needed once the three-channel copy is made:
// its memory (already in the process's pages) takes the lens-corrected samples.
std::uint16_t* spareSamples(LibRaw& lr, int width, int height) {
  const auto& s = lr.imgdata.sizes;
  // Counted in 16-bit samples: 6000 x 4000 has room for 96 million at four channels, and three
  // channels need 72 million. The memory still belongs to `lr`, so the pointer must not be freed
  // or outlive it.
  const std::size_t room = std::size_t(s.iwidth) * std::size_t(s.iheight) * 4;
  if (!lr.imgdata.image || room < std::size_t(width) * std::size_t(height) * 3) return nullptr;
  return reinterpret_cast<std::uint16_t*>(lr.imgdata.image);
}

std::shared_ptr<CameraImage> develop(LibRaw& lr, std::string* error, const DevelopOptions& options) {
  // Each step runs only if the one before succeeded, so `rc` holds the first failure when the
  // message is built.
  int rc = lr.unpack();
  if (rc == LIBRAW_SUCCESS) rc = lr.dcraw_process();
  libraw_processed_image_t* processed = rc == LIBRAW_SUCCESS ? lr.dcraw_make_mem_image(&rc) : nullptr;
  if (!processed) return fail(error, std::string("cannot develop the RAW data: ") + libraw_strerror(rc)), nullptr;
  // LibRaw allocated this block and has to free it; the deleter does so on every return below.
  // `samples` points into it, so it must live until noise reduction is done.
  std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> image(processed, LibRaw::dcraw_clear_mem);
  // The code below reads the bytes as rows of three 16-bit samples, so any other layout is refused
  // here.
  if (image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 || image->bits != 16)
    return fail(error, "unexpected developed RAW layout"), nullptr;

  const img::Rect crop = defaultCrop(lr.imgdata.sizes, image->width, image->height);
  const int width = int(crop.width), height = int(crop.height);
  auto camera = std::make_shared<CameraImage>();
  camera->cameraRgb = img::Bitmap::makeForOverwrite(width, height, img::PixelFormat::RGBAf, img::ColorSpace::LinearSRGB);
  if (camera->cameraRgb.empty()) return fail(error, "cannot allocate the RAW picture"), nullptr;
  auto* data = reinterpret_cast<std::uint16_t*>(image->data);
  // The crop is a view and copies nothing: it starts at the crop's first sample and steps by full
  // rows. For a crop at (10, 20) in a picture 6000 wide, the start is (20 * 6000 + 10) * 3 =
  // 360030 samples in and the stride is 18000.
  CameraSamples samples{data + (std::size_t(crop.y) * image->width + std::size_t(crop.x)) * 3,
                        std::size_t(image->width) * 3, width, height};
  camera->iso = lr.imgdata.other.iso_speed;
  const auto& colour = lr.imgdata.color;
  camera->cameraFromXyz = cameraFromXyz(colour);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) camera->srgbFromCamera[r][c] = colour.rgb_cam[r][c];
  // The camera's own multipliers count only if all three are positive; otherwise pre_mul is tried
  // under the same condition. Dividing by green turns {2000, 1000, 1600} into {2, 1, 1.6}.
  const float* m = colour.cam_mul[0] > 0 && colour.cam_mul[1] > 0 && colour.cam_mul[2] > 0 ? colour.cam_mul : colour.pre_mul;
  if (m[0] > 0 && m[1] > 0 && m[2] > 0) camera->asShot = {m[0] / m[1], 1.0, m[2] / m[1]};
  // Lens correction comes first because it works on the 16-bit samples, while noise reduction
  // writes the final float picture.
  if (options.lensCorrections) camera->correctedLens = correctLens(samples, spareSamples(lr, width, height), lensShot(lr));
  reduceNoise(samples, camera->cameraRgb, noiseReductionForIso(camera->iso));
  return camera;
}

}  // namespace

std::shared_ptr<const CameraImage> decodeCameraImage(std::span<const std::uint8_t> data, std::string* error,
                                                     const DevelopOptions& options) {
  auto lr = std::make_unique<LibRaw>();
  configure(*lr);
  // LibRaw reads from the caller's buffer without copying it, so `data` must stay valid until
  // develop returns.
  const int rc = lr->open_buffer(const_cast<std::uint8_t*>(data.data()), data.size());
  if (rc != LIBRAW_SUCCESS) return fail(error, std::string("not a RAW file LibRaw can read: ") + libraw_strerror(rc)), nullptr;
  return develop(*lr, error, options);
}

std::optional<RawFileFacts> rawFileFacts(const std::string& path, std::string* error) {
  auto lr = std::make_unique<LibRaw>();
  configure(*lr);
  const int rc = lr->open_file(path.c_str());
  if (rc != LIBRAW_SUCCESS) return fail(error, std::string("not a RAW file LibRaw can read: ") + libraw_strerror(rc)), std::nullopt;
  const libraw_image_sizes_t& s = lr->imgdata.sizes;
  if (s.width == 0 || s.height == 0) return fail(error, "the RAW file has no picture"), std::nullopt;
  // The sizes are still those of the unturned sensor, so bit 4 swaps them to match the upright
  // picture defaultCrop expects. For 6000 x 4000 with flip 6 and no crop, the facts are 4000 x
  // 6000 and orientation 6. Flip codes other than 3, 5 and 6 report orientation 1.
  const bool turned = s.flip & 4;
  const img::Rect crop = defaultCrop(s, turned ? s.height : s.width, turned ? s.width : s.height);
  // LibRaw's flip codes, as the Exif orientation that undoes them.
  const int orientation = s.flip == 3 ? 3 : s.flip == 5 ? 8 : s.flip == 6 ? 6 : 1;
  return RawFileFacts{int(crop.width), int(crop.height), orientation, std::int64_t(lr->imgdata.other.timestamp)};
}

std::shared_ptr<const CameraImage> decodeBayer(std::span<const std::uint8_t> samples, int width, int height,
                                               std::string* error, double iso) {
  auto lr = std::make_unique<LibRaw>();
  configure(*lr);
  // Width and height are narrowed to 16 bits, so neither may exceed 65535.
  const int rc = lr->open_bayer(const_cast<std::uint8_t*>(samples.data()), unsigned(samples.size()), ushort(width),
                                ushort(height), 0, 0, 0, 0, 0, LIBRAW_OPENBAYER_RGGB, 0, 0, 0);
  if (rc != LIBRAW_SUCCESS) return fail(error, std::string("cannot read the mosaic: ") + libraw_strerror(rc)), nullptr;
  // The mosaic carries no metadata, so the ISO is set by hand, and before develop, which reads it
  // to choose the noise reduction.
  lr->imgdata.other.iso_speed = float(iso);
  auto camera = develop(*lr, error, {});
  if (!camera) return nullptr;
  // A synthetic camera whose native space is linear sRGB.
  camera->cameraFromXyz = {{{3.240970, -1.537383, -0.498611}, {-0.969244, 1.875968, 0.041555}, {0.055630, -0.203977, 1.056972}}};
  camera->srgbFromCamera = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // These values replace what develop stored, so they are set after it. Equal multipliers with the
  // matrix above make the as-shot white D65, the white of sRGB.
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
  // The as-shot light replaces the generic defaults, so an untouched filter renders with the
  // camera's own white balance. `camera` must not be null, as it is dereferenced here.
  asShot_ = neutralOfMultipliers(camera_->cameraFromXyz, camera_->asShot);
  setValue("inputNeutralTemperature", asShot_.temperature);
  setValue("inputNeutralTint", asShot_.tint);
}

std::shared_ptr<RawDecoderFilter> RawDecoderFilter::make(std::span<const std::uint8_t> data, std::string* error,
                                                        const DevelopOptions& options) {
  auto camera = decodeCameraImage(data, error, options);
  return camera ? std::make_shared<RawDecoderFilter>(std::move(camera)) : nullptr;
}

img::Bitmap RawDecoderFilter::scaledCamera(double scale) const {
  // The lock is held through the rendering, so a second thread asking for the same scale waits and
  // then gets the cached picture. Only the last scale is kept, and an empty result is not reused
  // but tried again.
  std::lock_guard lock(scaledMutex_);
  if (scaledFor_ == scale && !scaled_.empty()) return scaled_;
  const auto lanczos = img::Filter::make("CILanczosScaleTransform");
  lanczos->setValue("inputImage", img::Image::fromBitmap(camera_->cameraRgb));
  lanczos->setValue("inputScale", scale);
  const img::Image small = lanczos->outputImage();
  img::ContextOptions linear;
  // Working and output space both match the space the bitmap is tagged with, so the camera values
  // are only resampled and not converted.
  linear.workingSpace = img::WorkingSpace::LinearSRGB;
  linear.outputColorSpace = img::ColorSpace::LinearSRGB;
  const auto bitmap = img::Context(linear).render(small, small.extent(), img::PixelFormat::RGBAf, img::ColorSpace::LinearSRGB);
  scaled_ = bitmap ? *bitmap : img::Bitmap();
  scaledFor_ = scale;
  return scaled_;
}

img::Image RawDecoderFilter::makeOutputImage() const {
  // The picture is never enlarged: 2 becomes 1, and 0 becomes 0.001.
  const double scale = std::clamp(number("inputScaleFactor"), 1e-3, 1.0);
  const img::Bitmap base = scale == 1 ? camera_->cameraRgb : scaledCamera(scale);
  if (base.empty()) return failure("the RAW picture could not be scaled");
  const Multipliers m = multipliersForNeutral(camera_->cameraFromXyz, {number("inputNeutralTemperature"), number("inputNeutralTint")});
  const std::array<float, 3> multipliers{float(m[0]), float(m[1]), float(m[2])};
  std::array<float, 9> k{};
  // Flattened row by row: the element at row r and column c lands at 3 * r + c, which the kernel
  // relies on below.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) k[std::size_t(3 * r + c)] = float(camera_->srgbFromCamera[r][c]);
  // One EV doubles the light: 1 gives a gain of 2, and -1 gives 0.5.
  const float gain = float(std::exp2(number("inputEV"))), bias = float(number("inputBias"));
  // Built on first use and shared by all filters. Being static, it needs no capture in the kernel,
  // which copies everything else it uses and so does not depend on this filter or its later
  // settings.
  static const BaseToneTable tone;
  const img::Image input = img::Image::fromBitmap(base);
  return img::ColorKernel::apply(input.extent(), {input},
                                 [k, multipliers, gain, bias](const std::vector<const float*>& in, float* out,
                                                              std::size_t n, std::int64_t, std::int64_t) {
                                   const float* p = in[0];
                                   for (std::size_t i = 0; i < n; ++i, p += 4, out += 4) {
                                     // Lanczos resampling can undershoot below zero next to sharp
                                     // edges, so negative values are cut before balancing.
                                     const float camera[3] = {std::max(p[0], 0.0f), std::max(p[1], 0.0f),
                                                              std::max(p[2], 0.0f)};
                                     float balanced[3];
                                     balanceAndReconstruct(camera, multipliers.data(), balanced);
                                     // The order matters: balancing works on camera channels, the
                                     // matrix then mixes them into linear sRGB, and exposure,
                                     // black point and tone curve act on each resulting channel.
                                     for (int c = 0; c < 3; ++c)
                                       out[c] = tone(exposureAndBias(k[std::size_t(3 * c)] * balanced[0] +
                                                                         k[std::size_t(3 * c + 1)] * balanced[1] +
                                                                         k[std::size_t(3 * c + 2)] * balanced[2],
                                                                     gain, bias));
                                     out[3] = 1.0f;
                                   }
                                 });
}

}  // namespace raw
