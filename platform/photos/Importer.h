#pragma once
// Bringing photos and videos into the library, as a camera or a computer's photo import
// would: files and folders (searched all the way down) of JPEG, HEIC, PNG, TIFF, camera
// RAW and QuickTime or MPEG-4 movies. A RAW file and a JPEG or HEIC of the same name in
// the same folder become one asset (the JPEG primary). A file whose content the library
// holds already is not imported again.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/photos/PhotoLibrary.h"

namespace photos {

struct ImportEntry {
  enum class Status { Imported, Duplicate, Failed };
  std::vector<std::filesystem::path> files;  // one, or a RAW and its twin
  Status status = Status::Failed;
  std::string localIdentifier;  // the new asset, or the one that holds the content already
  std::string reason;           // why it failed
};

struct ImportReport {
  std::vector<ImportEntry> entries;
  std::size_t count(ImportEntry::Status status) const;
};

// `progress` (done, total) after every file group, on the calling thread.
ImportReport importFiles(Library& library, const std::vector<std::filesystem::path>& paths,
                         const std::function<void(std::size_t, std::size_t)>& progress = {});

}  // namespace photos
