/*
 * Encodes a bitmap, or a picture arriving in bands, as JPEG, PNG or TIFF, tagged with an sRGB
 * profile. The encoders write to a ".partial" file beside the target, and finishFile then adds the
 * metadata and renames it, so the target name does not show a half-written picture. For bands, the
 * calling thread renders and pushes into a BandQueue while a second thread runs compressJpeg,
 * which pulls rows out through BandRows. Either side can end early: close tells the encoder that
 * no more will come, and stop makes the renderer's next push return false. The encoder thread must
 * be joined before the file is closed or its result is read.
 */
#include "platform/image/io/ImageWriter.h"

#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "platform/image/Context.h"
#include "platform/image/Image.h"
#include "platform/image/io/ColorManagement.h"

namespace img {
namespace {

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// The picture as 8-bit sRGB RGBA with straight (not premultiplied) alpha.
std::vector<std::uint8_t> straightRgba8(const Bitmap& bitmap) {
  // Only a bitmap that is not already 8-bit sRGB is rendered through a context. An empty result
  // means the conversion failed, and both callers test for it.
  Bitmap rgba = bitmap;
  if (bitmap.format() != PixelFormat::RGBA8 || bitmap.colorSpace() != ColorSpace::SRGB) {
    const Context context({WorkingSpace::LinearSRGB, WorkingFormat::RGBAf, ColorSpace::SRGB});
    rgba = context.render(Image::fromBitmap(bitmap), {0, 0, double(bitmap.width()), double(bitmap.height())})
               .value_or(Bitmap());
  }
  std::vector<std::uint8_t> out(std::size_t(bitmap.width()) * bitmap.height() * 4);
  if (rgba.empty()) return {};
  for (int y = 0; y < bitmap.height(); ++y) {
    std::uint8_t* o = out.data() + std::size_t(y) * bitmap.width() * 4;
    std::memcpy(o, rgba.row(y), std::size_t(bitmap.width()) * 4);
    for (int x = 0; x < bitmap.width(); ++x, o += 4) {
      const unsigned a = o[3];
      if (a == 0 || a == 255) continue;
      // Divides the alpha out with rounding: a stored 64 at alpha 128 gives (16320 + 64) / 128 =
      // 128. The cap at 255 catches a colour larger than its alpha. Alpha 0 and 255 were skipped
      // above, the first because it would divide by zero, the second because nothing changes.
      for (int c = 0; c < 3; ++c) o[c] = std::uint8_t(std::min(255u, (o[c] * 255u + a / 2) / a));
    }
  }
  return out;
}

// `base` must stay the first member: libjpeg only knows the jpeg_error_mgr pointer, and jpegError
// casts it back to the whole struct.
struct JpegErrors {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect error_exit to return, and its default handler ends the process. The text
// is formatted before the jump, while the error's details are still at hand.
void jpegError(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

// Where the encoder takes its rows from, top to bottom: nullptr (and a reason in
// `message`) when no row can come.
struct JpegRows {
  // A returned row must stay valid until the following call to next, and must hold 4 bytes for
  // each pixel of the picture's width.
  virtual ~JpegRows() = default;
  virtual const std::uint8_t* next(char* message) = 0;
};

// The libjpeg part alone, so that nothing with a destructor lives across its setjmp: the
// row source lives in the caller's frame.
bool compressJpeg(int width, int height, JpegRows& rows, const std::uint8_t* profile, unsigned profileLength,
                  int quality, std::FILE* file, char* message) {
  // Zeroed so that jpeg_destroy_compress in the error branch also works when jpeg_create_compress
  // itself fails. For the same reason the jump target is set before that call.
  jpeg_compress_struct jpeg{};
  JpegErrors errors{};
  jpeg.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = jpegError;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&jpeg);
    std::memcpy(message, errors.message, JMSG_LENGTH_MAX);
    return false;
  }
  jpeg_create_compress(&jpeg);
  jpeg_stdio_dest(&jpeg, file);
  jpeg.image_width = JDIMENSION(width);
  jpeg.image_height = JDIMENSION(height);
  // Four components in, three out: the encoder ignores the fourth byte, so premultiplied colour is
  // stored as it stands. jpeg_set_defaults derives its settings from the input colour space, so it
  // has to come after these two fields.
  jpeg.input_components = 4;
  jpeg.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&jpeg);
  jpeg_set_quality(&jpeg, quality, TRUE);
  jpeg_start_compress(&jpeg, TRUE);
  // The profile goes into marker segments, which libjpeg accepts only after jpeg_start_compress
  // and before the first scanline.
  jpeg_write_icc_profile(&jpeg, profile, profileLength);
  while (jpeg.next_scanline < jpeg.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rows.next(message));
    if (!row) {
      // Destroyed without jpeg_finish_compress, which would raise an error over the missing rows.
      // The row source has already filled `message`.
      jpeg_destroy_compress(&jpeg);
      return false;
    }
    jpeg_write_scanlines(&jpeg, &row, 1);
  }
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  return true;
}

