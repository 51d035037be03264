// filmgen: makes Orvane's film look-up images and the film catalogue from films.json.
//   filmgen luts --definitions films.json --out DIR
// writes DIR/lookup.png (the identity), one look-up image per film and DIR/FreeLookups.txt.
#include <tbb/parallel_for.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <iostream>

#include "catalog/JsonRecord.h"
#include "catalog/QELFilm.h"
#include "platform/foundation/DurableFile.h"
#include "platform/image/io/ImageFile.h"
#include "tools/filmgen/ContactSheet.h"
#include "tools/filmgen/DustTextures.h"
#include "tools/filmgen/FilmDefinitions.h"
#include "tools/filmgen/Glyphs.h"
#include "tools/filmgen/LookupImage.h"

namespace {

// The catalogue the editor reads, from the same definitions as the images.
orvane::QELFilmCategoryContainer catalogue(const filmgen::FilmSet& set) {
  orvane::QELFilmCategoryContainer out;
  // Categories keep the order of the set. One without films is still listed, with no packs and no
  // no-film entry.
  for (const auto& [number, label] : set.categories) {
    orvane::QELFilmCategory category;
    category.filterCategory = number;
    for (const filmgen::FilmDefinition& f : set.films) {
      if (f.category != number) continue;
      // Only the last pack is compared, so a pack's films must follow one another within the
      // category: packs A, A, B, A would give three packs, not two.
      if (category.qelFilmPacks.empty() || category.qelFilmPacks.back().name != f.pack) {
        category.qelFilmPacks.push_back({f.pack, {}});
        if (category.qelFilmPacks.size() == 1) {
          // The no-film entry heads the category's first pack.
          category.qelFilmPacks.back().qelFilms.push_back(
              {"None", "no film", "lookup.png", "none-" + std::to_string(number), true, true});
        }
      }
      auto& films = category.qelFilmPacks.back().qelFilms;
      // films.empty() is read before the film is added, so the last flag marks a pack's first
      // entry. In the category's first pack the no-film entry already holds that place.
      films.push_back({f.name, f.look, f.file, f.id, false, films.empty()});
    }
    out.qelFilmCategories.push_back(std::move(category));
  }
  return out;
}

}  // namespace

// Writes the textures in parallel and returns true only if all were written. Each task has its own
// message and file and shares just the atomic flag, so one failure does not stop the others.
bool writeDust(const std::filesystem::path& out) {
  std::atomic<bool> ok{true};
  const auto& recipes = filmgen::dustRecipes();
  tbb::parallel_for(std::size_t(0), recipes.size(), [&](std::size_t i) {
    std::string why;
    const auto pixels = filmgen::dustPixels(filmgen::makeDustTexture(recipes[i]));
    if (!filmgen::writePng(out / recipes[i].file, pixels, filmgen::kDustSide, filmgen::kDustSide, &why)) {
      std::cerr << "filmgen: " << why << "\n";
      ok = false;
    }
  });
  return ok;
}

