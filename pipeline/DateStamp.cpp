/*
 * Turns a date into text, the text into glyph images and these into a row, then stacks the date
 * row on the product name. The block is scaled to the picture, placed on a canvas that is always
 * long side by short side, and the whole canvas is turned where the picture or video needs it.
 * GetTimestampImage only reads the pipeline state; RefreshTimestampImage decides when the stamp
 * kept there is remade and stores the new one.
 */
#include "pipeline/DateStamp.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

#include "pipeline/FilmLookup.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/device/DeviceFacts.h"
#include "platform/image/Canvas.h"
#include "platform/image/io/ImageFile.h"

namespace orvane {
namespace {

constexpr const char* kProductName = "ORVANE";

// A space replaces the zero instead of dropping it, so "05" becomes " 5" and the line keeps its
// number of glyphs.
std::string withoutLeadingZero(std::string twoDigits) {
  if (!twoDigits.empty() && twoDigits[0] == '0') twoDigits[0] = ' ';
  return twoDigits;
}

std::string join(const std::string& day, const std::string& month, const std::string& year) {
  // The 't' is a mark for the thin space, resolved later by glyphNames. Day "05", month "12" and
  // year "21" give " 5t12'21".
  return withoutLeadingZero(day) + "t" + withoutLeadingZero(month) + "'" + year;
}

std::string formatted(Clock::time_point date) {
  const std::time_t t = Clock::to_time_t(date);
  std::tm local{};
  // The date is shown in the device's local time zone. The buffers below hold two digits and the
  // closing zero each.
  localtime_r(&t, &local);
  char day[3], month[3], year[3];
  std::strftime(day, sizeof day, "%d", &local);
  std::strftime(month, sizeof month, "%m", &local);
  std::strftime(year, sizeof year, "%y", &local);
  return join(day, month, year);
}

// "2021:03:05 10:20:30": split at ':', the year from the first part's last two digits.
std::optional<std::string> fromExif(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
    parts.push_back(text.substr(start, colon - start));
  parts.push_back(text.substr(start));
  // The sample above splits into "2021", "03", "05 10", "20" and "30", so the day is the first two
  // characters of the third part. Lengths are tested, not digits; text that fails makes
  // timestampText use the current time.
  if (parts.size() < 3 || parts[0].size() != 4 || parts[1].size() != 2 || parts[2].size() < 2) return std::nullopt;
  return join(parts[2].substr(0, 2), parts[1], parts[0].substr(2, 2));
}

img::Bitmap glyph(const std::string& name) {
  img::Bitmap image = bundleImageNamed(name);
  // A character without an image leaves a gap as wide as the "space" glyph, so the rest of the
  // line is still drawn.
  return image.empty() ? bundleImageNamed("space") : image;
}

// One line of glyphs, left to right from the top edge, on a transparent row.
img::Bitmap row(const std::string& text) {
  std::vector<img::Bitmap> glyphs;
  double width = 0, height = 0;
  for (const std::string& name : glyphNames(text)) {
    glyphs.push_back(glyph(name));
    width += glyphs.back().width();
    height = std::max(height, double(glyphs.back().height()));
  }
  // With no glyph images at all the sums stay 0 and the row is empty, which makes
  // GetTimestampImage return an empty stamp.
  if (!(width > 0) || !(height > 0)) return {};
  img::Canvas canvas({width, height}, 1);
  double x = 0;
  for (const img::Bitmap& g : glyphs) {
    canvas.drawBitmap(g, {x, 0, double(g.width()), double(g.height())});
    x += g.width();
  }
  return canvas.makeBitmap();
}

// A canvas turned by quarter turns, keeping all of it.
img::Bitmap turned(const img::Bitmap& canvas, double radians) {
  if (radians == 0) return canvas;
  // EXIF orientations name the turn that makes a stored picture upright: 8 turns a
  // quarter counterclockwise, 3 a half turn.
  return img::orientedUpright(canvas, radians < 0 ? 8 : 3);
}

}  // namespace

std::string timestampText(const std::optional<img::Properties>& metadata, bool isVideo,
                          std::optional<Clock::time_point> videoCreationDate, Clock::time_point now) {
  // A video's stamp never looks at the photo metadata, even when some is passed.
  if (isVideo) return formatted(videoCreationDate.value_or(now));
  if (metadata && metadata->is_object() && metadata->contains("{Exif}")) {
    const auto& exif = metadata->at("{Exif}");
    if (exif.is_object() && exif.contains("DateTimeOriginal") && exif["DateTimeOriginal"].is_string())
      if (auto text = fromExif(exif["DateTimeOriginal"].get<std::string>())) return *text;
  }
  return formatted(now);
}

std::vector<std::string> glyphNames(const std::string& text) {
  std::vector<std::string> names;
  for (const char c : text) {
    if (c == ' ') names.push_back("space");
    else if (c == 't') names.push_back("thin-space");
    else names.push_back(std::string(1, char(std::tolower(static_cast<unsigned char>(c)))));
  }
  return names;
}

// A 3000 x 2000 picture gives a unit of 100, a block 200 high and the origin (2000, 1700). The
// block ends at 1900, one unit above the lower edge. A 2000 x 3000 picture gives the same numbers,
// since only the long and short sides count.
StampGeometry stampGeometry(img::Size size) {
  StampGeometry g;
  const double longSide = std::max(size.width, size.height), shortSide = std::min(size.width, size.height);
  g.canvas = {longSide, shortSide};
  g.unit = float(shortSide / 20);
  g.blockHeight = 2 * double(g.unit);
  g.origin = {longSide / 1.5, shortSide - 3 * double(g.unit)};
  return g;
}

img::Bitmap iTimestampManager::imageWithImage(const img::Bitmap& image, img::Size size, double scale) {
  if (image.empty() || !(size.width > 0) || !(size.height > 0)) return {};
  const double w = image.width() / scale, h = image.height() / scale;
  const float rw = float(w / size.width), rh = float(h / size.height);
  // Dividing by the smaller ratio makes the result cover the asked size, not fit inside it. A 400
  // x 100 image at scale 2 is 200 x 50 points; for a target of 100 x 20 the ratios are 2 and 2.5,
  // so the result is 100 x 25.
  const float r = rw <= rh ? rw : rh;
  const double width = std::trunc(w / double(r)), height = std::trunc(h / double(r));
  if (!(width >= 1) || !(height >= 1)) return {};
  img::Canvas canvas({width, height}, 1);
  canvas.drawBitmap(image, {0, 0, width, height});
  return canvas.makeBitmap();
}

img::Bitmap iTimestampManager::GetTimestampImage(img::Size size, const std::optional<img::Properties>& metadata,
                                                 const PipelineStateManager& state) const {
  const bool exporting = state.isVideoExportInProgress;
  if (state.isVideo && !exporting && (state.videoOrientation == 0 || state.videoOrientation == 1) &&
      size.width > size.height)
    size = {size.height, size.width};

  const auto created = state.isVideo && state.avAsset ? state.avAsset->creationDate() : std::nullopt;
  const img::Bitmap date = row(timestampText(metadata, state.isVideo, created));
  const img::Bitmap name = row(kProductName);
  if (date.empty() || name.empty()) return {};

  // The two lines, drawn at the screen's scale before being scaled to the picture.
  const double blockWidth = std::max(date.width(), name.width());
  const double blockHeight = double(date.height()) + name.height();
  const double screenScale = device::mainScreen().scale;
  img::Canvas block({blockWidth, blockHeight}, screenScale);
  block.drawBitmap(date, {0, 0, double(date.width()), double(date.height())});
  block.drawBitmap(name, {0, double(date.height()), double(name.width()), double(name.height())});

  const StampGeometry g = stampGeometry(size);
  if (!(g.canvas.width > 0) || !(g.canvas.height > 0)) return {};
  // Keeps the block's proportions: a block of 240 x 60 points that must be 200 high gets a width
  // of 240 / 0.3 = 800. Both ratios in imageWithImage then agree but for rounding.
  const double targetWidth = blockWidth / (blockHeight / g.blockHeight);
  const img::Bitmap scaled = imageWithImage(block.makeBitmap(), {targetWidth, g.blockHeight}, screenScale);
  if (scaled.empty()) return {};
  img::Canvas canvas(g.canvas, 1);
  canvas.drawBitmap(scaled, {g.origin.x, g.origin.y, double(scaled.width()), double(scaled.height())});
  const img::Bitmap stamp = canvas.makeBitmap();

  double turn = 0;
  if (!state.isVideo) {
    // The stamp is landscape at this point, so a portrait photo of 2000 x 3000 needs its 3000 x
    // 2000 canvas turned to match. The quarter turn counterclockwise takes the text from the lower
    // right to the upper right, reading upwards.
    if (size.width < size.height) turn = -M_PI / 2;
  } else {
    const int o = state.videoOrientation;
    // Previews turn a quarter for orientations 0 and 1, exports a half for 0 and 2. Orientation 3
    // turns a quarter only for a portrait size, in previews and exports alike; other cases stay as
    // drawn.
    if ((o == 1 || o == 0) && !exporting) turn = -M_PI / 2;
    else if ((o == 0 || o == 2) && exporting) turn = M_PI;
    else if (o == 3 && size.width < size.height) turn = -M_PI / 2;
  }
  return turned(stamp, turn);
}

iTimestampManager& sharediTimestampManager() {
  static iTimestampManager manager;
  return manager;
}

void HelperManager::RefreshTimestampImage(const std::optional<img::Properties>& metadata, img::Size size,
                                          bool checkSize, PipelineStateManager& state) {
  if (state.isVideo) {
    // A stamp for frames of another size (a preview's, then the export's) is remade too.
    const auto sides = [](double w, double h) { return std::pair(std::max(w, h), std::min(w, h)); };
    // Sides are compared as long and short because the stamp may have been turned: one of 1080 x
    // 1920 still serves frames of 1920 x 1080. An empty stamp doesn't count as another size, so
    // only the flag gets it made.
    const bool otherSize = checkSize && !state.timeStampImage.empty() &&
                           sides(state.timeStampImage.width(), state.timeStampImage.height()) !=
                               sides(size.width, size.height);
    if (!state.regenerateTimestampForVideo && !otherSize) return;
    state.timeStampImage = sharediTimestampManager().GetTimestampImage(size, metadata, state);
    state.regenerateTimestampForVideo = false;
    return;
  }
  // Width and height are compared as they stand, since a photo's stamp is already turned to its
  // picture. Only the size is checked, so a caller whose metadata changed must pass `checkSize` as
  // false to get a new date.
  if (checkSize && !state.timeStampImage.empty() && state.timeStampImage.width() == size.width &&
      state.timeStampImage.height() == size.height)
    return;
  state.timeStampImage = sharediTimestampManager().GetTimestampImage(size, metadata, state);
}

}  // namespace orvane