// Keeps a reference, so the bitmap must outlive it. compressJpeg asks for exactly image_height
// rows, which keeps y within the bitmap.
struct BitmapRows final : JpegRows {
  explicit BitmapRows(const Bitmap& b) : bitmap(b) {}
  const std::uint8_t* next(char*) override { return bitmap.row(y++); }
  const Bitmap& bitmap;
  int y = 0;
};

// Bands on their way from the renderer to the encoder: at most two wait, so the renderer
// stays a band or two ahead and memory stays a few bands.
class BandQueue {
 public:
  // Blocks while two bands wait. False means that the encoder has ended and the producer should
  // give up; the band is then dropped. With one band being encoded and one being rendered, about
  // four exist at once.
  bool push(Bitmap band) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return bands_.size() < 2 || stopped_; });
    if (stopped_) return false;
    bands_.push_back(std::move(band));
    changed_.notify_all();
    return true;
  }
  // The next band; an empty bitmap when no more will come.
  Bitmap pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !bands_.empty() || closed_ || stopped_; });
    // After close the bands still waiting are handed out first; after stop there are none left,
    // because stop clears them.
    if (bands_.empty()) return {};
    Bitmap band = std::move(bands_.front());
    bands_.pop_front();
    changed_.notify_all();
    return band;
  }
  // Without this call an encoder short of rows would wait in pop for good.
  void close() {  // the producer is done
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  // Wakes a producer blocked in push on a full queue, which would otherwise never return once the
  // encoder has gone.
  void stop() {  // the encoder is done (finished or failed): refuse further bands
    std::lock_guard lock(mutex_);
    stopped_ = true;
    bands_.clear();
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Bitmap> bands_;
  bool closed_ = false, stopped_ = false;
};

// The rows of the bands as they arrive.
struct BandRows final : JpegRows {
  BandRows(BandQueue& q, int w) : queue(q), width(w) {}
  const std::uint8_t* next(char* message) override {
    // A band is held until its last row has been given out, then the next replaces it: 600 rows in
    // bands of 256 come as 256, 256 and 88. The returned pointer is into this band, so it dies
    // with the pop that follows.
    if (band.empty() || row == band.height()) {
      band = queue.pop();
      row = 0;
      // compressJpeg reads 4 * width bytes from each row, so a band of another width or format
      // must be refused here. An empty band counts as the end of the picture, even if one was
      // pushed.
      if (band.empty() || band.width() != width || band.format() != PixelFormat::RGBA8 ||
          band.colorSpace() != ColorSpace::SRGB) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s",
                      band.empty() ? "the picture ended early" : "a band is not 8-bit sRGB of the picture's width");
        return nullptr;
      }
    }
    return band.row(row++);
  }
  BandQueue& queue;
  int width;
  Bitmap band;
  int row = 0;
};

// JPEG has no alpha: the picture is laid on black, as its premultiplied colour already is.
bool writeJpeg(const Bitmap& bitmap, std::FILE* file, double quality, std::string* error) {
  // Premultiplied rows are used directly, unlike in PNG and TIFF, which go through straightRgba8.
  Bitmap rgba = bitmap;
  if (bitmap.format() != PixelFormat::RGBA8 || bitmap.colorSpace() != ColorSpace::SRGB) {
    const Context context({WorkingSpace::LinearSRGB, WorkingFormat::RGBAf, ColorSpace::SRGB});
    rgba = context.render(Image::fromBitmap(bitmap), {0, 0, double(bitmap.width()), double(bitmap.height())})
               .value_or(Bitmap());
    if (rgba.empty()) return fail(error, "JPEG: cannot convert the picture");
  }
  const std::vector<std::uint8_t> profile = codecs::srgbProfile();
  char message[JMSG_LENGTH_MAX] = {};
  BitmapRows rows(rgba);
  // Quality runs from 0 to 1 and is scaled to libjpeg's percentage: 0.85 becomes 85, and 1.7 is
  // held at 100.
  if (!compressJpeg(rgba.width(), rgba.height(), rows, profile.data(), unsigned(profile.size()),
                    int(std::lround(std::clamp(quality, 0.0, 1.0) * 100)), file, message))
    return fail(error, std::string("JPEG: ") + message);
  return true;
}

