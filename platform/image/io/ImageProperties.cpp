/*
 * Builds one JSON dictionary from the facts in a picture's header and from its Exif and IPTC
 * metadata. The format detected in the bytes picks the path: HEIF goes through libheif, while
 * JPEG, PNG and TIFF go through Exiv2, with a short walk over the raw bytes of a JPEG or PNG for
 * depth, colour model and resolution. Both paths fill a Header and end in build, which filters the
 * Exif entries, sets the top-level keys and lets addSections file the rest by section. A failure
 * comes back as an empty optional, with the reason in `error` if the caller passed one.
 */
#include "platform/image/io/ImageProperties.h"

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>

#include "platform/image/io/AppleMakerNote.h"
#include "platform/image/io/ColorManagement.h"
#include "platform/image/io/ImageFile.h"
#include "platform/image/io/PropertyKeys.h"
#include "platform/image/io/PropertySections.h"

namespace img {
namespace {

// The log level is global to Exiv2, so it is set once for the process, however many threads read
// pictures at the same time.
void quietExiv2() {
  static std::once_flag once;
  std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

// Returns false so that a bool function can return the call itself; functions returning an
// optional follow it with a comma and std::nullopt.
bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Facts from the file's header that the metadata does not carry.
struct Header {
  // The defaults stand wherever a reader finds nothing better: a PNG without a pHYs chunk stays at
  // 72 dots per inch unless its Exif entries say otherwise.
  long long width = 0, height = 0;
  int depth = 8;
  std::string colorModel = "RGB";
  double dpiX = 72, dpiY = 72;
  std::vector<std::uint8_t> icc;
};

// Big-endian reads, the byte order of JPEG, PNG and the HEIF Exif offset. The caller must have
// checked that the bytes exist.
std::uint16_t be16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }
std::uint32_t be32(const std::uint8_t* p) { return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]; }

// Walks the marker segments after the two-byte start marker until the frame header. A segment's
// length counts its own two bytes but not the marker, so the next one begins at i + 2 + length: a
// JFIF segment of length 16 at offset 2 leads to offset 20. The size found here replaces the one
// Exiv2 gave.
void jpegHeader(std::span<const std::uint8_t> d, Header& h) {
  std::size_t i = 2;
  while (i + 4 <= d.size() && d[i] == 0xFF) {
    const std::uint8_t marker = d[i + 1];
    const std::size_t length = be16(&d[i + 2]);
    if (length < 2 || i + 2 + length > d.size()) break;
    const std::uint8_t* body = &d[i + 4];
    // A length of 16 leaves 14 bytes of body, enough for the densities at 8 to 11. Only unit 1,
    // dots per inch, is taken; other units leave the default.
    if (marker == 0xE0 && length >= 16 && std::memcmp(body, "JFIF", 5) == 0 && body[7] == 1) {
      h.dpiX = be16(body + 8), h.dpiY = be16(body + 10);  // dots per inch
    }
    // C4, C8 and CC lie within the range of the frame markers but stand for Huffman tables, a
    // reserved code and arithmetic coding settings, so reading a size from them would give
    // nonsense.
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof && length >= 8) {
      h.depth = body[0];
      h.height = be16(body + 1), h.width = be16(body + 3);
      const int components = body[5];
      h.colorModel = components == 1 ? "Gray" : components == 4 ? "CMYK" : "RGB";
      break;
    }
    i += 2 + length;
  }
}

