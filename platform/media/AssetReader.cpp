#include "platform/media/AssetReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include "platform/image/PixelMemory.h"
#include "platform/media/FFmpegLog.h"

namespace media {
namespace {

std::string averror(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

struct AssetReader::Stream {
  int index = -1;
  AVCodecContext* decoder = nullptr;
  AVRational timeBase{1, 1};
  AVRational averageFrameRate{0, 1};  // copied: the container's streams change as it is read
  std::deque<AVPacket*> packets;
  bool drained = false;
  bool decoded = false;  // the decoder has given its last frame
  bool finished = false;
  std::string failure;  // why decoding this stream stopped, when it failed
  ~Stream() {
    for (AVPacket* p : packets) av_packet_free(&p);
    avcodec_free_context(&decoder);
  }
};

std::unique_ptr<AssetReader> AssetReader::create(const Asset& asset, std::string* error) {
  detail::quietFFmpeg();
  std::unique_ptr<AssetReader> reader(new AssetReader());
  if (const int code = avformat_open_input(&reader->format_, asset.file().c_str(), nullptr, nullptr); code < 0) {
    if (error) *error = "cannot open " + asset.file().string() + ": " + averror(code);
    return nullptr;
  }
  if (const int code = avformat_find_stream_info(reader->format_, nullptr); code < 0) {
    if (error) *error = "cannot read " + asset.file().string() + ": " + averror(code);
    return nullptr;
  }
  return reader;
}

AssetReader::~AssetReader() {
  stopDecodingAhead();
  video_.reset();
  audio_.reset();
  swr_free(&resampler_);
  avformat_close_input(&format_);
}

bool AssetReader::fail(const std::string& why) {
  status_ = Status::Failed;
  error_ = why;
  return false;
}

bool AssetReader::openDecoder(Stream& s, int index) {
  const AVStream* stream = format_->streams[index];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return fail(std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id));
  s.index = index;
  s.timeBase = stream->time_base;
  s.averageFrameRate = stream->avg_frame_rate;
  s.decoder = avcodec_alloc_context3(codec);
  if (!s.decoder || avcodec_parameters_to_context(s.decoder, stream->codecpar) < 0) return fail("cannot set up the decoder");
  s.decoder->thread_count = 0;  // as many threads as the decoder likes
  if (const int code = avcodec_open2(s.decoder, codec, nullptr); code < 0) return fail("cannot open the decoder: " + averror(code));
  return true;
}

void AssetReader::setVideoOutputSize(int width, int height) {
  outputSize_ = width > 0 && height > 0 ? std::uint64_t(width) << 32 | std::uint64_t(height) : 0;
}

bool AssetReader::addVideoOutput() {
  const int index = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return fail("the asset has no video track");
  video_ = std::make_unique<Stream>();
  return openDecoder(*video_, index);
}

bool AssetReader::addAudioOutput() {
  const int index = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) return fail("the asset has no audio track");
  audio_ = std::make_unique<Stream>();
  return openDecoder(*audio_, index);
}

bool AssetReader::startReading() {
  if (status_ == Status::Failed) return false;
  if (!video_ && !audio_) return fail("no outputs were added");
  if (range_.start.seconds() > 0)
    av_seek_frame(format_, -1, std::int64_t(range_.start.seconds() * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
  status_ = Status::Reading;
  return true;
}

bool AssetReader::fillQueueLocked(Stream& wanted) {
  while (wanted.packets.empty() && !endOfFile_) {
    AVPacket* packet = av_packet_alloc();
    const int code = av_read_frame(format_, packet);
    if (code == AVERROR_EOF) {
      av_packet_free(&packet);
      endOfFile_ = true;
      break;
    }
    if (code < 0) {
      av_packet_free(&packet);
      wanted.failure = "reading failed: " + averror(code);
      return false;
    }
    Stream* owner = video_ && packet->stream_index == video_->index   ? video_.get()
                    : audio_ && packet->stream_index == audio_->index ? audio_.get()
                                                                      : nullptr;
    if (owner)
      owner->packets.push_back(packet);
    else
      av_packet_free(&packet);
  }
  return true;
}

AssetReader::Feed AssetReader::feed(Stream& s) {
  AVPacket* packet = nullptr;
  {
    const std::lock_guard lock(demuxer_);
    if (!fillQueueLocked(s)) return Feed::Failed;
    if (!s.packets.empty()) {
      packet = s.packets.front();
      s.packets.pop_front();
    }
  }
  if (!packet) {
    if (s.drained) return Feed::Ended;
    avcodec_send_packet(s.decoder, nullptr);  // flush the decoder's last frames
    s.drained = true;
    return Feed::Fed;
  }
  const int sent = avcodec_send_packet(s.decoder, packet);
  av_packet_free(&packet);
  // A damaged packet is skipped; the decoder carries on with the next.
  if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
    s.failure = "decoding failed: " + averror(sent);
    return Feed::Failed;
  }
  return Feed::Fed;
}

std::optional<VideoSample> AssetReader::videoEnded() {
  video_->finished = true;
  if (!audio_ || audio_->finished) status_ = Status::Completed;
  return std::nullopt;
}

std::optional<AudioSample> AssetReader::audioEnded() {
  audio_->finished = true;
  if (!video_ || video_->finished) status_ = Status::Completed;
  return std::nullopt;
}

// Gives the stream's next decoded frame inside the time range and its time in seconds;
// false at the end of the stream or of the range, and on an error (recorded on the stream).
bool AssetReader::receiveFrameInRange(Stream& s, AVFrame* frame, double& pts) {
  for (;;) {
    const int received = avcodec_receive_frame(s.decoder, frame);
    if (received == 0) {
      pts = frame->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : frame->best_effort_timestamp * av_q2d(s.timeBase);
      if (range_.contains(pts)) return true;
      if (range_.duration.valid && pts >= range_.start.seconds() + range_.duration.seconds()) return false;
      continue;  // before the range
    }
    if (received == AVERROR_EOF) return false;
    if (received != AVERROR(EAGAIN)) {
      s.failure = "decoding failed: " + averror(received);
      return false;
    }
    if (feed(s) != Feed::Fed) return false;
  }
}

std::optional<VideoSample> AssetReader::copyNextVideoSample() {
  if (status_ != Status::Reading || !video_ || video_->finished) return std::nullopt;
  if (!videoThread_.joinable()) videoThread_ = std::thread([this] { decodeVideoAhead(); });
  DecodedVideo decoded;
  {
    std::unique_lock lock(aheadMutex_);
    aheadChanged_.wait(lock, [this] { return !ahead_.empty(); });
    decoded = std::move(ahead_.front());
    ahead_.pop_front();
  }
  aheadChanged_.notify_all();
  if (!decoded.failure.empty()) {
    fail(decoded.failure);
    return std::nullopt;
  }
  return decoded.sample ? std::move(decoded.sample) : videoEnded();
}

// Two frames wait decoded while the caller works on a third: enough to ride out a
// frame that takes longer to decode, at 8 MB a frame of 1080p.
constexpr std::size_t kVideoFramesAhead = 2;

// The video thread. A frame lasts until the next one starts. Containers store a nominal
// duration per packet, which in a variable-rate movie (or after B-frame reordering) is
// not the time the picture stays on screen, so each sample is held back until its
// successor is known. The last thing handed over is the end of the track or its failure;
// a failure loses the held frame, as the track stops there.
void AssetReader::decodeVideoAhead() {
  std::optional<VideoSample> held = decodeNextVideoSample();
  while (held) {
    std::optional<VideoSample> next = decodeNextVideoSample();
    if (!video_->failure.empty()) break;
    if (next) {
      const double gap = next->presentationTime.seconds() - held->presentationTime.seconds();
      if (gap > 0) held->duration = Time::seconds(gap, 90000);
    }
    if (!handOver({std::move(held), {}})) return;
    held = std::move(next);
  }
  handOver({std::nullopt, video_->failure});
}

bool AssetReader::handOver(DecodedVideo decoded) {
  {
    std::unique_lock lock(aheadMutex_);
    aheadChanged_.wait(lock, [this] { return closing_ || ahead_.size() < kVideoFramesAhead; });
    if (closing_) return false;
    ahead_.push_back(std::move(decoded));
  }
  aheadChanged_.notify_all();
  return true;
}

void AssetReader::stopDecodingAhead() {
  {
    const std::lock_guard lock(aheadMutex_);
    closing_ = true;
  }
  aheadChanged_.notify_all();
  if (videoThread_.joinable()) videoThread_.join();
}

std::optional<VideoSample> AssetReader::decodeNextVideoSample() {
  if (video_->decoded) return std::nullopt;
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  double pts = 0;
  if (!receiveFrameInRange(*video_, frame.get(), pts)) {
    video_->decoded = true;
    return std::nullopt;
  }
  // Convert straight into the pixel buffer: no further copy. Its memory comes from the
  // picture allocator, which hands the blocks of frames that are done with to the next
  // frames, instead of fresh pages that fault in one by one as the converter writes. Rows
  // are aligned and the block padded as FFmpeg's own frames are, for the converter's
  // vector code.
  constexpr std::size_t kAlign = 64;
  const std::uint64_t outputSize = outputSize_;
  const bool scaled = outputSize >> 32 > 0 && (outputSize & 0xffffffffu) > 0;
  const int width = scaled ? int(outputSize >> 32) : frame->width;
  const int height = scaled ? int(outputSize & 0xffffffffu) : frame->height;
  const std::size_t rowBytes = (std::size_t(width) * 4 + kAlign - 1) / kAlign * kAlign;
  std::shared_ptr<std::uint8_t[]> memory =
      img::allocatePictureBytes(rowBytes * std::size_t(height) + 2 * kAlign, false);
  if (!memory) {
    video_->failure = "cannot allocate a pixel buffer";
    return std::nullopt;
  }
  const auto address = reinterpret_cast<std::uintptr_t>(memory.get());
  std::uint8_t* const first = memory.get() + ((kAlign - address % kAlign) % kAlign);
  img::Bitmap pixels = img::Bitmap::wrap(first, width, height, rowBytes, img::PixelFormat::BGRA8,
                                         img::ColorSpace::SRGB, std::move(memory));
  if (!converter_.convert(*frame, pixels)) {
    video_->failure = "cannot convert the frame's pixel format";
    return std::nullopt;
  }
  VideoSample sample;
  sample.pixelBuffer = std::move(pixels);
  sample.presentationTime = Time::seconds(pts, 90000);
  const double duration = frame->pkt_duration > 0 ? frame->pkt_duration * av_q2d(video_->timeBase)
                                               : 1.0 / std::max(1.0, av_q2d(video_->averageFrameRate));
  sample.duration = Time::seconds(duration, 90000);
  return sample;
}

std::optional<AudioSample> AssetReader::copyNextAudioSample() {
  if (status_ != Status::Reading || !audio_ || audio_->finished) return std::nullopt;
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  double pts = 0;
  if (!receiveFrameInRange(*audio_, frame.get(), pts)) {
    if (!audio_->failure.empty()) {
      fail(audio_->failure);
      return std::nullopt;
    }
    return audioEnded();
  }
  AudioSample sample;
  sample.channels = frame->ch_layout.nb_channels;
  sample.sampleRate = frame->sample_rate;
  if (!resampler_) {
    // Linear PCM as the file has it: same rate and channels, float, interleaved.
    if (swr_alloc_set_opts2(&resampler_, &frame->ch_layout, AV_SAMPLE_FMT_FLT, frame->sample_rate, &frame->ch_layout,
                            AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0) {
      fail("cannot convert the audio");
      return std::nullopt;
    }
  }
  sample.pcm.resize(std::size_t(frame->nb_samples) * std::size_t(sample.channels));
  std::uint8_t* out = reinterpret_cast<std::uint8_t*>(sample.pcm.data());
  const int converted = swr_convert(resampler_, &out, frame->nb_samples,
                                    const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
  if (converted < 0) {
    fail("cannot convert the audio");
    return std::nullopt;
  }
  sample.pcm.resize(std::size_t(converted) * std::size_t(sample.channels));
  sample.presentationTime = Time::seconds(pts, sample.sampleRate);
  sample.duration = {converted, sample.sampleRate, true};
  return sample;
}

}  // namespace media
