#include "apps/orvane-cli/RenderCommand.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <iomanip>
#include <iostream>

#include "catalog/CatalogDocuments.h"
#include "catalog/CatalogLookups.h"
#include "catalog/JsonRecord.h"
#include "catalog/LookCapture.h"
#include "catalog/PresetManager.h"
#include "editor/RawSession.h"
#include "editor/StoredLook.h"
#include "pipeline/DateStamp.h"
#include "pipeline/FilmLookup.h"
#include "pipeline/FilterChain.h"
#include "pipeline/GrainStage.h"
#include "pipeline/ImageSizing.h"
#include "pipeline/PipelineStateManager.h"
#include "pipeline/RawDevelopment.h"
#include "pipeline/ToolValueScales.h"
#include "platform/foundation/DurableFile.h"
#include "platform/image/io/ImageFile.h"
#include "platform/image/io/ImageProperties.h"
#include "platform/image/io/ImageWriter.h"
#include "platform/media/Asset.h"
#include "platform/photos/FileProbe.h"
#include "platform/raw/RawDecoder.h"
#include "shell/DeviceTypeManager.h"

namespace orvane::cli {
namespace {

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return text;
}

struct Strip final : FilmStripLink {
  const QELFilmCategoryContainer* films = nullptr;
  FilmChoice chosen{kDefaultLookupName, kNoFilmDisplayName};
  std::string lookupName() const override { return chosen.lookupName; }
  const QELFilmCategoryContainer& qelFilmCategoryContainer() const override { return *films; }
};

// A saved look applied as the editor would: its film and dust texture go to the state,
// and its film is chosen on the strip as --film chooses one.
struct CliLookTarget final : LookTarget {
  PipelineStateManager& state;
  Strip& strip;
  CliLookTarget(PipelineStateManager& s, Strip& f) : state(s), strip(f) {}
  std::string currentDustTextureName() const override { return state.dustTextureName; }
  void setDustTextureName(const std::string& name) override { state.dustTextureName = name; }
  void chooseNewDustTexture() override {
    state.dustTextureName = sharedImageProcessingManager().GetRandomDustTextureName();
  }
  void dustTextureChanged() override { state.dustTextureNameChanged = true; }
  void selectNoFilm(bool) override { choose({state.defaultLookupName, kNoFilmDisplayName}); }
  void selectFilm(const QELFilm& film, std::int32_t category, bool) override {
    state.currentlySelectedFilmCategory = category;
    choose(filmChoice(film));
  }
  void rerender() override {}
  void refreshToolStrip() override {}
  void choose(const FilmChoice& film) {
    strip.chosen = film;
    state.currentLookupName = film.lookupName;
    HelperManager::UpdateGrainTextureMonoFlag(film.lookupName, state);
  }
};

// "GRAIN=40", "grain:2=-20": a slider position of the first or the second slider.
bool applySet(QELToolContainer& tools, const std::string& assignment, bool rawMode, std::string& error) {
  const auto equals = assignment.find('=');
  if (equals == std::string::npos) return error = "--set takes TOOL=POSITION, not \"" + assignment + "\"", false;
  std::string name = upper(assignment.substr(0, equals));
  bool second = false;
  if (name.size() > 2 && name.compare(name.size() - 2, 2, ":2") == 0) second = true, name.resize(name.size() - 2);
  QELTool* tool = toolNamed(&tools, name);
  if (!tool) return error = "no tool named \"" + name + "\" (see orvane-cli tools)", false;
  if (second && !tool->useSecondSlider) return error = name + " has no second slider", false;
  int position = 0;
  try {
    std::size_t used = 0;
    position = std::stoi(assignment.substr(equals + 1), &used);
    if (used != assignment.size() - equals - 1) throw std::invalid_argument("trailing text");
  } catch (const std::exception&) {
    return error = "\"" + assignment.substr(equals + 1) + "\" is not a whole slider position", false;
  }
  const int minScale = second ? tool->minScaleValue2 : tool->minScaleValue;
  const int maxScale = second ? tool->maxScaleValue2 : tool->maxScaleValue;
  if (position < minScale || position > maxScale)
    return error = name + " takes positions from " + std::to_string(minScale) + " to " + std::to_string(maxScale), false;
  const float value = HelperManager::convertUIMeasureToFilterValue(*tool, position, second, rawMode);
  if (second) {
    tool->currentValue2 = value;
    if (tool->dualRange2 && position != 0) tool->useLeftRange2 = position < 0;
  } else {
    (rawMode ? tool->rawCurrentValue : tool->currentValue) = value;
    if (tool->dualRange && position != 0) tool->useLeftRange = position < 0;
  }
  return true;
}

std::optional<img::WriteFormat> formatFor(const std::filesystem::path& file) {
  const std::string e = upper(file.extension().string());
  if (e == ".JPG" || e == ".JPEG") return img::WriteFormat::JPEG;
  if (e == ".PNG") return img::WriteFormat::PNG;
  if (e == ".TIF" || e == ".TIFF") return img::WriteFormat::TIFF;
  return std::nullopt;
}

}  // namespace