// PNG stores straight alpha, hence the conversion first. The vectors are built before setjmp and
// not changed after it, so a jump back out of libpng skips no destructor and finds them intact.
bool writePng(const Bitmap& bitmap, std::FILE* file, int compressionLevel, std::string* error) {
  const std::vector<std::uint8_t> pixels = straightRgba8(bitmap);
  if (pixels.empty()) return fail(error, "PNG: cannot convert the picture");
  const std::vector<std::uint8_t> profile = codecs::srgbProfile();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return fail(error, "PNG: cannot start the encoder");
  }
  // libpng reports an error in any call below by jumping back here, with a nonzero result.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return fail(error, "PNG: writing failed");
  }
  png_init_io(png, file);
  png_set_compression_level(png, std::clamp(compressionLevel, 0, 9));
  // Row filters only help compression; stored rows skip trying them.
  if (compressionLevel <= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, png_uint_32(bitmap.width()), png_uint_32(bitmap.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_iCCP(png, info, "sRGB", 0, profile.data(), png_uint_32(profile.size()));
  png_write_info(png, info);
  for (int y = 0; y < bitmap.height(); ++y)
    png_write_row(png, pixels.data() + std::size_t(y) * bitmap.width() * 4);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// A TIFF's resolution sits among the tags that describe its picture, which the metadata
// writer leaves to the file: it is written with the picture.
void setTiffResolution(TIFF* tiff, const Properties& properties) {
  // Each tag is set on its own, and one that is missing, not a number or out of range is left
  // alone. Units 1 to 3 are none, inch and centimetre, so XResolution 300 with unit 2 means 300
  // dots per inch.
  const auto section = properties.find("{TIFF}");
  if (section == properties.end() || !section->is_object()) return;
  const auto number = [&](const char* name) {
    const auto v = section->find(name);
    return v != section->end() && v->is_number() ? std::optional<double>(v->get<double>()) : std::nullopt;
  };
  const auto x = number("XResolution"), y = number("YResolution"), unit = number("ResolutionUnit");
  if (x && *x > 0) TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(*x));
  if (y && *y > 0) TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(*y));
  if (unit && *unit >= 1 && *unit <= 3) TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, std::uint16_t(*unit));
}

bool writeTiff(const Bitmap& bitmap, const std::filesystem::path& path, int compression, const Properties& properties,
               std::string* error) {
  const std::vector<std::uint8_t> pixels = straightRgba8(bitmap);
  if (pixels.empty()) return fail(error, "TIFF: cannot convert the picture");
  // Two-level (fax) schemes cannot hold colour; LZW keeps the file readable everywhere.
  if (compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLE ||
      !TIFFIsCODECConfigured(std::uint16_t(compression)))
    compression = COMPRESSION_LZW;
  // libtiff opens the path itself, which is why writeImage passes this function a path and not an
  // open file.
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) return fail(error, "TIFF: cannot create " + path.string());
  const std::vector<std::uint8_t> profile = codecs::srgbProfile();
  // Declares the fourth sample as straight alpha, matching what straightRgba8 returns; marking it
  // as associated would make readers treat the colours as premultiplied.
  const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(bitmap.width()));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(bitmap.height()));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
  // The predictor tag belongs to the LZW and Deflate codecs, so it can be set only once the
  // compression is chosen. It stores differences between neighbouring pixels, which usually pack
  // better.
  if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE)
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  // A request of 0 lets libtiff choose the strip height from the row size, so the dimensions and
  // sample layout have to be set by now.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  TIFFSetField(tiff, TIFFTAG_ICCPROFILE, std::uint32_t(profile.size()), profile.data());
  if (properties.is_object()) setTiffResolution(tiff, properties);
  bool ok = true;
  for (int y = 0; y < bitmap.height() && ok; ++y)
    ok = TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(pixels.data()) + std::size_t(y) * bitmap.width() * 4,
                           std::uint32_t(y), 0) >= 0;
  TIFFClose(tiff);
  return ok || fail(error, "TIFF: writing failed");
}

}  // namespace

namespace {

// The written temporary file gets its properties and moves into place; on any failure it goes.
bool finishFile(bool written, const std::filesystem::path& temporary, const std::filesystem::path& file,
                const Properties& properties, std::string* error) {
  // The metadata goes in before the rename, so a failure there leaves an existing target file as
  // it was. An earlier step that failed has set its own reason, and only a failed rename adds one
  // here.
  bool ok = written;
  if (ok && properties.is_object() && !properties.empty()) ok = writeProperties(temporary, properties, error);
  std::error_code ec;
  if (ok) std::filesystem::rename(temporary, file, ec);
  if (!ok || ec) {
    std::filesystem::remove(temporary, ec);
    return ok ? fail(error, "cannot move the file into place") : false;
  }
  return true;
}

}  // namespace

