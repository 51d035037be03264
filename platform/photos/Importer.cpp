/*
 * Turns a list of paths into library assets. Folders are walked and files grouped into singles and
 * RAW pairs; each group is then probed, hashed and checked for duplicates before it joins a batch
 * for one library change. A batch points into the candidate vector, so commits write status and
 * identifier straight into the entries reported at the end. An entry starts as Failed, and during
 * the main loop a non-empty reason is what marks a group that could not be prepared.
 */
#include "platform/photos/Importer.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/photos/ContentHash.h"
#include "platform/photos/FileProbe.h"

namespace photos {
namespace fs = std::filesystem;
namespace {

// Changes are committed in batches: one transaction per file would spend most of an
// import syncing the index.
constexpr std::size_t kBatch = 64;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

struct Candidate {
  ImportEntry entry;
  std::vector<NewResource> resources;
};

// A path given directly is taken even when its name starts with a dot; the hidden-file rule
// applies to what a folder walk finds. If a walk breaks off with an error, the files found before
// it are still imported and the folder gets a failure entry of its own.
void expand(const fs::path& path, std::vector<fs::path>& files, std::vector<ImportEntry>& failures) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    std::vector<fs::path> found;
    for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (!name.empty() && name[0] == '.') {  // hidden files and folders, as a photo import skips them
        // Must come before the loop's increment, which would otherwise descend into the hidden
        // folder.
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file()) found.push_back(it->path());
    }
    if (ec) failures.push_back({{path}, ImportEntry::Status::Failed, {}, "cannot read the folder: " + ec.message()});
    // Directory order is unspecified; sorting makes it repeatable which of two identical files is
    // imported and which is the duplicate.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  } else if (fs::exists(path, ec)) {
    files.push_back(path);
  } else {
    failures.push_back({{path}, ImportEntry::Status::Failed, {}, "no such file or folder"});
  }
}

// RAW files with a JPEG or HEIC of the same name in the same folder are paired.
std::vector<std::vector<fs::path>> groupTwins(const std::vector<fs::path>& files) {
  std::map<std::string, std::vector<fs::path>> byStem;
  std::vector<std::string> order;
  for (const fs::path& f : files) {
    // The stem is lowercased but the folder is not: a/IMG_1.JPG and a/img_1.jpg both get the key
    // a/img_1.
    const std::string key = (f.parent_path() / lower(f.stem().string())).string();
    // The map iterates by key, so the order of first appearance is kept separately.
    if (!byStem.count(key)) order.push_back(key);
    byStem[key].push_back(f);
  }
  std::vector<std::vector<fs::path>> groups;
  for (const std::string& key : order) {
    auto& members = byStem[key];
    const auto isRaw = [](const fs::path& p) { return !rawTypeIdentifierForExtension(p.extension().string()).empty(); };
    const auto isTwin = [](const fs::path& p) {
      const std::string e = lower(p.extension().string());
      return e == ".jpg" || e == ".jpeg" || e == ".heic" || e == ".heif";
    };
    // Pairing needs exactly two files, one of them RAW. With three files of one stem it is unclear
    // which belong together, so each becomes its own group.
    if (members.size() == 2 && (isRaw(members[0]) != isRaw(members[1]))) {
      const fs::path& raw = isRaw(members[0]) ? members[0] : members[1];
      const fs::path& other = isRaw(members[0]) ? members[1] : members[0];
      if (isTwin(other)) {
        // The twin goes first because prepare() makes index 0 the Photo and importFiles() compares
        // the first resource's hash.
        groups.push_back({other, raw});
        continue;
      }
    }
    for (const fs::path& m : members) groups.push_back({m});
  }
  return groups;
}

// Stops at the first file that cannot be probed or hashed, so one bad half fails the pair. The
// resources may then be incomplete; callers look at the reason before using them.
Candidate prepare(const std::vector<fs::path>& group) {
  Candidate c;
  c.entry.files = group;
  for (std::size_t i = 0; i < group.size(); ++i) {
    std::string reason;
    // The entry names its files; the reason names one only when a pair failed.
    const std::string prefix = group.size() > 1 ? group[i].filename().string() + ": " : "";
    auto probed = probeFile(group[i], &reason);
    if (!probed) {
      c.entry.reason = prefix + reason;
      return c;
    }
    auto hash = contentHash(group[i], &reason);
    if (!hash) {
      c.entry.reason = prefix + reason;
      return c;
    }
    const ResourceType type = probed->mediaType == MediaType::Video ? ResourceType::Video
                              : i == 0                              ? ResourceType::Photo
                                                                    : ResourceType::AlternatePhoto;
    c.resources.push_back({type, group[i], group[i].filename().string(), std::move(probed), std::move(*hash)});
  }
  return c;
}

