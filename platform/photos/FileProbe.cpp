/*
 * Works out what a file is and gathers its facts into a ProbedFile. probeFile is the entry: it
 * sends known RAW extensions to LibRaw, then goes by the leading bytes for pictures, and leaves
 * the rest to the movie reader if the extension is a movie's. Each branch opens the file again
 * with its own reader and reports the upright size. A failure passes its reason up through fail,
 * while a missing capture date just leaves creationDate empty.
 */
#include "platform/photos/FileProbe.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>

#include "platform/image/io/ImageFile.h"
#include "platform/image/io/ImageProperties.h"
#include "platform/media/Asset.h"
#include "platform/raw/RawDecoder.h"

namespace photos {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// Returns false so that callers can write `return fail(...), std::nullopt`: the comma operator
// stores the reason, drops the false and returns the empty optional.
bool fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

std::vector<std::uint8_t> head(const std::filesystem::path& file, std::size_t count) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes(count);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(count));
  // A file shorter than `count` gives just the bytes it has, and one that cannot be opened gives
  // none, which probeFile reports as empty or unreadable.
  bytes.resize(std::size_t(std::max<std::streamsize>(0, in.gcount())));
  return bytes;
}

// ISO base media files start alike; the brand tells a HEIF picture from a movie.
bool isHeifPictureBrand(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 12) return false;
  // The file type box starts with a 4-byte size and the letters ftyp, so the major brand is bytes
  // 8 to 11.
  const std::string brand(bytes.begin() + 8, bytes.begin() + 12);
  static const std::array<const char*, 8> brands = {"heic", "heix", "heim", "heis", "mif1", "msf1", "hevc", "avif"};
  return std::any_of(brands.begin(), brands.end(), [&](const char* b) { return brand == b; });
}

void makeUpright(ProbedFile& probed, int orientation) {
  // Exif orientations 5 to 8 include a quarter turn: 4032 x 3024 stored with orientation 6 becomes
  // 3024 x 4032. Values 1 to 4 mirror or half-turn at most and keep the sides.
  if (orientation >= 5 && orientation <= 8) std::swap(probed.pixelWidth, probed.pixelHeight);
}

// The capture time as the file's Exif states it (with its offset when given); nothing
// when Exiv2 cannot read the container (a CR3, say) or the file gives no date.
std::optional<Date> exifCaptureDate(const std::filesystem::path& file) {
  try {
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
    if (it == exif.end()) return std::nullopt;
    const auto offset = exif.findKey(Exiv2::ExifKey("Exif.Photo.OffsetTimeOriginal"));
    return parseExifDate(it->toString(), offset == exif.end() ? "" : offset->toString());
  } catch (const std::exception&) {
    // Exiv2 throws on containers it does not know. That must not fail the probe, as probeRaw can
    // still use LibRaw's timestamp.
    return std::nullopt;
  }
}

// LibRaw decides whether a RAW file can be taken in, and its size is the developed
// picture's (upright, the camera's default crop): the container's own width is often a
// preview's (a CR2's first directory holds a 1728 x 1152 JPEG).
std::optional<ProbedFile> probeRaw(const std::filesystem::path& file, const std::string& uti, std::string* error) {
  std::string reason;
  const auto facts = raw::rawFileFacts(file.string(), &reason);
  if (!facts) return fail(error, "not a readable camera RAW file (" + reason + ")"), std::nullopt;
  ProbedFile probed;
  probed.mediaType = MediaType::Image;
  probed.uniformTypeIdentifier = uti;
  // A RAW file keeps its own extension, in lower case; ImageManager's fullImage chooses LibRaw by
  // the extension of the file it opens.
  probed.extension = lower(file.extension().string());
  probed.isRaw = true;
  probed.pixelWidth = facts->width;
  probed.pixelHeight = facts->height;
  probed.creationDate = exifCaptureDate(file);
  if (!probed.creationDate && facts->timestamp > 0) probed.creationDate = std::chrono::system_clock::from_time_t(std::time_t(facts->timestamp));
  return probed;
}