const QELFilm* findFilm(const QELFilmCategoryContainer& films, const std::string& name, std::int32_t& category) {
  const std::string wanted = upper(name);
  for (const QELFilmCategory& c : films.qelFilmCategories)
    for (const QELFilmPack& pack : c.qelFilmPacks)
      for (const QELFilm& film : pack.qelFilms)
        if (upper(film.filterName) == wanted || upper(film.lookupImageName) == wanted ||
            upper(film.lookupImageName) == wanted + ".PNG") {
          category = c.filterCategory;
          return &film;
        }
  return nullptr;
}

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
        const bool known = c.filterCategory >= 0 && c.filterCategory < 5;
        out << std::setw(26) << film.filterName << std::setw(30) << film.lookupImageName
            << (known ? kCategories[c.filterCategory] : std::to_string(c.filterCategory).c_str()) << "\n";
      }
  return 0;
}

int OpenedPhoto::open(std::ostream& err, const RenderRequest& request) {
  const bool rawInput = !photos::rawTypeIdentifierForExtension(request.input.extension().string()).empty();
  if (deserialiseTools(tools, request.video, request.dateStamp) != DocumentLoad::Replaced || !tools ||
      deserialiseFilmContainer(films) != DocumentLoad::Replaced || !films) {
    err << "orvane-cli: the tool or film catalogue cannot be read from " << foundation::Bundle::main().root().string()
        << "\n";
    return 1;
  }

  // The session, as the editor opens a photo.
  state.resetForSession();
  state.applySetupDefaults(sharedImageProcessingManager().GetRandomDustTextureName());
  state.makeContext(false);
  auto strip = std::make_shared<Strip>();
  strip->films = &*films;
  strip_ = strip;
  state.filmsScrollView = strip;
  state.cropRotateView = std::make_shared<NoCrop>();

  std::string error;
  std::future<std::optional<img::Properties>> properties;
  if (request.video) {
    // A video: its frames go through the chain one by one as the export decodes them.
    auto movie = media::Asset::open(request.input, &error);
    if (!movie || !movie->firstTrack(media::Track::Type::Video)) {
      err << "orvane-cli: " << request.input.string() << ": " << (movie ? "the movie has no video track" : error) << "\n";
      return 1;
    }
    state.isVideo = true;
    state.initVideoAsset(nullptr, movie, nullptr, {});
  } else if (rawInput) {
    // RAW: the decoder develops the picture for every render (linear light, float).
    const auto bytes = img::readFileBytes(request.input, &error);
    auto decoder = bytes ? raw::RawDecoderFilter::make(*bytes, &error, {request.lensCorrections}) : nullptr;
    if (!decoder) {
      err << "orvane-cli: " << request.input.string() << ": " << error << "\n";
      return 1;
    }
    state.isRAWMode = true;
    state.makeContext(true);
    // The photo's as-shot white balance goes to the shared preset slots, where a saved
    // look finds it when it is brought into RAW units.
    if (!adoptRawDecoder(decoder, state, *tools, sharedPresetManager())) {
      err << "orvane-cli: " << request.input.string() << ": the RAW picture could not be developed\n";
      return 1;
    }
  } else {
    // The properties are read on a thread of their own while the picture decodes.
    properties = std::async(std::launch::async, [file = request.input] { return img::imageProperties(file); });
    if (decodeAlongside) {
      decoding_ = img::DecodingImage::open(request.input, &error);
    } else if (auto decoded = img::readImage(request.input, &error)) {
      decoding_ = img::DecodingImage::decoded(std::move(*decoded));
    }
    if (!decoding_) {
      err << "orvane-cli: " << request.input.string() << ": " << error << "\n";
      return 1;
    }
    const img::DecodedImage& decoded = decoding_->image();
    state.unprocessedImageLarge =
        sharedImageProcessingManager().checkMaxSize(img::orientedUpright(decoded.bitmap, decoded.orientation));
  }
  const device::Screen screen = device::mainScreen();
  const int viewportType = sharedDeviceTypeManager().GetDeviceTypeForViewPort(screen);
  if (!request.video && decodeAlongside && !request.preview)
    viewportCopy_ = preparePhoneViewportAlongside(state, state.unprocessedImageLarge, screen, viewportType);
  else if (!request.video)
    preparePhoneViewport(state, state.unprocessedImageLarge, screen, viewportType);
  state.metadata = properties.valid() ? properties.get() : std::nullopt;
  state.useTimestamp = true;
  state.timestampSwitchState = request.dateStamp;
  if (request.dateStamp && !request.video)
    HelperManager::RefreshTimestampImage(state.metadata, state.newSizeToScaleToForViewport, false, state);

  // The look: a saved one first, then the film and the single tool positions.
  CliLookTarget target(state, *strip);
  if (!request.look.empty()) {
    const auto text = foundation::readFile(request.look);
    const auto preset = text ? json::decode<QELPreset>(*text, &error) : std::nullopt;
    if (!preset) {
      err << "orvane-cli: " << request.look.string() << ": " << (text ? error : "cannot be read") << "\n";
      return 1;
    }
    RestoreOptions options;
    options.includeDefaults = true;
    applyStoredLook(*preset, options, *tools, state.isRAWMode, sharedPresetManager(), &*films, target);
  }
  if (!request.film.empty()) {
    std::int32_t category = -1;
    const QELFilm* film = findFilm(*films, request.film, category);
    if (!film) {
      err << "orvane-cli: no film named \"" << request.film << "\" (see orvane-cli films)\n";
      return 1;
    }
    target.selectFilm(*film, category, false);
  }
  filmDisplayName = strip->chosen.displayName;
  for (const std::string& s : request.sets)
    if (!applySet(*tools, s, state.isRAWMode, error)) {
      err << "orvane-cli: " << error << "\n";
      return 1;
    }
  state.qelToolContainer = *tools;
  return 0;
}

std::string OpenedPhoto::decodeFailure() { return decoding_ ? decoding_->finish() : std::string(); }

int render(std::ostream& out, std::ostream& err, const RenderRequest& request) {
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
    written = bitmap && decodedWhole(&error) && img::writeImage(*bitmap, request.output, *format, properties, options, &error);
  }
  if (!written) {
    const std::filesystem::path& file = decodeFailure.empty() ? request.output : request.input;
    err << "orvane-cli: " << file.string() << ": " << error << "\n";
    return 1;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  out << "rendered " << request.input.filename().string() << " (" << size.width << " x " << size.height
      << ") with " << (state.currentLookupName ? *state.currentLookupName : std::string("no film")) << " to "
      << request.output.string() << " in " << std::fixed << std::setprecision(0) << ms << " ms\n";
  return 0;
}

}  // namespace orvane::cli
