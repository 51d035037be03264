#pragma once
// The extension side of "Open with": a photo or video file given by the file manager is
// copied into the shared container under a fresh UUID, and the URL that tells the
// application about it is built. Nothing here has a window; orvane-share prints.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orvane {

enum class SharedKind { Photo, Video, Unsupported };

// Photo or video by the file's content.
SharedKind classifySharedFile(const std::filesystem::path& file);

// The EXIF "DateTimeOriginal" text of a photo, as it is written ("yyyy:MM:dd HH:mm:ss").
std::string photoCreationDate(const std::filesystem::path& file);
// The value of a movie's "com.apple.quicktime.creationdate" metadata item, as written.
std::string videoCreationDate(const std::filesystem::path& file);
// The date the file's own attributes give, "yyyy:MM:dd HH:mm:ss" in local time: for
// videos its birth time, else its modification time; "" for photos (their attribute,
// a date in an extended attribute of the platform's photo library, does not exist here).
std::string fileAttributeCreationDate(const std::filesystem::path& file, bool isVideo);

// The hand-off URL with its fixed key order. A file name that a URL cannot hold is
// replaced by '' (after printing "Invalid URL string."); "&", "=", "#", "+" and "%" in
// the name are percent-encoded so that they stay inside the name's value.
std::string buildHandOffURL(const std::string& filename, const std::string& createdDate, bool isVideo,
                            const std::string& fileExtension, const std::string& tempFileName,
                            const std::function<void(const std::string&)>& print = {});

struct SharedFile {
  std::string url;
  std::string tempFileName;
  std::filesystem::path copy;  // inside the container
  bool isVideo = false;
  std::string createdDate;
};

// Copies `file` into `container` and builds its URL. Nothing (and `error`) for a file
// that does not exist or is neither a photo nor a video. `print` receives the console
// lines of the flow (the photo's EXIF date, copy failures, the invalid-URL notice).
std::optional<SharedFile> shareFile(const std::filesystem::path& file, const std::filesystem::path& container,
                                    std::string* error, const std::function<void(const std::string&)>& print = {});

}  // namespace orvane