std::optional<ProbedFile> probePicture(const std::filesystem::path& file, img::ImageFormat format, std::string* error) {
  std::string reason;
  const auto properties = img::imageProperties(file, &reason);
  if (!properties) return fail(error, "not a readable picture (" + reason + ")"), std::nullopt;
  ProbedFile probed;
  probed.mediaType = MediaType::Image;
  // The content decides the type and the extension, so a PNG called photo.jpg gets ".png".
  // probeFile lets four formats through to here, so the default case is HEIF.
  switch (format) {
    case img::ImageFormat::JPEG: probed.uniformTypeIdentifier = "public.jpeg", probed.extension = ".jpg"; break;
    case img::ImageFormat::PNG: probed.uniformTypeIdentifier = "public.png", probed.extension = ".png"; break;
    case img::ImageFormat::TIFF: probed.uniformTypeIdentifier = "public.tiff", probed.extension = ".tiff"; break;
    default: probed.uniformTypeIdentifier = "public.heic", probed.extension = ".heic"; break;
  }
  probed.pixelWidth = properties->value("PixelWidth", 0);
  probed.pixelHeight = properties->value("PixelHeight", 0);
  if (probed.pixelWidth <= 0 || probed.pixelHeight <= 0) return fail(error, "the picture has no size"), std::nullopt;
  makeUpright(probed, properties->value("Orientation", 1));
  if (properties->contains("{Exif}")) {
    const auto& exif = properties->at("{Exif}");
    // A date of another JSON type is passed over, since get<std::string>() would throw on it.
    if (exif.contains("DateTimeOriginal") && exif["DateTimeOriginal"].is_string())
      probed.creationDate = parseExifDate(exif["DateTimeOriginal"].get<std::string>(),
                                          exif.value("OffsetTimeOriginal", std::string()));
  }
  return probed;
}

std::optional<ProbedFile> probeVideo(const std::filesystem::path& file, std::string* error) {
  std::string reason;
  const auto asset = media::Asset::open(file, &reason);
  if (!asset) return fail(error, "not a photo or a video this library takes (" + reason + ")"), std::nullopt;
  const media::Track* video = asset->firstTrack(media::Track::Type::Video);
  if (!video) return fail(error, "the movie has no picture track"), std::nullopt;
  const std::string extension = lower(file.extension().string());
  ProbedFile probed;
  probed.mediaType = MediaType::Video;
  // Here the type follows the extension, which is also how probeFile chose this function: .m4v
  // becomes .mp4, while .mov and .qt become .mov.
  if (extension == ".mp4" || extension == ".m4v") {
    probed.uniformTypeIdentifier = "public.mpeg-4", probed.extension = ".mp4";
  } else {
    probed.uniformTypeIdentifier = "com.apple.quicktime-movie", probed.extension = ".mov";
  }
  // The upright size: a quarter turn in the track's transform swaps the sides.
  probed.pixelWidth = int(std::lround(video->presentationWidth > 0 ? video->presentationWidth : video->naturalWidth));
  probed.pixelHeight = int(std::lround(video->presentationHeight > 0 ? video->presentationHeight : video->naturalHeight));
  const auto& t = video->preferredTransform;
  // A quarter turn puts its ones in b and c and leaves a and d near 0, so 1920 x 1080 becomes 1080
  // x 1920. A half turn has a = d = -1 and keeps the sides.
  if (std::abs(t.a) < 0.5 && std::abs(t.d) < 0.5) std::swap(probed.pixelWidth, probed.pixelHeight);
  probed.duration = asset->duration().seconds();
  probed.creationDate = asset->creationDate();
  return probed;
}

}  // namespace

