/*
 * Takes a shared photo or video, copies it into the container and builds the URL that announces
 * it. shareFile() runs the whole flow: it probes the content, looks for a creation date, picks an
 * extension, copies under a fresh UUID and passes these values to buildHandOffURL(). The date
 * functions return "" when they find nothing, which is what lets shareFile() go on to the next
 * source. Console lines go through the optional `print` callback.
 */
#include "share-extension/ShareHandOff.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <system_error>

#include "handoff/HandOffNames.h"
#include "handoff/QueryString.h"
#include "platform/foundation/Uuid.h"
#include "platform/image/io/ImageProperties.h"
#include "platform/media/Asset.h"
#include "platform/photos/FileProbe.h"

namespace fs = std::filesystem;

namespace orvane {
namespace {

// Calling an empty std::function throws, so a caller that gave no `print` is handled here.
void say(const std::function<void(const std::string&)>& print, const std::string& line) {
  if (print) print(line);
}

// Uses the EXIF form, such as "2024:03:05 14:07:09", so that file dates and photo dates look alike
// in the URL.
std::string localDateText(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &local);
  return text;
}

// The extension the copy is stored under: the file's own when it is a safe one, else the
// one its content calls for (a file manager may hand over "IMG_1234" or "x.j&pg").
std::string copyExtension(const fs::path& file, const photos::ProbedFile& probed) {
  std::string own = file.extension().string();
  if (!own.empty()) own.erase(0, 1);
  if (isSafeFileExtension(own)) return own;
  // The probed extension is accepted with or without its dot. It is not checked here; shareFile()
  // tests the result before using it in a path.
  std::string fromContent = probed.extension;
  if (!fromContent.empty() && fromContent.front() == '.') fromContent.erase(0, 1);
  return fromContent;
}

}  // namespace

SharedKind classifySharedFile(const fs::path& file) {
  // The reason for a failed probe is dropped: an unreadable file and a foreign type both count as
  // Unsupported.
  std::string error;
  const auto probed = photos::probeFile(file, &error);
  if (!probed) return SharedKind::Unsupported;
  if (probed->mediaType == photos::MediaType::Video) return SharedKind::Video;
  if (probed->mediaType == photos::MediaType::Image) return SharedKind::Photo;
  return SharedKind::Unsupported;
}

std::string photoCreationDate(const fs::path& file) {
  const auto properties = img::imageProperties(file);
  if (!properties || !properties->contains("{Exif}")) return {};
  const auto& exif = (*properties)["{Exif}"];
  if (!exif.contains("DateTimeOriginal") || !exif["DateTimeOriginal"].is_string()) return {};
  return exif["DateTimeOriginal"].get<std::string>();
}

std::string videoCreationDate(const fs::path& file) {
  const auto asset = media::Asset::open(file);
  if (!asset) return {};
  // The first item with this key wins.
  for (const media::MetadataItem& item : asset->metadata())
    if (item.key == "com.apple.quicktime.creationdate") return item.value;
  return {};
}

std::string fileAttributeCreationDate(const fs::path& file, bool isVideo) {
  if (!isVideo) return {};
  struct statx info {};
  if (::statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) return {};
  // The kernel marks in stx_mask which fields it filled in. Not every file system records a birth
  // time, hence the step down to the modification time.
  if (info.stx_mask & STATX_BTIME) return localDateText(static_cast<std::time_t>(info.stx_btime.tv_sec));
  if (info.stx_mask & STATX_MTIME) return localDateText(static_cast<std::time_t>(info.stx_mtime.tv_sec));
  return {};
}

std::string buildHandOffURL(const std::string& filename, const std::string& createdDate, bool isVideo,
                            const std::string& fileExtension, const std::string& tempFileName,
                            const std::function<void(const std::string&)>& print) {
  // Only the characters that would end the name's value are encoded; the rest of the
  // name goes as it is, and a name a URL cannot hold takes the fallback below.
  std::string name;
  // "a&b=c" becomes "a%26b%3Dc". "%" is encoded too, or a name that holds "%26" would be decoded
  // to "&" by the reader.
  for (const char c : filename) {
    if (c == '&' || c == '=' || c == '#' || c == '+' || c == '%')
      name += percentEncodeQueryValue(std::string(1, c));
    else
      name += c;
  }
  // The extension and the temporary name go in unencoded, so callers must pass plain text;
  // shareFile() passes a checked extension and a UUID.
  const std::string rest = "&createdDate=" + percentEncodeQueryValue(createdDate) +
                           "&isVideo=" + (isVideo ? "yes" : "no") + "&fileExtension=" + fileExtension +
                           "&tempFileName=" + tempFileName;
  const std::string url = "orvaneapp://?photosextension=yes&filename=" + name + rest;
  if (isValidUrlText(url)) return url;
  say(print, "Invalid URL string.");
  // Only the name is given up; the date, kind and temporary name stay, so the copy can still be
  // identified.
  return "orvaneapp://?photosextension=yes&filename=''" + rest;
}

std::optional<SharedFile> shareFile(const fs::path& file, const fs::path& container, std::string* error,
                                    const std::function<void(const std::string&)>& print) {
  const auto fail = [&](const std::string& why) -> std::optional<SharedFile> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::error_code ec;
  // With an error code this does not throw; a folder gives the same refusal as a missing file.
  if (!fs::is_regular_file(file, ec)) return fail(file.string() + ": no such file");
  std::string probeError;
  const auto probed = photos::probeFile(file, &probeError);
  if (!probed || probed->mediaType == photos::MediaType::Unknown)
    return fail(file.string() + ": neither a photo nor a video" + (probeError.empty() ? "" : " (" + probeError + ")"));

  SharedFile shared;
  shared.isVideo = probed->mediaType == photos::MediaType::Video;
  if (shared.isVideo) {
    shared.createdDate = videoCreationDate(file);
  } else {
    shared.createdDate = photoCreationDate(file);
    say(print, shared.createdDate);
  }
  // Fills the gap for videos only. A photo without an EXIF date keeps "", and its URL carries an
  // empty createdDate.
  if (shared.createdDate.empty()) shared.createdDate = fileAttributeCreationDate(file, shared.isVideo);

  const std::string extension = copyExtension(file, *probed);
  if (!isSafeFileExtension(extension)) return fail(file.string() + ": no usable file extension");
  shared.tempFileName = foundation::makeUuid();
  shared.copy = container / (shared.tempFileName + "." + extension);
  // copy_file resets `ec`, so the test below sees the result of the copy and not of this removal.
  fs::remove(shared.copy, ec);
  fs::copy_file(file, shared.copy, fs::copy_options::overwrite_existing, ec);
  if (ec) say(print, "269 - extension save - Unexpected error: " + ec.message() + ".");

  // The stem leaves out the extension, which travels in its own parameter: "a.b.jpg" is sent as
  // "a.b" and "jpg".
  shared.url = buildHandOffURL(file.stem().string(), shared.createdDate, shared.isVideo, extension,
                               shared.tempFileName, print);
  return shared;
}

}  // namespace orvane
