/*
 * Describes a movie file by probing its container with FFmpeg. Asset::open fills in the duration,
 * one Track per audio or video stream and a flat metadata list, then closes the container, so the
 * accessors work on plain copies. Stream tags are collected before the container's own, and
 * creationDate depends on that order because it takes the first match and hands it to
 * parseIsoDate. loadValuesAsynchronously runs open again on a separate thread and shares no state
 * with the asset it was called on.
 */
#include "platform/media/Asset.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <cmath>

#include "platform/media/FFmpegLog.h"
#include <ctime>
#include <thread>

namespace media {
namespace {

// Returns false so that open can write "return fail(...), nullptr", where the comma operator drops
// the bool. Callers may pass no error string.
bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

std::string averror(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The track's display matrix entries as its preferred transform (the matrix is stored
// as QuickTime does: a, b, u / c, d, v / tx, ty, w, in 16.16 fixed point); an older
// "rotate" tag (clockwise degrees) when there is no matrix.
PreferredTransform transformOf(const AVStream* stream) {
  PreferredTransform t;
  std::size_t size = 0;
  if (const std::uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
      data && size >= 9 * sizeof(std::int32_t)) {
    // Entries 2, 5 and 8 are the projective column, which an affine transform has no place for. A
    // stored 65536 becomes 1.0.
    const auto* m = reinterpret_cast<const std::int32_t*>(data);
    constexpr double kOne = 65536.0;
    return {m[0] / kOne, m[1] / kOne, m[3] / kOne, m[4] / kOne, m[6] / kOne, m[7] / kOne};
  }
  const AVDictionaryEntry* rotate = av_dict_get(stream->metadata, "rotate", nullptr, 0);
  if (!rotate) return t;
  // Rounds to the nearest quarter turn and folds it into 0 to 3, since % keeps the sign: -90 gives
  // -1, then 3, and 450 gives 5, then 1. Text that is not a number counts as 0 and leaves the
  // identity.
  switch (((int(std::lround(std::atof(rotate->value) / 90.0)) % 4) + 4) % 4) {
    case 1: t = {0, 1, -1, 0, 0, 0}; break;  // 90° clockwise on screen
    case 2: t = {-1, 0, 0, -1, 0, 0}; break;
    case 3: t = {0, -1, 1, 0, 0, 0}; break;
    default: break;
  }
  return t;
}

void addMetadata(const AVDictionary* dictionary, std::vector<MetadataItem>& items) {
  const AVDictionaryEntry* entry = nullptr;
  // Passing the previous entry back resumes the search after it.
  while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX))) {
    std::string key = entry->key;
    if (key.rfind("com.apple.quicktime.", 0) == 0) {
      items.push_back({"quicktime", key, entry->value});
      continue;
    }
    // The common key space: the names movies share whatever their container.
    static const std::pair<const char*, const char*> common[] = {
        {"title", "title"}, {"comment", "description"}, {"description", "description"}, {"encoder", "software"},
        {"software", "software"}, {"artist", "artist"}, {"creation_time", "creationDate"}};
    // Keys outside the table are dropped. "comment" and "description" share a target, so a file
    // with both gets two "description" items.
    for (const auto& [from, to] : common)
      if (key == from) items.push_back({"common", to, entry->value});
  }
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> parseIsoDate(const std::string& text) {
  std::tm t{};
  int consumed = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d%n", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                  &t.tm_sec, &consumed) != 6)
    return std::nullopt;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  long offsetSeconds = 0;
  const char* rest = text.c_str() + consumed;
  // Fractions of a second are skipped, leaving rest at the zone.
  if (*rest == '.')
    while (*++rest >= '0' && *rest <= '9') {
    }
  if (*rest == '+' || *rest == '-') {
    int hours = 0, minutes = 0;
    // "+01:00" matches the first pattern. "+0100" stops there at the missing colon after one
    // number, so the second pattern reads it again.
    if (std::sscanf(rest + 1, "%2d:%2d", &hours, &minutes) < 2) std::sscanf(rest + 1, "%2d%2d", &hours, &minutes);
    offsetSeconds = (hours * 3600 + minutes * 60) * (*rest == '-' ? -1 : 1);
  }
  // timegm reads the fields as UTC whatever the local zone, so subtracting the offset gives the
  // real instant: 10:20:30+0100 becomes 09:20:30 UTC. With "Z" or no zone the offset stays 0.
  const std::time_t utc = timegm(&t) - offsetSeconds;
  return std::chrono::system_clock::from_time_t(utc);
}

std::shared_ptr<Asset> Asset::open(const std::filesystem::path& file, std::string* error) {
  detail::quietFFmpeg();
  AVFormatContext* format = nullptr;
  if (const int code = avformat_open_input(&format, file.c_str(), nullptr, nullptr); code < 0)
    return fail(error, "cannot open " + file.string() + ": " + averror(code)), nullptr;
  // Closes the container on every return from here on. The failed open above needs no guard, as
  // avformat_open_input frees the context itself.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> guard(format, [](AVFormatContext* f) {
    avformat_close_input(&f);
  });
  if (const int code = avformat_find_stream_info(format, nullptr); code < 0)
    return fail(error, "cannot read " + file.string() + ": " + averror(code)), nullptr;

  auto asset = std::shared_ptr<Asset>(new Asset());
  asset->file_ = file;
  if (format->duration > 0) asset->duration_ = {format->duration, AV_TIME_BASE, true};
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* s = format->streams[i];
    const AVCodecParameters* p = s->codecpar;
    if (p->codec_type != AVMEDIA_TYPE_VIDEO && p->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    // Cover art is stored as a video stream and would otherwise give a music file a video track.
    if (s->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
    Track t;
    t.type = p->codec_type == AVMEDIA_TYPE_VIDEO ? Track::Type::Video : Track::Type::Audio;
    // The container's index, which differs from the position in tracks_ once a stream has been
    // skipped.
    t.streamIndex = int(i);
    t.codec = avcodec_get_name(p->codec_id);
    t.estimatedDataRate = double(p->bit_rate);
    // Multiplying by the numerator keeps the time exact: 300 units of 1001/30000 s become
    // 300300/30000, or 10.01 s.
    if (s->duration > 0) t.duration = {s->duration * s->time_base.num, s->time_base.den, true};
    if (t.type == Track::Type::Video) {
      const AVRational rate = s->avg_frame_rate.num ? s->avg_frame_rate : s->r_frame_rate;
      t.nominalFrameRate = rate.den ? av_q2d(rate) : 0;
      t.naturalWidth = p->width;
      t.naturalHeight = p->height;
      // A zero numerator means the pixel shape is unknown, so square pixels are assumed. Only the
      // width is stretched: 720 pixels at 8:9 are shown as 640.
      const AVRational sar = p->sample_aspect_ratio.num ? p->sample_aspect_ratio : AVRational{1, 1};
      t.presentationWidth = p->width * av_q2d(sar);
      t.presentationHeight = p->height;
      t.preferredTransform = transformOf(s);
    } else {
      t.sampleRate = p->sample_rate;
      t.channels = p->ch_layout.nb_channels;
    }
    addMetadata(s->metadata, asset->metadata_);
    asset->tracks_.push_back(t);
  }
  if (asset->tracks_.empty()) return fail(error, file.string() + " holds no video or audio"), nullptr;
  addMetadata(format->metadata, asset->metadata_);
  asset->playable_ = true;
  return asset;
}