std::string rawTypeIdentifierForExtension(std::string extension) {
  static const std::map<std::string, std::string> raws = {
      {".cr2", "com.canon.cr2-raw-image"},  {".cr3", "com.canon.cr3-raw-image"},
      {".crw", "com.canon.crw-raw-image"},  {".nef", "com.nikon.raw-image"},
      {".nrw", "com.nikon.nrw-raw-image"},  {".arw", "com.sony.arw-raw-image"},
      {".srf", "com.sony.raw-image"},       {".sr2", "com.sony.sr2-raw-image"},
      {".dng", "com.adobe.raw-image"},      {".raf", "com.fuji.raw-image"},
      {".orf", "com.olympus.raw-image"},    {".rw2", "com.panasonic.rw2-raw-image"},
      {".pef", "com.pentax.raw-image"},     {".srw", "com.samsung.raw-image"},
      {".3fr", "com.hasselblad.3fr-raw-image"}, {".iiq", "com.phaseone.raw-image"},
      {".x3f", "com.sigma.raw-image"},      {".rwl", "com.leica.rwl-raw-image"},
  };
  const auto it = raws.find(lower(std::move(extension)));
  return it == raws.end() ? std::string() : it->second;
}

std::optional<Date> parseExifDate(const std::string& text, const std::string& offset) {
  std::tm t{};
  // All six numbers must be there. The range test also drops the placeholder "0000:00:00
  // 00:00:00", as year 0 is below 1800.
  if (std::sscanf(text.c_str(), "%d:%d:%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                  &t.tm_sec) != 6 ||
      t.tm_year < 1800 || t.tm_mon < 1 || t.tm_mon > 12 || t.tm_mday < 1 || t.tm_mday > 31)
    return std::nullopt;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  int sign = 0, hours = 0, minutes = 0;
  if (offset.size() >= 6 && (offset[0] == '+' || offset[0] == '-') &&
      std::sscanf(offset.c_str() + 1, "%d:%d", &hours, &minutes) == 2) {
    sign = offset[0] == '-' ? -1 : 1;
    // timegm reads the fields as UTC, so the offset is taken off again: 10:20:30 at +01:00 is
    // 09:20:30 UTC, and at -05:00 it is 15:20:30.
    const std::time_t utc = timegm(&t) - sign * (hours * 3600 + minutes * 60);
    return std::chrono::system_clock::from_time_t(utc);
  }
  // No offset: the camera's clock was local time, so this machine's zone is the best guess.
  t.tm_isdst = -1;
  // With tm_isdst at -1, mktime works out itself whether summer time applied on that date.
  const std::time_t local = std::mktime(&t);
  if (local == std::time_t(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(local);
}

std::optional<ProbedFile> probeFile(const std::filesystem::path& file, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return fail(error, "not a regular file"), std::nullopt;
  const auto bytes = head(file, 64);
  if (bytes.empty()) return fail(error, "the file is empty or unreadable"), std::nullopt;
  // Must come before the content test: many RAW files are built on TIFF and could pass as one,
  // giving a preview's size. A RAW that LibRaw cannot read fails here and is not tried as anything
  // else.
  if (const std::string uti = rawTypeIdentifierForExtension(file.extension().string()); !uti.empty())
    return probeRaw(file, uti, error);
  const img::ImageFormat format = img::detectFormat(bytes);
  if (format == img::ImageFormat::JPEG || format == img::ImageFormat::PNG || format == img::ImageFormat::TIFF)
    return probePicture(file, format, error);
  // A file in a HEIF-like container without a picture brand falls through to the extension tests,
  // where a movie finds its reader.
  if (format == img::ImageFormat::HEIF && isHeifPictureBrand(bytes)) return probePicture(file, format, error);
  const std::string extension = lower(file.extension().string());
  for (const char* movie : {".mov", ".qt", ".mp4", ".m4v"})
    if (extension == movie) return probeVideo(file, error);
  // Nothing is accepted from here on; a picture's extension just earns a more precise reason than
  // the general one below.
  for (const char* picture : {".jpg", ".jpeg", ".png", ".tif", ".tiff", ".heic", ".heif"})
    if (extension == picture) return fail(error, "not a readable picture (the content is not JPEG, PNG, TIFF or HEIF)"), std::nullopt;
  return fail(error, "not a photo or a video Orvane can import (JPEG, HEIC, PNG, TIFF, camera RAW, QuickTime or MPEG-4)"),
         std::nullopt;
}

}  // namespace photos
