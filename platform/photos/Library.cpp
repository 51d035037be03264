/*
 * Opens a photo library folder, answers queries about it from an SQLite index, and tells observers
 * when its contents change. One connection writes and a second, read-only one serves the fetches,
 * with readMutex_ held around its use once the library is open. Fetches turn their options into
 * one SQL statement or a pass over a fixed table, and each result keeps its query so it can be run
 * again. Changes are first recorded in a ChangeRequest and then applied as a whole. SQLite's data
 * version shows commits made elsewhere, and notify() passes the news to observers on a queue of
 * their own.
 */
#include "platform/photos/PhotoLibrary.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/diag/Log.h"
#include "platform/foundation/FileLock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Uuid.h"
#include "platform/photos/ContentHash.h"
#include "platform/photos/Database.h"
#include "platform/photos/LibraryFiles.h"

namespace photos {
namespace fs = std::filesystem;

namespace {

// Runs at every opening, so each statement must tolerate tables that exist already. File columns
// hold paths relative to the library root. The render and adjustment columns are NULL until an
// asset has an edit, and the queries below test for that. The key of album_assets lets an asset be
// in an album only once.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS assets(
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  media_type INTEGER NOT NULL,
  creation_date REAL NOT NULL,
  modification_date REAL NOT NULL,
  favorite INTEGER NOT NULL DEFAULT 0,
  hidden INTEGER NOT NULL DEFAULT 0,
  burst_id TEXT NOT NULL DEFAULT '',
  represents_burst INTEGER NOT NULL DEFAULT 0,
  source_type INTEGER NOT NULL DEFAULT 1,
  pixel_width INTEGER NOT NULL DEFAULT 0,
  pixel_height INTEGER NOT NULL DEFAULT 0,
  duration REAL NOT NULL DEFAULT 0,
  revision INTEGER NOT NULL DEFAULT 0,
  render_file TEXT,
  render_uti TEXT,
  adjustment_format TEXT,
  adjustment_version TEXT,
  adjustment_data BLOB);
CREATE INDEX IF NOT EXISTS assets_by_date ON assets(creation_date);
CREATE TABLE IF NOT EXISTS resources(
  asset_id INTEGER NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  type INTEGER NOT NULL,
  uti TEXT NOT NULL,
  original_filename TEXT NOT NULL,
  file TEXT NOT NULL,
  content_hash TEXT NOT NULL,
  PRIMARY KEY(asset_id, position));
CREATE INDEX IF NOT EXISTS resources_by_hash ON resources(content_hash);
CREATE TABLE IF NOT EXISTS albums(
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  title TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS album_assets(
  album_id INTEGER NOT NULL REFERENCES albums(id) ON DELETE CASCADE,
  asset_id INTEGER NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  PRIMARY KEY(album_id, asset_id));
)sql";

// The order here is a contract with assetFromRow, which reads by position: a column added in the
// middle shifts every later index there. The last entry is an expression giving 1 when a rendering
// exists and 0 otherwise. The statement must name the assets table "a".
constexpr const char* kAssetColumns =
    "a.uuid, a.media_type, a.creation_date, a.modification_date, a.favorite, a.hidden, a.burst_id, "
    "a.represents_burst, a.source_type, a.pixel_width, a.pixel_height, a.duration, a.revision, "
    "a.render_file IS NOT NULL";

// Dates are stored as REAL seconds since the epoch of Date's clock, fractions included, so that
// SQL can compare and sort them as plain numbers. A date bound to a statement must pass through
// here to be comparable with the columns.
double toSeconds(Date date) {
  return std::chrono::duration<double>(date.time_since_epoch()).count();
}

Date fromSeconds(double seconds) {
  return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)));
}

