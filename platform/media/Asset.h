#pragma once
// A movie file and what it holds: its first video and audio tracks with their sizes,
// rates and transform, its duration, metadata items by key space, and its creation date.
// Opening reads only the container; keys can also be loaded asynchronously.
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/MediaTime.h"

namespace media {

// The affine transform a track asks to be shown with: (x, y) -> (a·x + c·y + tx, b·x + d·y + ty).
struct PreferredTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  bool operator==(const PreferredTransform&) const = default;
};

struct Track {
  enum class Type { Video, Audio };
  Type type = Type::Video;
  int streamIndex = -1;
  std::string codec;               // "h264", "hevc", "prores", "aac", ...
  double nominalFrameRate = 0;     // frames per second (video)
  double estimatedDataRate = 0;    // bits per second
  Time duration = Time::invalid();
  int naturalWidth = 0, naturalHeight = 0;  // coded picture size (video)
  // The picture's dimensions as its format describes them (with the pixel aspect ratio).
  double presentationWidth = 0, presentationHeight = 0;
  PreferredTransform preferredTransform;
  int sampleRate = 0, channels = 0;  // audio
};

struct MetadataItem {
  std::string keySpace;  // "common" or "quicktime"
  std::string key;       // "title", "description", "software", "com.apple.quicktime.creationdate", ...
  std::string value;
};

enum class KeyStatus { Unknown, Loaded, Failed };

class Asset {
 public:
  // Nothing (and `error`) when the file cannot be opened or holds no video or audio.
  static std::shared_ptr<Asset> open(const std::filesystem::path& file, std::string* error = nullptr);

  const std::filesystem::path& file() const { return file_; }
  Time duration() const { return duration_; }
  const std::vector<Track>& tracks() const { return tracks_; }
  const Track* firstTrack(Track::Type type) const;
  const std::vector<MetadataItem>& metadata() const { return metadata_; }
  std::vector<MetadataItem> metadata(const std::string& keySpace) const;
  // The QuickTime creation date, else the container's creation time.
  std::optional<std::chrono::system_clock::time_point> creationDate() const;
  bool playable() const { return playable_; }

  // Loads "tracks", "duration" and "playable" on another thread; `done` gets a status
  // per key and an error text for the failed ones. (Opening has already read them; a
  // file that disappeared since reports every key as failed.)
  void loadValuesAsynchronously(const std::vector<std::string>& keys,
                                std::function<void(std::vector<KeyStatus>, std::string error)> done) const;

 private:
  std::filesystem::path file_;
  Time duration_ = Time::invalid();
  std::vector<Track> tracks_;
  std::vector<MetadataItem> metadata_;
  std::optional<std::chrono::system_clock::time_point> creationTime_;
  bool playable_ = false;
};

// Parses ISO 8601 dates as QuickTime and containers write them ("2021-03-05T10:20:30+0100",
// "2021-03-05T09:20:30.000000Z").
std::optional<std::chrono::system_clock::time_point> parseIsoDate(const std::string& text);

}  // namespace media