// The 8-byte signature and the 25-byte IHDR chunk make up the 33 bytes required, which puts the
// width at 16, the height at 20, the depth at 24 and the colour type at 25. Types 0 and 4 are grey
// without and with alpha; a palette picture (type 3) counts as RGB.
void pngHeader(std::span<const std::uint8_t> d, Header& h) {
  if (d.size() < 33) return;
  h.width = be32(&d[16]), h.height = be32(&d[20]);
  h.depth = d[24];
  const int type = d[25];
  h.colorModel = (type == 0 || type == 4) ? "Gray" : "RGB";
  // A chunk is 4 bytes of length, 4 of type, the data and a 4-byte checksum, hence the 12. PNG
  // requires pHYs to come before the first IDAT, so the search can stop there.
  for (std::size_t i = 8; i + 12 <= d.size();) {
    const std::uint32_t length = be32(&d[i]);
    if (std::memcmp(&d[i + 4], "pHYs", 4) == 0 && length == 9 && i + 17 <= d.size() && d[i + 16] == 1) {
      // pHYs counts pixels per metre: 2835 * 0.0254 is 72.009, rounded to 72.
      h.dpiX = std::round(be32(&d[i + 8]) * 0.0254), h.dpiY = std::round(be32(&d[i + 12]) * 0.0254);
    }
    if (std::memcmp(&d[i + 4], "IDAT", 4) == 0 || length > d.size()) break;
    i += 12 + std::size_t(length);
  }
}

// A rational with a zero denominator becomes 0 instead of infinity or NaN: 300/1 gives 300, 0/0
// gives 0.
nlohmann::json numberOf(const Exiv2::Metadatum& m) {
  const Exiv2::TypeId type = m.typeId();
  if (type == Exiv2::unsignedRational || type == Exiv2::signedRational) {
    const Exiv2::Rational r = m.toRational(0);
    return r.second ? double(r.first) / double(r.second) : 0.0;
  }
  return double(m.toLong(0));
}

// What describes how a TIFF stores its own picture, and the blocks of other kinds a TIFF
// keeps among its tags: a new file says these for itself.
bool describesTheStoredPicture(const std::string& key) {
  // Orientation, XResolution and YResolution are not listed: build looks them up after filtering,
  // so adding them here would lose a TIFF's rotation and density.
  static const std::set<std::string> storage = {
      "Exif.Image.NewSubfileType", "Exif.Image.SubfileType", "Exif.Image.ImageWidth", "Exif.Image.ImageLength",
      "Exif.Image.BitsPerSample", "Exif.Image.Compression", "Exif.Image.PhotometricInterpretation",
      "Exif.Image.Thresholding", "Exif.Image.FillOrder", "Exif.Image.StripOffsets", "Exif.Image.SamplesPerPixel",
      "Exif.Image.RowsPerStrip", "Exif.Image.StripByteCounts", "Exif.Image.PlanarConfiguration",
      "Exif.Image.Predictor", "Exif.Image.TileWidth", "Exif.Image.TileLength", "Exif.Image.TileOffsets",
      "Exif.Image.TileByteCounts", "Exif.Image.ExtraSamples", "Exif.Image.SampleFormat", "Exif.Image.SubIFDs",
      "Exif.Image.JPEGInterchangeFormat", "Exif.Image.JPEGInterchangeFormatLength"};
  return storage.count(key) > 0;
}
bool isAnotherBlock(const std::string& key) {
  return key == "Exif.Image.InterColorProfile" || key == "Exif.Image.XMLPacket" || key == "Exif.Image.IPTCNAA" ||
         key == "Exif.Image.ImageResources";
}

// The entries a saved picture carries over: the main, Exif, GPS and interoperability
// directories and the maker notes, without the embedded thumbnail (stale once edited),
// further pictures of the file, or the profile, XMP and IPTC blocks (written afresh).
Exiv2::ExifData carriedOver(const Exiv2::ExifData& exif, bool tiffFile) {
  Exiv2::ExifData kept;
  for (const auto& d : exif) {
    const std::string group = d.groupName();
    const bool metadata = group == "Image" || group == "Photo" || group == "GPSInfo" || group == "Iop" ||
                          group == "MakerNote" || Exiv2::ExifTags::isMakerGroup(group);
    if (!metadata || isAnotherBlock(d.key()) || (tiffFile && describesTheStoredPicture(d.key()))) continue;
    kept.add(d);
  }
  return kept;
}