Asset assetFromRow(const db::Statement& s) {
  Asset a;
  a.localIdentifier = assetIdentifier(s.text(0));
  a.mediaType = MediaType(s.integer(1));
  a.creationDate = fromSeconds(s.real(2));
  a.modificationDate = fromSeconds(s.real(3));
  a.favorite = s.integer(4) != 0;
  a.hidden = s.integer(5) != 0;
  a.burstIdentifier = s.text(6);
  a.representsBurst = s.integer(7) != 0;
  a.sourceType = unsigned(s.integer(8));
  a.pixelWidth = int(s.integer(9));
  a.pixelHeight = int(s.integer(10));
  a.duration = s.real(11);
  a.revision = s.integer(12);
  a.hasAdjustments = s.integer(13) != 0;
  return a;
}

// Sort keys a fetch may name, mapped to columns; anything else is ignored, never
// pasted into the statement.
std::optional<std::string> assetSortColumn(const std::string& key) {
  static const std::unordered_map<std::string, std::string> columns = {
      {"creationDate", "a.creation_date"}, {"modificationDate", "a.modification_date"},
      {"mediaType", "a.media_type"},       {"pixelWidth", "a.pixel_width"},
      {"pixelHeight", "a.pixel_height"},   {"duration", "a.duration"},
      {"favorite", "a.favorite"},
  };
  const auto it = columns.find(key);
  if (it == columns.end()) return std::nullopt;
  return it->second;
}

// Three values give "?,?,?". None gives an empty text, and the resulting "IN ()" is accepted by
// SQLite and matches no row, so an empty list selects nothing instead of everything.
std::string placeholders(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += i ? ",?" : "?";
  return text;
}

struct SmartAlbum {
  int subtype;
  const char* uuid;
  const char* title;
};
// These albums have no rows in the albums table; their contents come from conditions in
// runAssetFetch. The UUIDs are fixed so that an identifier kept by a caller still finds the album
// in a later run. A new entry whose subtype has no condition there would show the whole library,
// as the first one does.
constexpr SmartAlbum kSmartAlbums[] = {
    {SmartAlbumUserLibrary, "00000000-0000-4000-8000-000000000209", "Recents"},
    {SmartAlbumFavorites, "00000000-0000-4000-8000-000000000203", "Favorites"},
    {SmartAlbumVideos, "00000000-0000-4000-8000-000000000202", "Videos"},
};

// A fetch result that runs `run` now and again whenever its changes are asked for, as
// long as the library exists.
template <typename T, typename Run>
FetchResult<T> fetchWith(std::weak_ptr<Library> self, Run run) {
  // The weak pointer keeps a stored result from holding the library open. Once the library is
  // gone, running the query again gives an empty list. `run` is copied into the query, so what it
  // captures has to be held by value.
  auto query = [self, run] {
    const auto library = self.lock();
    return library ? run(*library) : std::vector<T>();
  };
  return FetchResult<T>(query(), query);
}

AssetCollection smartAlbum(const SmartAlbum& s) {
  return {albumIdentifier(s.uuid), CollectionType::SmartAlbum, s.subtype, s.title};
}

}  // namespace

fs::path Library::defaultRoot() { return foundation::dataHome() / "PhotoLibrary"; }

// An existing root must be a directory that can be listed, written and entered. For a missing one
// the loop climbs to the nearest existing ancestor: with /home/u/a/b and only /home/u present, the
// rights on /home/u decide.
AuthorizationStatus Library::authorizationStatus(const fs::path& root) {
  std::error_code ec;
  if (fs::exists(root, ec))
    return fs::is_directory(root, ec) && ::access(root.c_str(), R_OK | W_OK | X_OK) == 0
               ? AuthorizationStatus::Authorized
               : AuthorizationStatus::Denied;
  // Not made yet: allowed when the nearest existing parent lets us make it.
  fs::path parent = root.parent_path();
  while (!parent.empty() && !fs::exists(parent, ec) && parent != parent.root_path()) parent = parent.parent_path();
  return ::access(parent.c_str(), W_OK | X_OK) == 0 ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
}