bool writeImage(const Bitmap& bitmap, const std::filesystem::path& file, WriteFormat format,
                const Properties& properties, const WriteOptions& options, std::string* error) {
  if (bitmap.empty()) return fail(error, "nothing to write: the picture is empty");
  const std::filesystem::path temporary = file.string() + ".partial";
  bool ok = false;
  if (format == WriteFormat::TIFF) {
    ok = writeTiff(bitmap, temporary, options.tiffCompression, properties, error);
  } else {
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return fail(error, "cannot create " + temporary.string());
    ok = format == WriteFormat::JPEG ? writeJpeg(bitmap, out, options.quality, error) : writePng(bitmap, out, options.pngCompressionLevel, error);
    // fclose comes first in the expression so that it runs even after a failed encode. Its result
    // counts because the last buffered bytes are written only then, and a full disk may show up
    // there.
    ok = (std::fclose(out) == 0) && ok;
  }
  return finishFile(ok, temporary, file, properties, error);
}

// `produce` runs on the calling thread and the encoder on its own. The queue, rows, profile and
// message are locals that the encoder uses by reference, so every path must reach the join below.
bool writeJpegBands(int width, int height, const BandProducer& produce, const std::filesystem::path& file,
                    const Properties& properties, const WriteOptions& options, std::string* error) {
  if (width < 1 || height < 1) return fail(error, "nothing to write: the picture is empty");
  const std::filesystem::path temporary = file.string() + ".partial";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return fail(error, "cannot create " + temporary.string());
  const std::vector<std::uint8_t> profile = codecs::srgbProfile();
  const int quality = int(std::lround(std::clamp(options.quality, 0.0, 1.0) * 100));
  BandQueue queue;
  BandRows rows(queue, width);
  char message[JMSG_LENGTH_MAX] = {};
  bool encoded = false;
  std::thread encoder([&] {
    encoded = compressJpeg(width, height, rows, profile.data(), unsigned(profile.size()), quality, out, message);
    // Runs after success and failure alike, so that a producer waiting in push is let go.
    queue.stop();
  });
  std::string produceError;
  bool produced = false;
  try {
    // The row number that comes with a band is ignored: rows are encoded in order of arrival, so
    // the producer must deliver its bands from top to bottom without gaps.
    produced = produce([&](Bitmap band, int) { return queue.push(std::move(band)); }, &produceError);
  } catch (const std::exception& e) {  // out of memory, say: the encoder must still be let go
    // Letting the exception out would destroy a thread that is still joinable, which ends the
    // process.
    produceError = e.what();
  }
  // Close has to come before join, or an encoder still wanting rows would never finish. `encoded`
  // and `message` may be read only after the join.
  queue.close();
  encoder.join();
  bool ok = (std::fclose(out) == 0) && encoded && produced;
  // The test below compares against the exact text that BandRows writes, so the two strings must
  // change together. If the render stops halfway, the encoder reports that text and the producer's
  // reason is given; if the disk fills up, the encoder's own message is given, though the producer
  // was stopped too.
  if (!ok) {
    // The encoder's own failure (a full disk, say) explains a stopped render; a failed
    // render explains an encoder left waiting for rows.
    if (!encoded && (produced || std::strcmp(message, "the picture ended early") != 0))
      fail(error, std::string("JPEG: ") + message);
    else if (!produced)
      fail(error, produceError.empty() ? "the picture could not be made" : produceError);
    else
      fail(error, "cannot write " + temporary.string());
  }
  return finishFile(ok, temporary, file, properties, error);
}

// Renders the picture in strips of 256 rows and encodes them as they come, so the whole bitmap
// never has to exist at once: at 4000 pixels wide, a strip takes about 4 MB.
bool writeRenderedJpeg(const Context& context, const Image& image, const std::filesystem::path& file,
                       const Properties& properties, const WriteOptions& options, std::string* error,
                       const RenderCheck& keep) {
  // A few tile rows: the encoder starts early and the bands in flight stay a few megabytes.
  constexpr int kBandRows = 256;
  if (!image) return fail(error, "nothing to write: there is no picture");
  const IRect size = integralRect(image.extent());
  // `keep` is asked only after all bands were rendered and delivered. If it says no, the producer
  // counts as failed, so even a completely encoded file is removed and not moved into place.
  const auto renderBands = [&](const Context::BandDelivery& deliver, std::string* why) {
    return context.renderBands(image, image.extent(), PixelFormat::RGBA8, kBandRows, deliver, why) && (!keep || keep(why));
  };
  return writeJpegBands(int(size.width), int(size.height), renderBands, file, properties, options, error);
}

}  // namespace img
