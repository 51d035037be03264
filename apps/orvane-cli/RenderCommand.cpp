/*
 * Turns one request into one written picture, and prints the film catalogue as a table. render()
 * settles the output format, has OpenedPhoto::open() load the source and apply the look, runs the
 * filter chain on the shared state, then encodes the result. The PipelineStateManager inside
 * OpenedPhoto links these steps: the session is built on it, and the chain reads it. Decoding may
 * still be running while the chain renders, so the decode result is asked for last, before the
 * output is kept. A failure puts one message on `err` and gives status 1.
 */
#include "apps/orvane-cli/RenderCommand.h"

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <iostream>

#include "catalog/CatalogDocuments.h"
#include "catalog/JsonRecord.h"
#include "catalog/QELPreset.h"
#include "editor/CropDescription.h"
#include "pipeline/ImageSizing.h"
#include "pipeline/FilterChain.h"
#include "platform/foundation/DurableFile.h"
#include "platform/image/io/ImageProperties.h"
#include "platform/image/io/ImageWriter.h"

namespace orvane::cli {
namespace {

// The unsigned char parameter matters: std::toupper is undefined for negative values, which the
// bytes of a UTF-8 name can be as plain char.
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return text;
}

// "GRAIN=40", "grain:2=-20": a slider position of the first or the second slider.
bool applySet(EditorSession& session, const std::string& assignment, std::string& error) {
  // Only the first '=' splits, so in "GRAIN=4=0" the position text is "4=0", which is refused
  // below.
  const auto equals = assignment.find('=');
  if (equals == std::string::npos) return error = "--set takes TOOL=POSITION, not \"" + assignment + "\"", false;
  std::string name = upper(assignment.substr(0, equals));
  bool second = false;
  // "GRAIN:2" ends in ":2", so the name is cut to "GRAIN" and the second slider is meant. The
  // length check leaves a bare ":2" as a name instead of cutting it to nothing.
  if (name.size() > 2 && name.compare(name.size() - 2, 2, ":2") == 0) second = true, name.resize(name.size() - 2);
  int position = 0;
  try {
    std::size_t used = 0;
    position = std::stoi(assignment.substr(equals + 1), &used);
    // stoi stops quietly at the first character it cannot use: "40x" gives 40 with `used` 2, but
    // the text has 3 characters, so it is refused, as is "4.5". A number too large for int throws
    // by itself and ends in the same handler.
    if (used != assignment.size() - equals - 1) throw std::invalid_argument("trailing text");
  } catch (const std::exception&) {
    // With both halves wrong, the unknown tool is reported rather than the bad number.
    if (!toolNamed(&session.tools(), name)) return error = "no tool named \"" + name + "\" (see orvane-cli tools)", false;
    return error = "\"" + assignment.substr(equals + 1) + "\" is not a whole slider position", false;
  }
  return session.setSliderPosition(name, position, second, &error);
}

// Goes by the extension alone, in either case: "a.JpEg" is a JPEG, while a name without an
// extension gives nullopt.
std::optional<img::WriteFormat> formatFor(const std::filesystem::path& file) {
  const std::string e = upper(file.extension().string());
  if (e == ".JPG" || e == ".JPEG") return img::WriteFormat::JPEG;
  if (e == ".PNG") return img::WriteFormat::PNG;
  if (e == ".TIF" || e == ".TIFF") return img::WriteFormat::TIFF;
  return std::nullopt;
}

}  // namespace

int listFilms(std::ostream& out, std::ostream& err) {
  std::optional<QELFilmCategoryContainer> films;
  if (deserialiseFilmContainer(films) != DocumentLoad::Replaced || !films) {
    err << "orvane-cli: the film catalogue cannot be read\n";
    return 1;
  }
  static const char* kCategories[] = {"negative", "slide", "instant", "black and white", "vintage"};
  out << std::left << std::setw(26) << "FILM" << std::setw(30) << "LOOK-UP IMAGE" << "CATEGORY\n";
  for (const QELFilmCategory& c : films->qelFilmCategories)
    for (const QELFilmPack& pack : c.qelFilmPacks)
      for (const QELFilm& film : pack.qelFilms) {
        if (film.isNone) continue;
        // The catalogue's number is the index into the five names above; another value, say 7, is
        // printed as "7" instead of reading past the table.
        const bool known = c.filterCategory >= 0 && c.filterCategory < 5;
        // setw holds for one field only, so it is repeated for each column, while std::left stays
        // in force. A longer name is not cut; it pushes the next column to the right.
        out << std::setw(26) << film.filterName << std::setw(30) << film.lookupImageName
            << (known ? kCategories[c.filterCategory] : std::to_string(c.filterCategory).c_str()) << "\n";
      }
  return 0;
}

