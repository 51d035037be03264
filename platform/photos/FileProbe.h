#pragma once
// What the library needs to know of a file before it takes it in: photo or video, its
// uniform type identifier, the upright pixel size, a video's duration and the date the
// picture was taken. The content decides the type; only camera RAW files, which are
// TIFF-like or proprietary containers, are recognised by their extension (and must
// still be readable).
#include <filesystem>
#include <optional>
#include <string>

#include "platform/photos/Types.h"

namespace photos {

struct ProbedFile {
  MediaType mediaType = MediaType::Unknown;
  std::string uniformTypeIdentifier;
  std::string extension;  // the library's own, lower case with a dot: ".jpg", ".cr2", ".mov"
  bool isRaw = false;
  int pixelWidth = 0, pixelHeight = 0;
  double duration = 0;
  std::optional<Date> creationDate;  // EXIF "DateTimeOriginal" or the QuickTime creation date
};

// Nothing (and `error`, naming the reason) for unreadable files and unknown formats.
std::optional<ProbedFile> probeFile(const std::filesystem::path& file, std::string* error);

// The RAW type identifier of a file name's extension ("com.canon.cr2-raw-image"), or "".
std::string rawTypeIdentifierForExtension(std::string extension);

// "2021:03:05 10:20:30" (EXIF, local time; `offset` "+01:00" when the file gives one).
std::optional<Date> parseExifDate(const std::string& text, const std::string& offset = {});

}  // namespace photos
