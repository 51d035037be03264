// TIFF through libtiff, read from memory: 8-bit pictures of any layout, photometric
// interpretation and compression through libtiff's RGBA reader; 16-bit RGB(A) and
// greyscale with contiguous samples read directly so their depth is kept.
#include <cstring>

#include <tiffio.h>

#include "platform/image/io/Codecs.h"

namespace img::codecs {
namespace {

// The read position that libtiff moves through the callbacks below. It only views the caller's
// bytes, so both must outlive the open TIFF handle.
struct Memory {
  std::span<const std::uint8_t> data;
  toff_t offset = 0;
};

tsize_t readProc(thandle_t h, tdata_t buffer, tsize_t size) {
  auto* m = static_cast<Memory*>(h);
  if (m->offset >= m->data.size()) return 0;
  // A read that crosses the end is cut short: with 10 bytes and the offset at 8, a request for 4
  // returns 2.
  const tsize_t n = std::min<tsize_t>(size, tsize_t(m->data.size() - m->offset));
  std::memcpy(buffer, m->data.data() + m->offset, std::size_t(n));
  m->offset += toff_t(n);
  return n;
}
tsize_t writeProc(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t seekProc(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<Memory*>(h);
  const toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->offset : toff_t(m->data.size());
  // toff_t is unsigned, so a negative displacement wraps and the addition wraps back: -4 from the
  // end of 100 bytes gives 96. A position past the end is accepted here and makes readProc return
  // 0.
  m->offset = base + offset;
  return m->offset;
}
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return toff_t(static_cast<Memory*>(h)->data.size()); }
int mapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void unmapProc(thandle_t, tdata_t, toff_t) {}

// libtiff reports through global handlers; a thread-local slot keeps the last message.
thread_local std::string lastTiffError;
void onError(const char*, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  lastTiffError = text;
}
// Empty, so that a warning cannot replace the error text kept above.
void onWarning(const char*, const char*, va_list) {}

std::string read16(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::uint16_t samples, RawPicture& out) {
  out.bits = 16;
  out.pixels.resize(std::size_t(width) * height * 8);
  // The extra element covers an odd byte count, which the division rounds down: 7 bytes get 4
  // elements.
  std::vector<std::uint16_t> line(std::size_t(TIFFScanlineSize(tiff)) / 2 + 1);
  auto* dst = reinterpret_cast<std::uint16_t*>(out.pixels.data());
  for (std::uint32_t y = 0; y < height; ++y) {
    if (TIFFReadScanline(tiff, line.data(), y, 0) < 0) return "TIFF: " + lastTiffError;
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint16_t* p = dst + (std::size_t(y) * width + x) * 4;
      const std::uint16_t* s = line.data() + std::size_t(x) * samples;
      // One sample is grey and two are grey with alpha; from three on they are RGB, with a fourth
      // as alpha and later ones skipped. Without an alpha sample the pixel is opaque.
      if (samples >= 3) {
        p[0] = s[0], p[1] = s[1], p[2] = s[2];
        p[3] = samples >= 4 ? s[3] : 0xFFFF;
      } else {
        p[0] = p[1] = p[2] = s[0];
        p[3] = samples == 2 ? s[1] : 0xFFFF;
      }
    }
  }
  return {};
}

}  // namespace

std::string decodeTiff(std::span<const std::uint8_t> data, std::int64_t maxPixels, RawPicture& out) {
  TIFFSetErrorHandler(onError);
  TIFFSetWarningHandler(onWarning);
  // Set before opening, so that a failure without a message from libtiff does not report one left
  // by an earlier picture on this thread.
  lastTiffError = "cannot read the file";
  Memory memory{data};
  TIFF* tiff = TIFFClientOpen("memory", "rm", &memory, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                              unmapProc);
  if (!tiff) return "TIFF: " + lastTiffError;
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 8, samples = 1, planar = PLANARCONFIG_CONTIG, photometric = PHOTOMETRIC_RGB, extra = 0;
  std::uint16_t* extraTypes = nullptr;
  // A missing size tag leaves its variable at 0, and checkSize sees that value before any buffer
  // is sized from it.
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  std::string failure = checkSize(width, height, maxPixels);
  if (failure.empty()) {
    std::uint32_t profileLength = 0;
    void* profile = nullptr;
    // libtiff owns the profile memory and frees it in TIFFClose, hence the copy.
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &profileLength, &profile) && profile)
      out.iccProfile.assign(static_cast<std::uint8_t*>(profile), static_cast<std::uint8_t*>(profile) + profileLength);
    out.width = int(width);
    out.height = int(height);
    // TIFFReadScanline cannot read tiles, and with separate planes a scanline holds a single
    // channel. Such 16-bit files go through the RGBA reader and come out with 8 bits.
    const bool direct16 = bits == 16 && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tiff) &&
                          (photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_MINISBLACK);
    if (direct16) {
      failure = read16(tiff, width, height, samples, out);
    } else {
      out.bits = 8;
      out.pixels.resize(std::size_t(width) * height * 4);
      // The reader's default origin is bottom-left, so top-left is requested. The final 0 tells it
      // not to stop at the first read error.
      if (!TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<std::uint32_t*>(out.pixels.data()),
                                     ORIENTATION_TOPLEFT, 0))
        failure = "TIFF: " + lastTiffError;
      out.premultiplied = true;  // the RGBA reader associates alpha
    }
  }
  TIFFClose(tiff);
  return failure;
}

}  // namespace img::codecs