int main(int argc, char** argv) {
  CLI::App app{"filmgen: Orvane's film look-up images, film catalogue, dust textures and date-stamp glyphs"};
  std::string definitions, outDir;
  auto* luts = app.add_subcommand("luts", "Write lookup.png, every film's look-up image and FreeLookups.txt");
  luts->add_option("--definitions", definitions, "The film definitions (films.json)")->required();
  luts->add_option("--out", outDir, "The folder to write into")->required();
  auto* dust = app.add_subcommand("dust", "Write the twenty dust and scratches textures");
  dust->add_option("--out", outDir, "The folder to write into")->required();
  std::string photo, sheetFile;
  auto* sheet = app.add_subcommand("sheet", "Write the contact sheet: every film on a chart and a photo");
  sheet->add_option("--definitions", definitions, "The film definitions (films.json)")->required();
  sheet->add_option("--out", sheetFile, "The PNG to write")->required();
  sheet->add_option("--photo", photo, "A photograph to show besides the chart (a drawn scene without one)");
  auto* glyphs = app.add_subcommand("glyphs", "Write the nineteen date-stamp glyphs");
  glyphs->add_option("--out", outDir, "The folder to write into")->required();
  // Exactly one subcommand must be given, which is why several of them can share outDir and
  // definitions. The code after the three branches below therefore runs for luts alone.
  app.require_subcommand(1);
  // On a bad command line or a help request this macro returns from main with the parser's exit
  // code.
  CLI11_PARSE(app, argc, argv);

  if (*sheet) {
    std::string why;
    const auto set = filmgen::loadFilmSet(definitions, &why);
    if (!set) {
      std::cerr << "filmgen: " << why << "\n";
      return 1;
    }
    // Without a photo this stays empty and is passed on as such.
    filmgen::Picture picture;
    if (!photo.empty()) {
      const auto decoded = img::readImage(std::filesystem::path(photo), &why);
      if (!decoded) {
        std::cerr << "filmgen: " << why << "\n";
        return 1;
      }
      const img::Bitmap upright = img::orientedUpright(decoded->bitmap, decoded->orientation);
      // The rows are copied below as four bytes per pixel, so any other format has to be turned
      // away first.
      if (upright.format() != img::PixelFormat::RGBA8) {
        std::cerr << "filmgen: the photo must be an 8-bit picture\n";
        return 1;
      }
      picture.width = upright.width();
      picture.height = upright.height();
      // Copying exactly width * 4 bytes per row makes the pixels tightly packed, as writePng
      // expects.
      for (int y = 0; y < upright.height(); ++y)
        picture.rgba.insert(picture.rgba.end(), upright.row(y), upright.row(y) + std::size_t(upright.width()) * 4);
    }
    const filmgen::Picture out = filmgen::makeContactSheet(*set, picture);
    if (!filmgen::writePng(sheetFile, out.rgba, out.width, out.height, &why)) {
      std::cerr << "filmgen: " << why << "\n";
      return 1;
    }
    std::cout << "filmgen: wrote the contact sheet " << sheetFile << "\n";
    return 0;
  }
  if (*glyphs) {
    std::filesystem::create_directories(outDir);
    std::string why;
    // The glyph's name becomes the file name, such as "thin-space.png". The first failure ends the
    // run.
    for (const filmgen::Glyph& g : filmgen::makeGlyphs())
      if (!filmgen::writePng(std::filesystem::path(outDir) / (g.name + ".png"), g.rgba, g.width, g.height, &why)) {
        std::cerr << "filmgen: " << why << "\n";
        return 1;
      }
    // The number is fixed text: makeGlyphs returns sixteen characters, the apostrophe and two
    // spaces. Change them together.
    std::cout << "filmgen: wrote 19 date-stamp glyphs to " << outDir << "\n";
    return 0;
  }

  if (*dust) {
    std::filesystem::create_directories(outDir);
    if (!writeDust(outDir)) return 1;
    std::cout << "filmgen: wrote " << filmgen::dustRecipes().size() << " dust textures to " << outDir << "\n";
    return 0;
  }

  std::string error;
  // The definitions are loaded before the folder is made, so a bad file leaves nothing behind.
  const auto set = filmgen::loadFilmSet(definitions, &error);
  if (!set) {
    std::cerr << "filmgen: " << error << "\n";
    return 1;
  }
  std::filesystem::create_directories(outDir);
  const std::filesystem::path out(outDir);
  // The identity image is needed by the catalogue too: every no-film entry names lookup.png.
  if (!filmgen::writePng(out / "lookup.png", filmgen::makeLookupImage(nullptr), filmgen::kImageSide,
                         filmgen::kImageSide, &error)) {
    std::cerr << "filmgen: " << error << "\n";
    return 1;
  }
  std::atomic<bool> ok{true};
  // Each task builds its own model and image, so the tasks share only the film set, which they
  // read, and the atomic flag. A failed film is reported and the rest go on.
  tbb::parallel_for(std::size_t(0), set->films.size(), [&](std::size_t i) {
    const filmgen::FilmModel model(set->films[i].parameters);
    std::string why;
    if (!filmgen::writePng(out / set->films[i].file, filmgen::makeLookupImage(&model), filmgen::kImageSide,
                           filmgen::kImageSide, &why)) {
      std::cerr << "filmgen: " << why << "\n";
      ok = false;
    }
  });
  // The catalogue is built from the definitions, not from the files written, so it lists each film
  // of a known category even if its image failed.
  const std::string text = orvane::json::toJson(catalogue(*set)).dump(2) + "\n";
  // A true result from this call means failure.
  if (foundation::writeFileDurably(out / "FreeLookups.txt", text)) {
    std::cerr << "filmgen: cannot write FreeLookups.txt\n";
    return 1;
  }
  std::cout << "filmgen: wrote " << set->films.size() << " films, lookup.png and FreeLookups.txt to " << outDir << "\n";
  // A film that could not be written shows up here as exit status 1.
  return ok ? 0 : 1;
}
