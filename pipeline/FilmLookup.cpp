/*
 * Gives a picture the look of a film: the film's table is laid over the identity table, the blend
 * is rendered and made into a cube, and the cube goes to the look-up filter. Decoded images are
 * kept by name and recent cubes by everything that shaped them, each store under its own mutex.
 * When an image, the render or the cube fails, the picture comes back as it was.
 */
#include "pipeline/FilmLookup.h"

#include <cstdio>
#include <list>
#include <mutex>
#include <unordered_map>

#include "pipeline/ColorCube.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/image/io/ImageFile.h"

namespace orvane {
namespace {

// Look-up images need sides that are multiples of 64 and at most 64 tiles; 512 x 512 gives exactly
// 8 x 8.
constexpr int kCubeDimension = 64;

std::mutex imagesMutex;
std::unordered_map<std::string, img::Bitmap> decodedImages;

// A few blended cubes, most recent first: a session moves between a handful of films
// and strengths, and each cube is 4 MiB.
class CubeCache {
 public:
  static constexpr std::size_t kEntries = 8;

  img::Data find(const std::string& key) {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->first == key) {
        // splice relinks the entry without copying it, so `it` stays valid and now names the first
        // one. That order lets store() drop the least recently used cube from the back.
        entries_.splice(entries_.begin(), entries_, it);
        return it->second;
      }
    return nullptr;
  }
  void store(const std::string& key, img::Data data) {
    std::lock_guard lock(mutex_);
    // No search for an equal key: two threads that both missed may each store the cube, and find()
    // then meets the newer one first.
    entries_.emplace_front(key, std::move(data));
    if (entries_.size() > kEntries) entries_.pop_back();
  }
  void setEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
    if (!enabled) entries_.clear();
  }
  bool enabled() {
    std::lock_guard lock(mutex_);
    return enabled_;
  }

 private:
  std::mutex mutex_;
  bool enabled_ = true;
  std::list<std::pair<std::string, img::Data>> entries_;
};

CubeCache& cubeCache() {
  static CubeCache cache;
  return cache;
}

std::string vectorText(const img::Filter& filter, const char* key) {
  const img::Value& value = filter.value(key);
  const auto* v = std::get_if<img::Vector>(&value);
  if (!v) return "default";
  char text[128];
  // 17 significant digits tell any two doubles apart, so strengths that differ at all get separate
  // cubes. Four numbers of at most 24 characters with their commas fit the buffer.
  std::snprintf(text, sizeof text, "%.17g,%.17g,%.17g,%.17g", (*v)[0], (*v)[1], (*v)[2], (*v)[3]);
  return text;
}

}  // namespace

img::Bitmap bundleImageNamed(const std::string& name) {
  // Held through the decoding too, so two threads asking for one name decode it once, while calls
  // for other names wait.
  std::lock_guard lock(imagesMutex);
  if (const auto it = decodedImages.find(name); it != decodedImages.end()) return it->second;
  const foundation::Bundle& bundle = foundation::Bundle::main();
  auto path = bundle.pathForResource(name, "");
  // Only a name without a dot gets this second try, which is how glyph names such as "thin-space"
  // find their files.
  if (!path && name.find('.') == std::string::npos) path = bundle.pathForResource(name, "png");
  img::Bitmap bitmap;
  if (path)
    if (auto decoded = img::readImage(*path)) bitmap = decoded->bitmap;
  // A failed lookup is stored as an empty bitmap, so the bundle isn't searched again for that
  // name.
  decodedImages.emplace(name, bitmap);
  return bitmap;
}

void setFilmCubeCacheEnabled(bool enabled) { cubeCache().setEnabled(enabled); }

img::Image HelperManager::ApplyIntensity(const std::string& identityName, const std::string& currentLookupName,
                                         img::Filter& colorMatrix, img::Filter& lutFilter,
                                         const img::Image& adjustedImage, img::ColorSpace colorSpace,
                                         const img::Context& context, img::Filter& sourceOverCompositing) {
  const img::Bitmap identity = bundleImageNamed(identityName);
  const img::Bitmap film = bundleImageNamed(currentLookupName);
  if (identity.empty() || film.empty()) return adjustedImage;

  colorMatrix.setValue("inputImage", img::Image::fromBitmap(film));
  colorMatrix.setValue("inputRVector", img::Vector{1, 0, 0, 0});
  colorMatrix.setValue("inputGVector", img::Vector{0, 1, 0, 0});
  colorMatrix.setValue("inputBVector", img::Vector{0, 0, 1, 0});
  colorMatrix.setValue("inputBiasVector", img::Vector{0, 0, 0, 0});
  // The film lies over the identity with the strength as its alpha. For opaque tables at 0.25, a
  // film value of 200 over an identity value of 100 gives 0.25 * 200 + 0.75 * 100 = 125.
  sourceOverCompositing.setValue("inputImage", colorMatrix.outputImage());
  sourceOverCompositing.setValue("inputBackgroundImage", img::Image::fromBitmap(identity));

  // Everything the blended table depends on: the two images, the strength, the
  // colour space it is drawn in and how the context computes.
  const img::ContextOptions& options = context.options();
  const std::string key = identityName + "|" + currentLookupName + "|" + vectorText(colorMatrix, "inputAVector") + "|" +
                          std::to_string(int(colorSpace)) + "|" + std::to_string(int(options.workingSpace)) + "|" +
                          std::to_string(int(options.workingFormat)) + "|" + std::to_string(int(options.outputColorSpace));
  CubeCache& cache = cubeCache();
  // Read once, so that the search and the later store follow the same setting within a call.
  const bool caching = cache.enabled();
  img::Data cube = caching ? cache.find(key) : nullptr;
  if (!cube) {
    // Reached only on a miss: a kept cube saves the render and the conversion, the costly steps
    // here.
    const img::Image blended = sourceOverCompositing.outputImage();
    const auto table = context.render(blended, blended.extent(), img::PixelFormat::RGBA8);
    if (!table) return adjustedImage;
    cube = ColorCube::cubeDataWithLutImage(*table, kCubeDimension, colorSpace);
    if (!cube) return adjustedImage;
    if (caching) cache.store(key, cube);
  }
  lutFilter.setValue("inputImage", adjustedImage);
  lutFilter.setValue("inputCubeDimension", double(kCubeDimension));
  lutFilter.setValue("inputCubeData", cube);
  return lutFilter.outputImage();
}

bool HelperManager::IsLookupBWCategory(const std::string& lookupName, const PipelineStateManager& state) {
  if (!state.filmsScrollView || lookupName == "lookup.png" || lookupName == "None") return false;
  // The last match wins, because the break leaves only the innermost loop and later packs and
  // categories are still searched. A film listed in category 3 and then in 1 ends as 1 and gives
  // false; one found nowhere stays at -1, also false.
  std::int32_t category = -1;
  for (const QELFilmCategory& c : state.filmsScrollView->qelFilmCategoryContainer().qelFilmCategories)
    for (const QELFilmPack& pack : c.qelFilmPacks)
      for (const QELFilm& film : pack.qelFilms)
        if (film.lookupImageName == lookupName) {
          category = c.filterCategory;
          break;  // the next pack
        }
  return category == 3;
}

}  // namespace orvane