// The pointer leads into tracks_, so it must not outlive the asset.
const Track* Asset::firstTrack(Track::Type type) const {
  for (const Track& t : tracks_)
    if (t.type == type) return &t;
  return nullptr;
}

std::vector<MetadataItem> Asset::metadata(const std::string& keySpace) const {
  std::vector<MetadataItem> out;
  for (const MetadataItem& m : metadata_)
    if (m.keySpace == keySpace) out.push_back(m);
  return out;
}

std::optional<std::chrono::system_clock::time_point> Asset::creationDate() const {
  for (const MetadataItem& m : metadata_)
    if (m.key == "com.apple.quicktime.creationdate") return parseIsoDate(m.value);
  for (const MetadataItem& m : metadata_)
    if (m.key == "creationDate") return parseIsoDate(m.value);
  return std::nullopt;
}

void Asset::loadValuesAsynchronously(const std::vector<std::string>& keys,
                                     std::function<void(std::vector<KeyStatus>, std::string)> done) const {
  // The thread is detached and may outlive this asset, so it captures copies of the keys and the
  // path instead of this. `done` is called on that thread.
  std::thread([keys, done = std::move(done), file = file_] {
    std::string error;
    const auto again = Asset::open(file, &error);
    std::vector<KeyStatus> statuses;
    for (const std::string& key : keys) {
      const bool known = key == "tracks" || key == "duration" || key == "playable";
      statuses.push_back(again && known ? KeyStatus::Loaded : KeyStatus::Failed);
      // The text names only the first unknown key, and an error from open takes precedence. For
      // "tracks" and "x" the statuses are Loaded and Failed, with "unknown key x".
      if (!known && error.empty()) error = "unknown key " + key;
    }
    done(std::move(statuses), error);
  }).detach();
}

}  // namespace media
