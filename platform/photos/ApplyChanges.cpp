// Carrying out a change block: files first, then the index in one transaction.
#include <sys/stat.h>

#include <variant>

#include "platform/foundation/Uuid.h"
#include "platform/photos/ContentHash.h"
#include "platform/photos/Database.h"
#include "platform/photos/LibraryFiles.h"
#include "platform/photos/PhotoLibrary.h"

namespace photos {
namespace fs = std::filesystem;
namespace {

using Op = ChangeRequest;

// Nothing here catches the exception, so one refused operation ends the whole change block and the
// reason reaches the caller of apply. Being noreturn, it lets the code after a check rely on that
// check.
[[noreturn]] void refuse(const std::string& reason) { throw std::runtime_error(reason); }

double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Joins whole seconds and nanoseconds: 100 s and 250000000 ns give 100.25. A file that cannot be
// examined is dated now, so a missing time does not stop the change.
double fileTimeSeconds(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return nowSeconds();
  return double(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
}

// What placeResources found out about one file, kept so that insertAsset can write its rows
// without touching the disk. relativeFile is relative to the library root, which is also how the
// index stores it.
struct PreparedResource {
  ResourceType type;
  ProbedFile probed;
  std::string hash, relativeFile, originalFilename;
  double fileTime;
};

struct PreparedEdit {
  std::string relativeFile, uti;
  MediaType mediaType;
};

std::string displayName(const NewResource& r) {
  return r.originalFilename.empty() ? r.file.filename().string() : r.originalFilename;
}

// Checks and copies the files of one new asset before any transaction is open. A refusal part way
// leaves earlier copies on disk, but each is already noted in `placed`. Refusing an empty list
// here is what lets insertAsset take the front element.
std::vector<PreparedResource> placeResources(const fs::path& root, const Op::CreateAsset& create, PlacedFiles& placed) {
  if (create.resources.empty()) refuse("an asset needs at least one resource");
  std::vector<PreparedResource> prepared;
  for (std::size_t i = 0; i < create.resources.size(); ++i) {
    const NewResource& r = create.resources[i];
    std::string reason;
    // A probe or hash supplied with the resource is used as it is, which saves reading the file
    // again.
    std::optional<ProbedFile> probed = r.probed ? r.probed : probeFile(r.file, &reason);
    if (!probed) refuse(displayName(r) + ": " + reason);
    // Any type other than these two must hold something that is not a video, so a new video type
    // has to be added here.
    const bool wantsVideo = r.type == ResourceType::Video || r.type == ResourceType::FullSizeVideo;
    if (wantsVideo != (probed->mediaType == MediaType::Video))
      refuse(displayName(r) + ": " + (wantsVideo ? "not a video" : "not a photo"));
    std::string hash = r.contentHash;
    if (hash.empty()) {
      const auto computed = contentHash(r.file, &reason);
      if (!computed) refuse(displayName(r) + ": " + reason);
      hash = *computed;
    }
    // The index makes the names distinct within the asset: the third resource is "2" plus its
    // extension. insertAsset stores the same index as the position.
    const fs::path relative = assetFolder("originals", create.uuid) / (std::to_string(i) + probed->extension);
    // Noted before the copy starts, so that a copy that fails half way is on record too.
    placed.add(root / relative);
    copyIntoLibrary(r.file, root / relative);
    // The time is read from the source file, not from the copy just made.
    prepared.push_back({r.type, *probed, hash, relative.string(), displayName(r), fileTimeSeconds(r.file)});
  }
  return prepared;
}

PreparedEdit placeRendering(const fs::path& root, const Op::EditContent& edit, PlacedFiles& placed) {
  // Tests just the form of the identifier; whether the asset exists is checked in updateContent,
  // inside the transaction.
  const std::string uuid = uuidOfAsset(edit.assetLocalIdentifier);
  if (uuid.empty()) refuse("no asset " + edit.assetLocalIdentifier);
  // Only outputs handed out by this library are taken in, so that a change can never
  // move a file from elsewhere on the disk.
  if (edit.renderedFile.parent_path() != root / "staging") refuse("the rendered content is not the library's output");
  std::string reason;
  const auto probed = probeFile(edit.renderedFile, &reason);
  if (!probed) refuse("the rendered content cannot be read: " + reason);
  // A fresh UUID for each edit means the new file does not overwrite the current rendering, which
  // the index refers to until the commit.
  const fs::path relative = assetFolder("renders", uuid) / (foundation::makeUuid() + probed->extension);
  placed.add(root / relative);
  moveIntoLibrary(edit.renderedFile, root / relative);
  return {relative.string(), probed->uniformTypeIdentifier, probed->mediaType};
}

// Reads through the connection that holds the transaction, so it also finds assets inserted
// earlier in the same block. That is how a new asset can be flagged or put into an album at once.
std::int64_t assetRow(db::Connection& c, const std::string& localIdentifier) {
  auto s = c.prepare("SELECT id FROM assets WHERE uuid = ?");
  s.bind(1, uuidOfAsset(localIdentifier));
  if (!s.step()) refuse("no asset " + localIdentifier);
  return s.integer(0);
}

std::int64_t albumRow(db::Connection& c, const std::string& localIdentifier) {
  auto s = c.prepare("SELECT id FROM albums WHERE uuid = ?");
  s.bind(1, uuidOfAlbum(localIdentifier));
  if (!s.step()) refuse("no album " + localIdentifier);
  return s.integer(0);
}

// The first resource gives the asset its kind, size and duration. The creation date is the
// caller's if set, else the one found in the file's content, else the file's modification time.
void insertAsset(db::Connection& c, const Op::CreateAsset& create, const std::vector<PreparedResource>& resources) {
  const PreparedResource& primary = resources.front();
  const double created = create.creationDate
                             ? std::chrono::duration<double>(create.creationDate->time_since_epoch()).count()
                         : primary.probed.creationDate
                             ? std::chrono::duration<double>(primary.probed.creationDate->time_since_epoch()).count()
                             : primary.fileTime;
  c.prepare(
       "INSERT INTO assets(uuid, media_type, creation_date, modification_date, pixel_width, pixel_height, duration) "
       "VALUES(?, ?, ?, ?, ?, ?, ?)")
      .bindAll(create.uuid, std::int64_t(primary.probed.mediaType), created, nowSeconds(),
               std::int64_t(primary.probed.pixelWidth), std::int64_t(primary.probed.pixelHeight), primary.probed.duration)
      .run();
  // Must be read before the loop, because each resource insert changes the last row id.
  const std::int64_t id = c.lastInsertRowId();
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const PreparedResource& r = resources[i];
    c.prepare(
         "INSERT INTO resources(asset_id, position, type, uti, original_filename, file, content_hash) "
         "VALUES(?, ?, ?, ?, ?, ?, ?)")
        .bindAll(id, std::int64_t(i), std::int64_t(r.type), r.probed.uniformTypeIdentifier, r.originalFilename,
                 r.relativeFile, r.hash)
        .run();
  }
}

// Returns the rendering it replaces, to be removed once the change has committed.
std::optional<std::string> updateContent(db::Connection& c, const Op::EditContent& edit, const PreparedEdit& file) {
  auto s = c.prepare("SELECT media_type, render_file FROM assets WHERE uuid = ?");
  s.bind(1, uuidOfAsset(edit.assetLocalIdentifier));
  if (!s.step()) refuse("no asset " + edit.assetLocalIdentifier);
  // Compared here and not in placeRendering because the asset's kind comes from its row, which may
  // have been inserted moments ago by the same block.
  if (MediaType(s.integer(0)) != file.mediaType)
    refuse("the rendered content is not of the asset's kind (a photo needs a picture, a video a movie)");
  std::optional<std::string> replaced;
  // A NULL means the asset had no rendering yet, so there is no old file to remove.
  if (!s.isNull(1)) replaced = s.text(1);
  const AdjustmentData data = edit.adjustmentData.value_or(AdjustmentData{});
  db::Value format = std::monostate(), version = std::monostate(), blob = std::monostate();
  // The commas put all three assignments under the one condition. The columns are written at every
  // edit, so an edit without adjustment data also replaces what an earlier edit stored.
  if (edit.adjustmentData) format = data.formatIdentifier, version = data.formatVersion, blob = data.data;
  c.prepare(
       "UPDATE assets SET render_file = ?, render_uti = ?, revision = revision + 1, modification_date = ?, "
       "adjustment_format = ?, adjustment_version = ?, adjustment_data = ? WHERE uuid = ?")
      .bindAll(file.relativeFile, file.uti, nowSeconds(), format, version, blob, uuidOfAsset(edit.assetLocalIdentifier))
      .run();
  return replaced;
}

void setFlag(db::Connection& c, const Op::SetFlag& flag) {
  const std::int64_t id = assetRow(c, flag.assetLocalIdentifier);
  // A column name cannot be a bound parameter, hence two statements. Every flag but Favorite ends
  // up in the hidden column, so a third flag would need its own case.
  const char* sql = flag.flag == Op::SetFlag::Flag::Favorite
                        ? "UPDATE assets SET favorite = ?, modification_date = ? WHERE id = ?"
                        : "UPDATE assets SET hidden = ?, modification_date = ? WHERE id = ?";
  c.prepare(sql).bindAll(std::int64_t(flag.value), nowSeconds(), id).run();
}

void changeMembers(db::Connection& c, const Op::AlbumMembers& members) {
  const std::int64_t album = albumRow(c, members.albumLocalIdentifier);
  for (const std::string& asset : members.assetLocalIdentifiers) {
    const std::int64_t id = assetRow(c, asset);
    if (members.add) {
      // New members go to the end: with positions 1, 2 and 5 the next is 6, and an empty album
      // starts at 1 through COALESCE. Removal leaves gaps, which do no harm to this rule. ?1
      // appears twice but is bound once.
      c.prepare(
           "INSERT OR IGNORE INTO album_assets(album_id, asset_id, position) "
           "VALUES(?1, ?2, (SELECT COALESCE(MAX(position), 0) + 1 FROM album_assets WHERE album_id = ?1))")
          .bindAll(album, id)
          .run();
    } else {
      c.prepare("DELETE FROM album_assets WHERE album_id = ? AND asset_id = ?").bindAll(album, id).run();
    }
  }
}

}  // namespace

// Walks the operations twice: first placing files, which can be slow, then changing the index in
// one transaction. The lock covers both passes and the clean-up, so changes run one at a time.
void Library::apply(const ChangeRequest& request) {
  std::lock_guard lock(writeMutex_);
  // Declared outside the transaction's block, so when an exception unwinds, the transaction is
  // destroyed before the record of placed files.
  PlacedFiles placed;
  std::vector<std::vector<PreparedResource>> newAssets;
  std::vector<PreparedEdit> edits;
  for (const auto& op : request.operations()) {
    if (const auto* create = std::get_if<Op::CreateAsset>(&op)) newAssets.push_back(placeResources(root_, *create, placed));
    if (const auto* edit = std::get_if<Op::EditContent>(&op)) edits.push_back(placeRendering(root_, *edit, placed));
  }

  std::set<std::string> touchedAssets, touchedAlbums;
  std::vector<std::string> replaced;
  {
    db::Transaction transaction(*writer_);
    // These counters pair each operation with its result from the first pass, so both passes must
    // go in the same order. For create, flag, create, the two creates take newAssets[0] and
    // newAssets[1].
    std::size_t nextAsset = 0, nextEdit = 0;
    for (const auto& op : request.operations()) {
      if (const auto* create = std::get_if<Op::CreateAsset>(&op)) {
        insertAsset(*writer_, *create, newAssets[nextAsset++]);
        touchedAssets.insert(assetIdentifier(create->uuid));
      } else if (const auto* edit = std::get_if<Op::EditContent>(&op)) {
        // Two edits of one asset in a block work out as well: the second gets back the first one's
        // new file as replaced, so both the old rendering and the intermediate one are removed
        // later.
        if (auto old = updateContent(*writer_, *edit, edits[nextEdit++])) replaced.push_back(std::move(*old));
        touchedAssets.insert(edit->assetLocalIdentifier);
      } else if (const auto* flag = std::get_if<Op::SetFlag>(&op)) {
        setFlag(*writer_, *flag);
        touchedAssets.insert(flag->assetLocalIdentifier);
      } else if (const auto* album = std::get_if<Op::CreateAlbum>(&op)) {
        writer_->prepare("INSERT INTO albums(uuid, title) VALUES(?, ?)").bindAll(album->uuid, album->title).run();
        touchedAlbums.insert(albumIdentifier(album->uuid));
      } else if (const auto* members = std::get_if<Op::AlbumMembers>(&op)) {
        changeMembers(*writer_, *members);
        touchedAlbums.insert(members->albumLocalIdentifier);
      }
    }
    transaction.commit();
  }
  // Comes after the commit, because from then on the index refers to these files.
  placed.keep();

  for (const std::string& file : replaced) {
    std::error_code ec;
    // Old renderings go last, since a rollback would still need them. The change is already
    // committed, so a failed removal is ignored through the error code instead of thrown.
    fs::remove(root_ / file, ec);
  }
  for (const auto& op : request.operations())
    if (const auto* edit = std::get_if<Op::EditContent>(&op))
      removeThumbnails(root_ / "thumbnails", uuidOfAsset(edit->assetLocalIdentifier));
  // Membership changes report the album but not its assets. An empty block notifies nobody.
  if (!touchedAssets.empty() || !touchedAlbums.empty()) notify(std::move(touchedAssets), std::move(touchedAlbums));
}

}  // namespace photos