// The handler is called on a detached thread, not the caller's, and may run after this returns, so
// anything it captures by reference has to outlive the call.
void Library::requestAuthorization(std::function<void(AuthorizationStatus)> handler, const fs::path& root) {
  std::thread([handler = std::move(handler), root] { handler(authorizationStatus(root)); }).detach();
}

Library::Library(fs::path root) : root_(std::move(root)) {}

std::shared_ptr<Library> Library::open(const fs::path& root, std::string* error) {
  if (authorizationStatus(root) != AuthorizationStatus::Authorized) {
    if (error) *error = "the photo library folder " + root.string() + " is not accessible";
    return nullptr;
  }
  // The object is owned by a shared_ptr from the start because the fetches rely on
  // weak_from_this(). Construction only stores the path; if openIndex() throws, the finished
  // object is destroyed normally and its destructor closes the lock file.
  std::shared_ptr<Library> library(new Library(root));
  try {
    library->openIndex();
  } catch (const std::exception& e) {
    if (error) *error = "cannot open the photo library: " + std::string(e.what());
    return nullptr;
  }
  return library;
}

void Library::openIndex() {
  // The empty name stands for the root itself and comes first, since the other folders lie inside
  // it.
  for (const char* dir : {"", "originals", "renders", "staging", "thumbnails"})
    foundation::ensurePrivateDirectory(root_ / dir);
  // This descriptor stays open as long as the library does and carries the flock that marks the
  // library as in use. O_CLOEXEC keeps programs started from this process from inheriting it and
  // holding the lock on.
  lockFd_ = ::open((root_ / "library.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0) throw std::runtime_error("cannot create library.lock");
  // Processes that open the library at the same moment take turns: the switch to WAL and
  // the schema of a new index answer "database is locked" at once, without waiting, to a
  // second process that races them.
  const foundation::FileLock opening(root_ / "opening.lock");
  if (!opening.opened()) throw std::runtime_error("cannot create opening.lock");
  // The writer comes first because it can create the database file and its tables; the read-only
  // connection can do neither.
  writer_ = std::make_unique<db::Connection>(root_ / "library.sqlite", false);
  writer_->exec(kSchema);
  reader_ = std::make_unique<db::Connection>(root_ / "library.sqlite", true);
  // The starting point for checkForOutsideChanges(), taken after the schema was written so that
  // this opening does not count as a change.
  seenDataVersion_ = dataVersion();
  // Must come before the shared lock below, and while the opening lock is still held. If recovery
  // got the exclusive lock, the next call turns it into a shared one, which other processes can
  // hold as well.
  recoverIfAlone();
  ::flock(lockFd_, LOCK_SH);
}

Library::~Library() {
  // Closing the descriptor gives up the shared lock, so a later opening can find itself alone and
  // clean up.
  if (lockFd_ >= 0) ::close(lockFd_);
}

// Files that no index entry names are what a change or an import left behind when its
// process died before the commit. Only the library's own folders are looked at, and
// only when no other process has the library open (it may be between copy and commit).
void Library::recoverIfAlone() {
  // Does not wait: if anyone else holds the shared lock, cleaning is left to a later opening. A
  // flock belongs to the open descriptor, so a second Library on the same folder in this process
  // counts as another holder too.
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) return;
  std::unordered_set<std::string> referenced;
  {
    // Both sources are needed: resources names the originals and assets the renderings. A new
    // column that names files in these two folders must be added here, or its files would be
    // deleted at the next opening.
    auto s = writer_->prepare("SELECT file FROM resources UNION ALL SELECT render_file FROM assets WHERE render_file IS NOT NULL");
    while (s.step()) referenced.insert(s.text(0));
  }
  std::size_t removed = 0;
  for (const char* top : {"originals", "renders"}) {
    // Paths are collected before anything is deleted, because removing entries during a directory
    // iteration makes it unspecified what the iterator still returns.
    std::vector<fs::path> files, dirs;
    for (const auto& entry : fs::recursive_directory_iterator(root_ / top)) {
      if (entry.is_directory()) dirs.push_back(entry.path());
      else files.push_back(entry.path());
    }
    for (const fs::path& file : files) {
      // The index stores paths relative to the root, so the comparison needs the same form: a file
      // in originals/x under the root is looked up as "originals/x/name.jpg".
      if (referenced.count(fs::relative(file, root_).string())) continue;
      std::error_code ec;
      if (fs::remove(file, ec)) ++removed;
    }
    // A path sorts before anything inside it, so descending order visits "x/y" before "x", and a
    // folder left empty by losing its subfolder goes in the same pass. The two top folders are not
    // in the list and stay.
    std::sort(dirs.rbegin(), dirs.rend());  // deepest first
    for (const fs::path& dir : dirs) {
      std::error_code ec;
      if (fs::is_empty(dir, ec)) fs::remove(dir, ec);
    }
  }
  std::error_code ec;
  // No index entry is consulted for staging: outputs there wait to be taken in by a change, and
  // those of an earlier run are dropped.
  for (const auto& entry : fs::directory_iterator(root_ / "staging", ec)) fs::remove_all(entry.path(), ec);
  if (removed) diag::log("photo library: removed " + std::to_string(removed) + " file(s) of changes that never committed");
}

// Builds the statement text and the list of bound values side by side; the values must stand in
// the order of the question marks in the finished text. Collection, identifiers and options all
// narrow the result together. Without sort descriptors the order is oldest first, an album's own
// order, or that of `ids`.
std::vector<Asset> Library::runAssetFetch(const std::optional<AssetCollection>& collection,
                                          const std::optional<std::vector<std::string>>& ids,
                                          const FetchOptions& options) {
  std::string sql = std::string("SELECT ") + kAssetColumns + " FROM assets a";
  std::vector<db::Value> values;
  std::string order = "a.creation_date, a.id";
  std::string where = " WHERE (a.source_type & ?) != 0";
  // Source types are bits: with a mask of 5, an asset of type 1 passes (1 & 5 = 1) and one of type
  // 2 does not (2 & 5 = 0).
  values.emplace_back(std::int64_t(options.includeAssetSourceTypes));
  if (collection && collection->type == CollectionType::Album) {
    sql += " JOIN album_assets m ON m.asset_id = a.id JOIN albums b ON b.id = m.album_id AND b.uuid = ?";
    // The JOIN precedes WHERE in the text, so its value goes to the front although the source mask
    // was added earlier. An album fetch for two identifiers binds album UUID, mask, first UUID,
    // second UUID.
    values.insert(values.begin(), uuidOfAlbum(collection->localIdentifier));
    order = "m.position";
  }
  if (collection && collection->type == CollectionType::SmartAlbum) {
    if (collection->subtype == SmartAlbumFavorites) where += " AND a.favorite = 1";
    // The column holds MediaType's numeric value, which assetFromRow casts straight back, so this
    // literal has to agree with the enum.
    if (collection->subtype == SmartAlbumVideos) where += " AND a.media_type = 2";
  }
  if (!options.includeHiddenAssets) where += " AND a.hidden = 0";
  // An empty burst_id means the picture is in no burst; of a burst, only the picture marked as
  // representing it remains.
  if (!options.includeAllBurstAssets) where += " AND (a.burst_id = '' OR a.represents_burst = 1)";
  if (ids) {
    // Identifiers that are not asset identifiers are dropped. If none is left, the condition stays
    // in place with an empty list and the fetch finds nothing.
    std::vector<std::string> uuids;
    for (const std::string& id : *ids)
      if (std::string u = uuidOfAsset(id); !u.empty()) uuids.push_back(std::move(u));
    where += " AND a.uuid IN (" + placeholders(uuids.size()) + ")";
    for (auto& u : uuids) values.emplace_back(std::move(u));
  }
  if (const auto& p = options.predicate) {
    if (!p->mediaTypes.empty()) {
      where += " AND a.media_type IN (" + placeholders(p->mediaTypes.size()) + ")";
      for (MediaType t : p->mediaTypes) values.emplace_back(std::int64_t(t));
    }
    // The comma operator puts the condition and its value under the same `if`, so text and values
    // cannot get out of step. Both ends of the date range are inclusive.
    if (p->createdFrom) where += " AND a.creation_date >= ?", values.emplace_back(toSeconds(*p->createdFrom));
    if (p->createdUntil) where += " AND a.creation_date <= ?", values.emplace_back(toSeconds(*p->createdUntil));
    if (p->favoritesOnly) where += " AND a.favorite = 1";
  }
  std::string sortBy;
  for (const SortDescriptor& d : options.sortDescriptors) {
    const auto column = assetSortColumn(d.key);
    if (!column) {
      diag::log("photo library: cannot sort assets by '" + d.key + "'");
      continue;
    }
    sortBy += (sortBy.empty() ? "" : ", ") + *column + (d.ascending ? " ASC" : " DESC");
  }
  // The id breaks ties between equal sort keys. Without it, rows such as all favourites could come
  // back in another order when the query runs again, and diffFetchResults would report moves.
  // Sorting by favorite descending gives "a.favorite DESC, a.id".
  sql += where + " ORDER BY " + (sortBy.empty() ? order : sortBy + ", a.id");
  // A limit of 0 means no limit.
  if (options.fetchLimit) sql += " LIMIT " + std::to_string(options.fetchLimit);

  std::vector<Asset> assets;
  {
    // Taken only once the text is ready, to keep other readers waiting briefly. The statement is
    // declared after the lock and so is finalised before the lock is released.
    std::lock_guard lock(readMutex_);
    auto s = reader_->prepare(sql);
    for (std::size_t i = 0; i < values.size(); ++i) s.bind(int(i + 1), values[i]);
    while (s.step()) assets.push_back(assetFromRow(s));
  }
  if (ids && sortBy.empty()) {  // in the order asked for
    std::unordered_map<std::string, std::size_t> rank;
    // emplace keeps the first position of a repeated identifier: for b, a, b the ranks are b = 0
    // and a = 1. The asset itself appears once, since IN matches its row once.
    for (std::size_t i = 0; i < ids->size(); ++i) rank.emplace((*ids)[i], i);
    std::stable_sort(assets.begin(), assets.end(), [&](const Asset& x, const Asset& y) {
      return rank[x.localIdentifier] < rank[y.localIdentifier];
    });
  }
  return assets;
}

FetchResult<Asset> Library::fetchAssets(const FetchOptions& options) {
  // The options are captured by value because the result may run this query long after the
  // caller's object is gone.
  return fetchWith<Asset>(weak_from_this(), [options](Library& l) { return l.runAssetFetch(std::nullopt, std::nullopt, options); });
}

FetchResult<Asset> Library::fetchAssetsInCollection(const AssetCollection& collection, const FetchOptions& options) {
  return fetchWith<Asset>(weak_from_this(),
                          [collection, options](Library& l) { return l.runAssetFetch(collection, std::nullopt, options); });
}

FetchResult<Asset> Library::fetchAssetsWithLocalIdentifiers(const std::vector<std::string>& ids,
                                                           const FetchOptions& options) {
  return fetchWith<Asset>(weak_from_this(), [ids, options](Library& l) { return l.runAssetFetch(std::nullopt, ids, options); });
}

// Smart albums come from the fixed table without touching the database, in table order; stored
// albums come in order of creation id. An album subtype other than regular or "any" gives an empty
// list.
std::vector<AssetCollection> Library::runCollectionFetch(CollectionType type, int subtype, const FetchOptions& options,
                                                         const std::optional<std::vector<std::string>>& ids) {
  std::vector<AssetCollection> collections;
  if (type == CollectionType::SmartAlbum) {
    for (const SmartAlbum& s : kSmartAlbums)
      if (subtype == CollectionSubtypeAny || subtype == s.subtype) collections.push_back(smartAlbum(s));
  } else if (subtype == AlbumRegular || subtype == CollectionSubtypeAny) {
    std::string sql = "SELECT uuid, title FROM albums";
    if (options.titleEquals) sql += " WHERE title = ?";
    sql += " ORDER BY id";
    std::lock_guard lock(readMutex_);
    auto s = reader_->prepare(sql);
    if (options.titleEquals) s.bind(1, *options.titleEquals);
    while (s.step())
      collections.push_back({albumIdentifier(s.text(0)), CollectionType::Album, AlbumRegular, s.text(1)});
  }
  if (ids) {
    std::vector<AssetCollection> chosen;
    for (const std::string& id : *ids)
      for (const AssetCollection& c : collections)
        if (c.localIdentifier == id) chosen.push_back(c);
    collections = std::move(chosen);
  }
  // Going from the last descriptor to the first with a stable sort makes the first one the main
  // key. Only the title can be sorted by; other keys are passed over.
  for (auto d = options.sortDescriptors.rbegin(); d != options.sortDescriptors.rend(); ++d) {
    if (d->key != "localizedTitle" && d->key != "title") continue;
    const bool ascending = d->ascending;
    std::stable_sort(collections.begin(), collections.end(), [ascending](const auto& x, const auto& y) {
      // Descending swaps the operands instead of negating the result: a negated "<" would be true
      // for equal titles, which std::stable_sort does not allow.
      return ascending ? x.localizedTitle < y.localizedTitle : y.localizedTitle < x.localizedTitle;
    });
  }
  // Cut after sorting, so the limit keeps the first titles of the requested order.
  if (options.fetchLimit && collections.size() > options.fetchLimit) collections.resize(options.fetchLimit);
  return collections;
}

FetchResult<AssetCollection> Library::fetchAssetCollections(CollectionType type, int subtype,
                                                            const FetchOptions& options) {
  return fetchWith<AssetCollection>(weak_from_this(), [type, subtype, options](Library& l) {
    return l.runCollectionFetch(type, subtype, options, std::nullopt);
  });
}

FetchResult<AssetCollection> Library::fetchAssetCollectionsWithLocalIdentifiers(const std::vector<std::string>& ids) {
  return fetchWith<AssetCollection>(weak_from_this(), [ids](Library& l) {
    // An identifier may name either kind, so both lists are joined before the search. The answer
    // follows the order of `ids`; unknown identifiers are left out and a repeated one appears
    // again.
    auto all = l.runCollectionFetch(CollectionType::SmartAlbum, CollectionSubtypeAny, {}, std::nullopt);
    auto albums = l.runCollectionFetch(CollectionType::Album, CollectionSubtypeAny, {}, std::nullopt);
    all.insert(all.end(), albums.begin(), albums.end());
    std::vector<AssetCollection> chosen;
    for (const std::string& id : ids)
      for (const AssetCollection& c : all)
        if (c.localIdentifier == id) chosen.push_back(c);
    return chosen;
  });
}

std::optional<Asset> Library::asset(const std::string& localIdentifier) {
  // A lookup by identifier should find an asset that ordinary lists leave out, so the hidden and
  // burst filters are turned off.
  FetchOptions everything;
  everything.includeHiddenAssets = true;
  everything.includeAllBurstAssets = true;
  const auto found = runAssetFetch(std::nullopt, std::vector<std::string>{localIdentifier}, everything);
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::vector<AssetResource> Library::resources(const Asset& asset) {
  std::lock_guard lock(readMutex_);
  auto s = reader_->prepare(
      "SELECT r.type, r.uti, r.original_filename FROM resources r JOIN assets a ON a.id = r.asset_id "
      "WHERE a.uuid = ? ORDER BY r.position");
  s.bind(1, uuidOfAsset(asset.localIdentifier));
  std::vector<AssetResource> out;
  while (s.step()) out.push_back({ResourceType(s.integer(0)), s.text(1), s.text(2)});
  return out;
}

// `index` is matched against the stored position; 0 is the primary file. The path is joined to the
// root only here, so the index holds no absolute paths.
std::optional<LibraryFile> Library::resourceFile(const Asset& asset, std::size_t index) {
  std::lock_guard lock(readMutex_);
  auto s = reader_->prepare(
      "SELECT r.file, r.uti FROM resources r JOIN assets a ON a.id = r.asset_id WHERE a.uuid = ? AND r.position = ?");
  s.bindAll(uuidOfAsset(asset.localIdentifier), std::int64_t(index));
  if (!s.step()) return std::nullopt;
  return LibraryFile{root_ / s.text(0), s.text(1)};
}

std::optional<LibraryFile> Library::fileFor(const Asset& asset, Version version) {
  // The inner block releases readMutex_ before resourceFile() locks it again. An asset without an
  // edit has no rendering and falls through to its primary file, so Current and the other versions
  // then give the same answer.
  if (version == Version::Current) {
    std::lock_guard lock(readMutex_);
    auto s = reader_->prepare("SELECT render_file, render_uti FROM assets WHERE uuid = ? AND render_file IS NOT NULL");
    s.bind(1, uuidOfAsset(asset.localIdentifier));
    if (s.step()) return LibraryFile{root_ / s.text(0), s.text(1)};
  }
  return resourceFile(asset, 0);
}

std::optional<AdjustmentData> Library::adjustmentData(const Asset& asset) {
  std::lock_guard lock(readMutex_);
  auto s = reader_->prepare(
      "SELECT adjustment_format, adjustment_version, adjustment_data FROM assets "
      "WHERE uuid = ? AND adjustment_format IS NOT NULL");
  // The query accepts only rows with an adjustment format, so an unedited asset gives nothing
  // rather than an empty AdjustmentData.
  s.bind(1, uuidOfAsset(asset.localIdentifier));
  if (!s.step()) return std::nullopt;
  return AdjustmentData{s.text(0), s.text(1), s.blob(2)};
}

std::optional<std::string> Library::assetWithContentHash(const std::string& hash) {
  std::lock_guard lock(readMutex_);
  // Any resource of an asset counts, not just the primary one, so the RAW half of a pair also
  // leads to its asset. If several assets hold the content, one of them is returned.
  auto s = reader_->prepare(
      "SELECT a.uuid FROM resources r JOIN assets a ON a.id = r.asset_id WHERE r.content_hash = ? LIMIT 1");
  s.bind(1, hash);
  if (!s.step()) return std::nullopt;
  return assetIdentifier(s.text(0));
}

std::optional<ContentEditingInput> Library::contentEditingInput(const Asset& asset, std::string* error) {
  const auto file = fileFor(asset, Version::Current);
  // The index may name a file that has since vanished from the disk, so the file is checked before
  // an editor is sent to it.
  if (!file || !fs::exists(file->file)) {
    if (error) *error = "the asset's file is missing";
    return std::nullopt;
  }
  ContentEditingInput input;
  input.assetLocalIdentifier = asset.localIdentifier;
  input.mediaType = asset.mediaType;
  (asset.mediaType == MediaType::Video ? input.audiovisualAssetURL : input.fullSizeImageURL) = file->file;
  input.uniformTypeIdentifier = file->uniformTypeIdentifier;
  input.creationDate = asset.creationDate;
  input.adjustmentData = adjustmentData(asset);
  input.stagingDirectory = root_ / "staging";
  // Only images have their orientation read from the file; for videos it keeps the default of 1.
  if (asset.mediaType == MediaType::Image) input.fullSizeImageOrientation = fileOrientation(file->file);
  return input;
}

void Library::requestContentEditingInput(const Asset& asset,
                                         std::function<void(std::optional<ContentEditingInput>)> handler) {
  // The handler runs on the request queue, not the caller's thread. A failure reaches it as an
  // empty optional, without the reason.
  requestQueue_.async([this, asset, handler = std::move(handler)] { handler(contentEditingInput(asset)); });
}

void Library::performChanges(std::function<void(ChangeRequest&)> changes,
                             std::function<void(bool, const std::string&)> completion) {
  changeQueue_.async([this, changes = std::move(changes), completion = std::move(completion)] {
    std::string error;
    const bool ok = performChangesAndWait(changes, &error);
    // Runs on the change queue after the change has finished or failed; the error text is empty on
    // success.
    if (completion) completion(ok, error);
  });
}

bool Library::performChangesAndWait(const std::function<void(ChangeRequest&)>& changes, std::string* error) {
  ChangeRequest request;
  try {
    // The block only fills `request`, on the calling thread. If it throws, apply() is never
    // reached and nothing has been changed.
    changes(request);
    apply(request);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    diag::log(std::string("photo library: change failed: ") + e.what());
    return false;
  }
}

void Library::registerChangeObserver(const std::shared_ptr<ChangeObserver>& observer) {
  std::lock_guard lock(observersMutex_);
  // Held weakly: registering does not keep an observer alive, and one that its owner drops simply
  // stops being told.
  observers_.push_back(observer);
}

void Library::unregisterChangeObserver(const ChangeObserver* observer) {
  std::lock_guard lock(observersMutex_);
  // Entries of observers that no longer exist are swept out along the way. A notice already queued
  // holds its own reference and can still arrive after this.
  std::erase_if(observers_, [observer](const std::weak_ptr<ChangeObserver>& w) {
    const auto alive = w.lock();
    return !alive || alive.get() == observer;
  });
}

// SQLite changes this number when a different connection commits, writer_ included, and it is
// comparable only with earlier readings from the same connection. Once the library is open,
// callers hold readMutex_.
std::int64_t Library::dataVersion() {
  auto s = reader_->prepare("PRAGMA data_version");
  return s.step() ? s.integer(0) : 0;
}

bool Library::checkForOutsideChanges() {
  {
    std::lock_guard lock(readMutex_);
    // Reading, comparing and storing happen under one lock, so two simultaneous checks do not both
    // report the same change. The lock ends before notify(), which takes it again.
    const std::int64_t now = dataVersion();
    if (now == seenDataVersion_) return false;
    seenDataVersion_ = now;
  }
  // What another process touched is unknown, so the sets are empty, and observers must find the
  // differences by fetching again.
  notify({}, {});
  return true;
}

void Library::notify(std::set<std::string> touchedAssets, std::set<std::string> touchedAlbums) {
  {
    // This object's own commit: already told, not an outside change.
    std::lock_guard lock(readMutex_);
    // A commit through writer_ moves the number that reader_ sees; taking it over here keeps the
    // next outside check from announcing the same change twice.
    seenDataVersion_ = dataVersion();
  }
  std::vector<std::shared_ptr<ChangeObserver>> alive;
  {
    std::lock_guard lock(observersMutex_);
    for (const auto& w : observers_)
      if (auto o = w.lock()) alive.push_back(std::move(o));
  }
  if (alive.empty()) return;
  auto change = std::make_shared<ChangeInstance>(std::move(touchedAssets), std::move(touchedAlbums));
  // Observers are called without observersMutex_, so a callback may register or unregister
  // observers. The strong references in `alive` keep each one in existence until it has been told,
  // and all of them share one change object.
  observerQueue_.async([alive = std::move(alive), change] {
    for (const auto& observer : alive) observer->photoLibraryDidChange(*change);
  });
}

}  // namespace photos