bool commit(Library& library, std::vector<Candidate*>& batch, std::string* error) {
  std::vector<std::string> ids(batch.size());
  // The identifiers are handed out while the request is being built, before anything is committed,
  // so they reach the entries only once the change has succeeded.
  const bool ok = library.performChangesAndWait(
      [&](ChangeRequest& request) {
        for (std::size_t i = 0; i < batch.size(); ++i) ids[i] = request.createAsset(batch[i]->resources);
      },
      error);
  if (ok)
    for (std::size_t i = 0; i < batch.size(); ++i)
      batch[i]->entry.status = ImportEntry::Status::Imported, batch[i]->entry.localIdentifier = ids[i];
  return ok;
}

void commitBatch(Library& library, std::vector<Candidate*>& batch) {
  if (batch.empty()) return;
  std::string error;
  if (!commit(library, batch, &error)) {
    // One bad file fails the whole batch; alone, each gets its own answer.
    for (Candidate* c : batch) {
      std::vector<Candidate*> one{c};
      if (!commit(library, one, &error)) c->entry.reason = error;
    }
  }
  batch.clear();
}

}  // namespace

std::size_t ImportReport::count(ImportEntry::Status status) const {
  return std::size_t(std::count_if(entries.begin(), entries.end(), [&](const auto& e) { return e.status == status; }));
}

ImportReport importFiles(Library& library, const std::vector<fs::path>& paths,
                         const std::function<void(std::size_t, std::size_t)>& progress) {
  ImportReport report;
  std::vector<fs::path> files;
  for (const fs::path& p : paths) expand(p, files, report.entries);
  const auto groups = groupTwins(files);

  std::vector<Candidate> candidates;
  // The batch keeps pointers to elements; without this reserve, a growing vector would move them
  // and leave those pointers dangling.
  candidates.reserve(groups.size());
  std::unordered_map<std::string, std::size_t> seenHashes;  // within this import
  std::vector<Candidate*> batch;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    candidates.push_back(prepare(groups[g]));
    Candidate& c = candidates.back();
    if (c.entry.reason.empty()) {
      // The primary's hash decides for a whole pair. The library side matches a resource at any
      // position, so a lone RAW already held as an alternate counts as a duplicate.
      const std::string& hash = c.resources.front().contentHash;
      if (const auto existing = library.assetWithContentHash(hash)) {
        c.entry.status = ImportEntry::Status::Duplicate;
        c.entry.localIdentifier = *existing;
      } else if (const auto earlier = seenHashes.find(hash); earlier != seenHashes.end()) {
        c.entry.status = ImportEntry::Status::Duplicate;
        c.entry.reason = "the same content as " + groups[earlier->second].front().filename().string();
      } else {
        // Recorded before the commit, since the library cannot yet find content that is still
        // waiting in the batch.
        seenHashes.emplace(hash, g);
        batch.push_back(&c);
        if (batch.size() == kBatch) commitBatch(library, batch);
      }
    }
    // Counts groups examined, not committed: the total is reached before the last partial batch is
    // written.
    if (progress) progress(g + 1, groups.size());
  }
  // Takes the remainder: 150 new groups commit at 64 and 128, leaving 22 for this call.
  commitBatch(library, batch);
  // A duplicate of a file earlier in this import points at the asset that one became.
  for (Candidate& c : candidates) {
    // Duplicates of older assets already have an identifier. If the earlier twin failed to import,
    // the lookup finds nothing and the reason naming that file stays.
    if (c.entry.status == ImportEntry::Status::Duplicate && c.entry.localIdentifier.empty())
      if (const auto existing = library.assetWithContentHash(c.resources.front().contentHash))
        c.entry.localIdentifier = *existing, c.entry.reason.clear();
    report.entries.push_back(std::move(c.entry));
  }
  return report;
}

}  // namespace photos