void addSections(const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc, Properties& out) {
  for (const auto& m : exif)
    if (const auto place = property_sections::placeOf(m)) {
      // A null value means there is nothing to show for the entry, so no section is created for
      // it.
      nlohmann::json v = property_sections::valueOf(m, place->name);
      if (!v.is_null()) out[place->section][place->name] = std::move(v);
    }
  // Apple's note, where Exiv2 leaves it as bytes.
  if (!out.contains("{MakerApple}"))
    if (const auto note = exif.findKey(Exiv2::ExifKey("Exif.Photo.MakerNote")); note != exif.end())
      if (const auto bytes = apple_maker_note::bytesOf(*note))
        if (auto entries = apple_maker_note::entries(*bytes)) out["{MakerApple}"] = std::move(*entries);
  // The key table drives the outer loop, so a repeated key such as a keyword collects its values
  // in file order, while for a single-valued key the last entry in the file wins.
  for (const auto& key : property_keys::kIptcKeys)
    for (const auto& m : iptc) {
      if (m.key() != key.exiv2) continue;
      nlohmann::json& slot = out[std::string(key.section)][std::string(key.name)];
      if (key.repeated) {
        if (!slot.is_array()) slot = nlohmann::json::array();
        slot.push_back(m.toString());
      } else {
        slot = m.toString();
      }
    }
  // The whole, exactly as stored, for what the sections do not show.
  if (exif.empty()) return;
  // The blob is encoded from the filtered entries, so it holds no thumbnail either.
  try {
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, nullptr, 0, Exiv2::littleEndian, exif);
    out[property_sections::kCapturedExif] = nlohmann::json::binary(std::vector<std::uint8_t>(blob.begin(), blob.end()));
  } catch (const std::exception&) {  // a maker note Exiv2 cannot write again: the sections alone
  }
}

Properties build(const Header& h, const Exiv2::ExifData& source, const Exiv2::IptcData& iptc, bool tiffFile) {
  const Exiv2::ExifData exif = carriedOver(source, tiffFile);
  Properties p = Properties::object();
  int orientation = 1;
  // Passed on as stored, even outside 1 to 8; orientationOf does the range check.
  if (const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")); it != exif.end()) orientation = int(it->toLong());
  p["Orientation"] = orientation;
  p["PixelWidth"] = h.width;
  p["PixelHeight"] = h.height;
  double dpiX = h.dpiX, dpiY = h.dpiY;
  const auto xr = exif.findKey(Exiv2::ExifKey("Exif.Image.XResolution"));
  const auto yr = exif.findKey(Exiv2::ExifKey("Exif.Image.YResolution"));
  const auto unit = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
  if (xr != exif.end() && yr != exif.end()) {
    // Unit 3 is the centimetre: 100 dots per centimetre become 254 per inch. A missing unit is
    // read as inches. The Exif pair overrides the header's density only when both values are
    // present.
    const double perInch = unit != exif.end() && unit->toLong() == 3 ? 2.54 : 1.0;
    dpiX = numberOf(*xr).get<double>() * perInch;
    dpiY = numberOf(*yr).get<double>() * perInch;
  }
  p["DPIWidth"] = dpiX;
  p["DPIHeight"] = dpiY;
  p["ColorModel"] = h.colorModel;
  p["Depth"] = h.depth;
  if (const std::string name = codecs::profileDescription(h.icc); !name.empty()) p["ProfileName"] = name;
  addSections(exif, iptc, p);
  return p;
}

// libheif reads straight from `data` here, so the bytes must outlive the context. The handle is
// declared after the context and is therefore released before it.
std::optional<Properties> heifProperties(std::span<const std::uint8_t> data, std::string* error) {
  std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
  heif_error e = heif_context_read_from_memory_without_copy(context.get(), data.data(), data.size(), nullptr);
  heif_image_handle* raw = nullptr;
  if (e.code == heif_error_Ok) e = heif_context_get_primary_image_handle(context.get(), &raw);
  if (e.code != heif_error_Ok) return fail(error, std::string("HEIF: ") + (e.message ? e.message : "error")), std::nullopt;
  std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(raw, heif_image_handle_release);
  Header h;
  h.width = heif_image_handle_get_width(handle.get());
  h.height = heif_image_handle_get_height(handle.get());
  // The floor of 8 also covers the -1 that libheif returns for an unknown depth.
  h.depth = std::max(8, heif_image_handle_get_luma_bits_per_pixel(handle.get()));
  if (const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle.get()); size > 0) {
    h.icc.resize(size);
    heif_image_handle_get_raw_color_profile(handle.get(), h.icc.data());
  }
  Exiv2::ExifData exif;
  heif_item_id id = 0;
  // Room for one ID is passed, so only the first Exif block is considered.
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &id, 1) == 1) {
    std::vector<std::uint8_t> block(heif_image_handle_get_metadata_size(handle.get(), id));
    if (!block.empty() && heif_image_handle_get_metadata(handle.get(), id, block.data()).code == heif_error_Ok &&
        block.size() > 4) {
      // The block starts with the offset to the TIFF header.
      const std::size_t offset = 4 + be32(block.data());
      if (offset < block.size()) {
        try {
          // Exif data that cannot be decoded is not fatal: size, depth and profile are still
          // reported.
          Exiv2::ExifParser::decode(exif, block.data() + offset, std::uint32_t(block.size() - offset));
        } catch (const std::exception&) {
        }
      }
    }
  }
  // libheif turns the pixels upright; the stored orientation still describes the file.
  try {
    return build(h, exif, Exiv2::IptcData(), false);
  } catch (const std::exception& e) {
    return fail(error, std::string("metadata: ") + e.what()), std::nullopt;
  }
}

}  // namespace