// Stops at the first step that fails, and what earlier steps applied stays in the session; after a
// 1 the object is not ready for rendering.
int OpenedPhoto::open(std::ostream& err, const RenderRequest& request) {
  OpeningOptions options;
  options.dateStamp = request.dateStamp;
  options.lensCorrections = request.lensCorrections;
  options.decodeAlongside = decodeAlongside;
  // A preview renders the viewport copy itself, so this stays false for one even when
  // decodeAlongside is true.
  options.viewportAlongside = decodeAlongside && !request.preview;
  EditorSource source;
  source.file = request.input;
  source.video = request.video;
  if (!session.open(source, options)) {
    err << "orvane-cli: " << session.error() << "\n";
    return 1;
  }

  // The look: a saved one first, then the film and the single tool positions.
  std::string error;
  if (!request.look.empty()) {
    const auto text = foundation::readFile(request.look);
    const auto preset = text ? json::decode<QELPreset>(*text, &error) : std::nullopt;
    if (!preset) {
      // `error` is filled by the decoder alone; when the file could not be read there is no text
      // to decode, and the fixed wording is used.
      err << "orvane-cli: " << request.look.string() << ": " << (text ? error : "cannot be read") << "\n";
      return 1;
    }
    session.applyLook(*preset);
  }
  if (!request.film.empty() && !session.selectFilmNamed(request.film)) {
    err << "orvane-cli: no film named \"" << request.film << "\" (see orvane-cli films)\n";
    return 1;
  }
  if (!request.crop.empty() && session.isVideo()) {
    err << "orvane-cli: --crop crops photos, not movies\n";
    return 1;
  }
  if (!request.crop.empty()) {
    // The crop of the upright (or developed) full-size picture, as the crop tool stores it.
    const img::Bitmap& large = state.unprocessedImageLarge;
    // The crop needs the picture's real size in pixels, so its text can be parsed only now that
    // the session is open.
    const auto crop = parseCrop(request.crop, {double(large.width()), double(large.height())}, &error);
    if (!crop) {
      err << "orvane-cli: " << error << "\n";
      return 1;
    }
    // The crop has to be set before the refit, which would otherwise work without it.
    session.setCropTool(std::make_shared<StoredCrop>(*crop));
    refitViewportCopy(state);
  }
  // Read after both the saved look and the named film, so that it tells the final choice.
  filmDisplayName = session.chosenFilm().displayName;
  for (const std::string& s : request.sets)
    if (!applySet(session, s, error)) {
      err << "orvane-cli: " << error << "\n";
      return 1;
    }
  return 0;
}

std::string OpenedPhoto::decodeFailure() { return session.decodeFailure(); }

int render(std::ostream& out, std::ostream& err, const RenderRequest& request) {
  // Checked before the photo is opened, so a wrong extension costs no decoding.
  const auto format = formatFor(request.output);
  if (!format) {
    err << "orvane-cli: " << request.output.string() << ": write .jpg, .png or .tif files\n";
    return 1;
  }
  OpenedPhoto photo;
  // The render runs down the picture as it decodes; what it made is kept only when the
  // whole picture decoded.
  photo.decodeAlongside = true;
  if (const int status = photo.open(err, request)) return status;
  PipelineStateManager& state = photo.state;
  std::string error;
  std::string decodeFailure;
  // Waits for the decoder. The reason is stored twice: in `why` as the message, and in
  // decodeFailure so that the message below can name the right file.
  const auto decodedWhole = [&](std::string* why) {
    decodeFailure = photo.decodeFailure();
    if (!decodeFailure.empty() && why) *why = decodeFailure;
    return decodeFailure.empty();
  };

  const auto started = std::chrono::steady_clock::now();
  const img::Image image = HelperManager::processCoreImageFiltersInnerFunction(request.preview, state, {}, false);
  if (!image) {
    err << "orvane-cli: the render failed\n";
    return 1;
  }
  // The source's properties travel with the picture, which is now upright.
  img::Properties properties = state.metadata.value_or(img::Properties::object());
  // A stale value would make viewers turn the picture again: with 6 left in place, an upright
  // photo would show rotated by a quarter turn. The {TIFF} group holds a second copy, changed only
  // if the source had that group.
  properties["Orientation"] = 1;
  if (properties.contains("{TIFF}") && properties["{TIFF}"].is_object()) properties["{TIFF}"]["Orientation"] = 1;
  img::WriteOptions options;
  options.quality = request.quality;
  const img::IRect size = img::integralRect(image.extent());
  bool written = false;
  if (*format == img::WriteFormat::JPEG) {
    // Encoded band by band while the rest renders.
    written = img::writeRenderedJpeg(*state.context, image, request.output, properties, options, &error, decodedWhole);
  } else {
    const auto bitmap = state.context->render(image, image.extent(), img::PixelFormat::RGBA8, std::nullopt, &error);
    // The order of the && terms counts: the decode check stands before writeImage, so a picture
    // that did not decode fully is never written.
    written = bitmap && decodedWhole(&error) && img::writeImage(*bitmap, request.output, *format, properties, options, &error);
  }
  if (!written) {
    // A decoding failure is the input's fault, so the message names that file; other failures name
    // the output.
    const std::filesystem::path& file = decodeFailure.empty() ? request.output : request.input;
    err << "orvane-cli: " << file.string() << ": " << error << "\n";
    return 1;
  }
  // The clock started after open(), so this covers filtering, encoding and writing, plus any wait
  // for decoding still under way, but not the opening itself.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  out << "rendered " << request.input.filename().string() << " (" << size.width << " x " << size.height
      << ") with " << (state.currentLookupName ? *state.currentLookupName : std::string("no film")) << " to "
      << request.output.string() << " in " << std::fixed << std::setprecision(0) << ms << " ms\n";
  return 0;
}

}  // namespace orvane::cli
