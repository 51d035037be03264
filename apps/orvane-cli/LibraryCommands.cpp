/*
 * Imports files into the photo library and lists its albums, the assets of one album or the
 * details of one asset. Both commands open the library through openLibrary and stop with 1 when
 * that gives nothing. Listings go to `out`, while failures and import progress go to `err`.
 */
#include "apps/orvane-cli/LibraryCommands.h"

#include <unistd.h>

#include <ctime>
#include <iomanip>
#include <iostream>

#include "platform/photos/Importer.h"
#include "platform/photos/PhotoLibrary.h"
#include "shell/AppPreferences.h"

namespace orvane::cli {
namespace {

using photos::Asset;
using photos::AssetCollection;
using photos::Library;

// A null result means that the reason is already on `err`, so callers return without a message of
// their own.
std::shared_ptr<Library> openLibrary(std::ostream& err, const std::filesystem::path& root) {
  std::string error;
  // Without --library: the folder the application uses (its preference, else the default).
  const auto folder = root.empty() ? orvane::AppPreferences::photoLibraryRoot(prefs::PreferencesStore::standard(),
                                                                              Library::defaultRoot())
                                   : root;
  auto library = Library::open(folder, &error);
  if (!library) err << "orvane-cli: " << error << "\n";
  return library;
}

// Formats in the computer's local time zone, so the same asset can show another hour elsewhere.
// localtime_r fills the local struct instead of a buffer shared by the process.
std::string dateText(photos::Date date) {
  const std::time_t t = std::chrono::system_clock::to_time_t(date);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// One import entry can cover several files; two of them print as "a.jpg + a.mov".
std::string names(const std::vector<std::filesystem::path>& files) {
  std::string text;
  for (const auto& f : files) text += (text.empty() ? "" : " + ") + f.string();
  return text;
}

// Smart albums come before regular ones. The order counts in showLibrary, which takes the first
// match: a smart album hides a regular one of the same title.
std::vector<AssetCollection> allAlbums(Library& library) {
  std::vector<AssetCollection> albums;
  for (const auto& c : library.fetchAssetCollections(photos::CollectionType::SmartAlbum, photos::CollectionSubtypeAny))
    albums.push_back(c);
  for (const auto& c : library.fetchAssetCollections(photos::CollectionType::Album, photos::AlbumRegular))
    albums.push_back(c);
  return albums;
}

void printAssetLine(std::ostream& out, Library& library, const Asset& a) {
  const auto resources = library.resources(a);
  out << a.localIdentifier << "  " << (a.mediaType == photos::MediaType::Video ? "video" : "photo") << "  "
      << dateText(a.creationDate) << "  " << a.pixelWidth << "x" << a.pixelHeight;
  // A duration of 12.34 prints as "12.3 s". Both manipulators stay set on the stream after this
  // line.
  if (a.mediaType == photos::MediaType::Video) out << "  " << std::fixed << std::setprecision(1) << a.duration << " s";
  // An asset without resources gets an empty name, since front() needs at least one element.
  out << "  " << (resources.empty() ? "" : resources.front().originalFilename);
  if (a.favorite) out << "  favourite";
  if (a.hasAdjustments) out << "  edited";
  out << "\n";
}

// Lines that do not apply are left out: the duration for photos, the adjustment when there is
// none, the current file when the library has none to give. Only an unknown identifier makes the
// result 1.
int showAsset(std::ostream& out, std::ostream& err, Library& library, const std::string& id) {
  const auto asset = library.asset(id);
  if (!asset) {
    err << "orvane-cli: no asset " << id << " in the library\n";
    return 1;
  }
  out << "identifier:    " << asset->localIdentifier << "\n"
      << "type:          " << (asset->mediaType == photos::MediaType::Video ? "video" : "photo") << "\n"
      << "created:       " << dateText(asset->creationDate) << "\n"
      << "modified:      " << dateText(asset->modificationDate) << "\n"
      << "size:          " << asset->pixelWidth << " x " << asset->pixelHeight << "\n";
  if (asset->mediaType == photos::MediaType::Video) out << "duration:      " << asset->duration << " s\n";
  out << "favourite:     " << (asset->favorite ? "yes" : "no") << "\n"
      << "hidden:        " << (asset->hidden ? "yes" : "no") << "\n"
      << "edited:        " << (asset->hasAdjustments ? "yes" : "no") << "\n";
  const auto resources = library.resources(*asset);
  for (std::size_t i = 0; i < resources.size(); ++i)
    out << "resource " << i << ":    " << resources[i].uniformTypeIdentifier << "  " << resources[i].originalFilename
        << "\n";
  if (const auto adjustment = library.adjustmentData(*asset))
    out << "adjustment:    " << adjustment->formatIdentifier << " " << adjustment->formatVersion << " ("
        << adjustment->data.size() << " bytes)\n";
  if (const auto file = library.fileFor(*asset, photos::Version::Current)) out << "current file:  " << file->file.string() << "\n";
  return 0;
}

}  // namespace

int importIntoLibrary(std::ostream& out, std::ostream& err, const std::filesystem::path& root,
                      const std::vector<std::filesystem::path>& paths) {
  const auto library = openLibrary(err, root);
  if (!library) return 1;
  // Progress is shown only on a terminal; in a redirected log the repeated counts would pile up.
  const bool terminal = ::isatty(STDERR_FILENO);
  const auto report = photos::importFiles(*library, paths, [&](std::size_t done, std::size_t total) {
    // The carriage return lets each count overwrite the last one. With no line end to push the
    // text out, it has to be flushed.
    if (terminal) err << "\rimporting " << done << " of " << total << std::flush;
  });
  // Leaves the progress line, so that the results start on a fresh one.
  if (terminal) err << "\n";
  for (const auto& e : report.entries) {
    switch (e.status) {
      case photos::ImportEntry::Status::Imported: out << "imported   " << names(e.files) << " -> " << e.localIdentifier << "\n"; break;
      // The identifier after "=" belongs to the asset that the library already holds.
      case photos::ImportEntry::Status::Duplicate: out << "duplicate  " << names(e.files) << " = " << e.localIdentifier << "\n"; break;
      case photos::ImportEntry::Status::Failed: err << "failed     " << names(e.files) << ": " << e.reason << "\n"; break;
    }
  }
  const std::size_t failed = report.count(photos::ImportEntry::Status::Failed);
  out << report.count(photos::ImportEntry::Status::Imported) << " imported, "
      << report.count(photos::ImportEntry::Status::Duplicate) << " already in the library, " << failed << " failed\n";
  // Duplicates do not count as failures: 3 imported and 2 duplicates return 0. A single failed
  // entry returns 1, although the others have been imported.
  return failed ? 1 : 0;
}

int showLibrary(std::ostream& out, std::ostream& err, const LibraryQuery& query) {
  const auto library = openLibrary(err, query.root);
  if (!library) return 1;
  // An asset in the query takes precedence over an album, which is then ignored.
  if (!query.asset.empty()) return showAsset(out, err, *library, query.asset);
  const auto albums = allAlbums(*library);
  if (query.album.empty()) {
    // The width applies to the next item only and is therefore set for each column, while
    // std::left stays in force.
    for (const AssetCollection& album : albums)
      out << std::left << std::setw(24) << album.localizedTitle << std::setw(8)
          << library->fetchAssetsInCollection(album).count() << album.localIdentifier << "\n";
    return 0;
  }
  for (const AssetCollection& album : albums) {
    // Either the title or the identifier may match. An album without assets prints nothing and
    // still returns 0, unlike an unknown one.
    if (album.localizedTitle != query.album && album.localIdentifier != query.album) continue;
    for (const Asset& a : library->fetchAssetsInCollection(album)) printAssetLine(out, *library, a);
    return 0;
  }
  err << "orvane-cli: no album \"" << query.album << "\" in the library\n";
  return 1;
}

}  // namespace orvane::cli