// Logging is silenced before the paths part, because the HEIF path decodes its Exif block with
// Exiv2 too.
std::optional<Properties> imageProperties(std::span<const std::uint8_t> data, std::string* error) {
  quietExiv2();
  const ImageFormat format = detectFormat(data);
  if (format == ImageFormat::Unknown) return fail(error, "not a JPEG, PNG, TIFF or HEIF file"), std::nullopt;
  if (format == ImageFormat::HEIF) return heifProperties(data, error);
  try {
    auto image = Exiv2::ImageFactory::open(data.data(), long(data.size()));
    image->readMetadata();
    Header h;
    h.width = image->pixelWidth();
    h.height = image->pixelHeight();
    if (image->iccProfileDefined()) {
      const Exiv2::DataBuf* icc = image->iccProfile();
      h.icc.assign(icc->pData_, icc->pData_ + icc->size_);
    }
    if (format == ImageFormat::JPEG) jpegHeader(data, h);
    if (format == ImageFormat::PNG) pngHeader(data, h);
    // Depth and colour model of a TIFF must come from these unfiltered entries, since build drops
    // both tags. Photometric values 0 and 1 are the two grey forms and 5 is separated ink; the
    // others count as RGB.
    const Exiv2::ExifData& exif = image->exifData();
    if (format == ImageFormat::TIFF) {
      if (const auto b = exif.findKey(Exiv2::ExifKey("Exif.Image.BitsPerSample")); b != exif.end()) h.depth = int(b->toLong());
      if (const auto p = exif.findKey(Exiv2::ExifKey("Exif.Image.PhotometricInterpretation")); p != exif.end())
        h.colorModel = p->toLong() <= 1 ? "Gray" : p->toLong() == 5 ? "CMYK" : "RGB";
    }
    if (h.width <= 0 || h.height <= 0) return fail(error, "the file has no readable picture size"), std::nullopt;
    return build(h, exif, image->iptcData(), format == ImageFormat::TIFF);
  } catch (const std::exception& e) {  // Exiv2's own errors and the library errors it lets through
    return fail(error, std::string("metadata: ") + e.what()), std::nullopt;
  }
}

std::optional<Properties> imageProperties(const std::filesystem::path& file, std::string* error) {
  const auto bytes = readFileBytes(file, error);
  if (!bytes) return std::nullopt;
  return imageProperties(std::span<const std::uint8_t>(*bytes), error);
}

// Unreadable data and values outside 1 to 8 give 1, so a caller can pass the result to
// orientedUpright without checking it.
int orientationOf(std::span<const std::uint8_t> data) {
  const auto p = imageProperties(data);
  if (!p || !p->contains("Orientation")) return 1;
  const int o = p->at("Orientation").get<int>();
  return o >= 1 && o <= 8 ? o : 1;
}

}  // namespace img
