/*
 * Encodes BGRA frames and float PCM into a QuickTime movie, written to a hidden partial file that
 * takes the destination's name once it is complete. Inputs and metadata must be in place before
 * startWriting, since the header describes them; then come the appends, and finishWriting drains
 * the encoders and renames the file. Appended media is converted to the encoder's format, encoded
 * on the calling thread and interleaved into one container. Both inputs share that container, so
 * appending, finishing and cancelling take mutex_. The status moves from Unknown to Writing and
 * ends as Completed, Failed or Cancelled; the last two leave no partial file behind.
 */
#include "platform/media/AssetWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <fcntl.h>
#include <unistd.h>

#include "platform/media/FFmpegLog.h"
#include "platform/media/YuvConversion.h"

namespace media {

namespace {

// Ticks of 1/90000 s give whole frame lengths at the usual rates: 3750 at 24 fps, 3600 at 25, 3000
// at 30, and 3003 at 30000/1001.
constexpr AVRational kVideoTimeBase{1, 90000};

std::string avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Frees a frame on whichever return path is taken, including the failures between allocating and
// encoding it.
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// FFmpeg's names for the common key space. A QuickTime movie's description atom is
// written from FFmpeg's "comment" (it has no key of its own there).
std::string containerKey(const MetadataItem& item) {
  // Keys from other key spaces pass through unchanged, so "com.apple.quicktime.creationdate" keeps
  // its full name, while a common "software" becomes "encoder".
  if (item.keySpace != "common") return item.key;
  if (item.key == "software") return "encoder";
  if (item.key == "description") return "comment";
  return item.key;
}

}  // namespace

struct AssetWriter::Encoder {
  AVCodecContext* context = nullptr;
  // Owned by the container (format_), which frees it; the destructor below leaves it alone.
  AVStream* stream = nullptr;
  AVPacket* packet = av_packet_alloc();
  // Atomic because isReadyForMoreMediaData reads it without taking mutex_ when a queued turn asks.
  std::atomic<bool> finished = false;
  ~Encoder() {
    avcodec_free_context(&context);
    av_packet_free(&packet);
  }
};

// Buffers of one size and format, handed out as bitmaps whose last copy returns the
// memory here instead of freeing it.
struct AssetWriter::PixelPool : std::enable_shared_from_this<PixelPool> {
  int width = 0, height = 0;
  std::mutex mutex;
  // Grows to as many buffers as were in use at the same time, then stays at that size.
  std::vector<std::unique_ptr<std::uint8_t[]>> free;

  img::Bitmap take() {
    std::unique_ptr<std::uint8_t[]> memory;
    {
      std::lock_guard lock(mutex);
      if (!free.empty()) {
        memory = std::move(free.back());
        free.pop_back();
      }
    }
    // A fresh block is zeroed, but a recycled one still holds its previous picture, so the caller
    // must paint the whole frame. A 1920×1080 buffer takes 1920 · 1080 · 4 = 8,294,400 bytes.
    if (!memory) memory.reset(new std::uint8_t[std::size_t(width) * height * 4]());
    std::uint8_t* pixels = memory.get();
    // Weak, so that a bitmap can outlive the writer: with the pool gone, the lock below fails and
    // `back` frees the memory as it leaves scope.
    std::weak_ptr<PixelPool> home = weak_from_this();
    std::shared_ptr<void> owner(memory.release(), [home](void* p) {
      std::unique_ptr<std::uint8_t[]> back(static_cast<std::uint8_t*>(p));
      if (auto pool = home.lock()) {
        std::lock_guard lock(pool->mutex);
        pool->free.push_back(std::move(back));
      }
    });
    return img::Bitmap::wrap(pixels, width, height, std::size_t(width) * 4, img::PixelFormat::BGRA8,
                             img::ColorSpace::SRGB, std::move(owner));
  }
};

// Checks the destination and sets up the container without touching the disk; the partial file is
// first created by startWriting.
std::unique_ptr<AssetWriter> AssetWriter::create(const std::filesystem::path& destination, WriterError* error) {
  detail::quietFFmpeg();
  auto report = [&](std::string description, std::string suggestion) -> std::unique_ptr<AssetWriter> {
    if (error) *error = {std::move(description), std::move(suggestion)};
    return nullptr;
  };
  std::error_code ec;
  if (std::filesystem::exists(destination, ec))
    return report("The movie could not be saved because a file named \"" + destination.filename().string() +
                      "\" already exists.",
                  "Choose another name or remove the existing file.");
  // A bare file name has an empty parent path, which stands for the current directory.
  const std::filesystem::path folder = destination.parent_path().empty() ? "." : destination.parent_path();
  if (!std::filesystem::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) != 0)
    return report("The movie could not be saved because the folder \"" + folder.string() + "\" cannot be written.",
                  "Check that the folder exists and that you may write to it.");
  std::unique_ptr<AssetWriter> writer(new AssetWriter);
  writer->destination_ = destination;
  // Kept in the destination's own folder so that the final rename stays within one file system.
  // "/out/a.mov" is written as "/out/.a.mov.partial".
  writer->partial_ = folder / ("." + destination.filename().string() + ".partial");
  // The format is named outright because the ".partial" extension gives FFmpeg nothing to guess it
  // from.
  if (avformat_alloc_output_context2(&writer->format_, nullptr, "mov", writer->partial_.c_str()) < 0)
    return report("The movie could not be created.", "Try again; if it keeps failing, restart the application.");
  return writer;
}

// A writer dropped in the middle of a movie counts as cancelled, so its partial file goes too. The
// file handle is closed separately because avformat_free_context does not close it.
AssetWriter::~AssetWriter() {
  if (status_ == Status::Writing) cancelWriting();
  sws_freeContext(scaler_);
  swr_free(&resampler_);
  if (fifo_) av_audio_fifo_free(fifo_);
  video_.reset();
  audio_.reset();
  if (format_) {
    if (format_->pb) avio_closep(&format_->pb);
    avformat_free_context(format_);
  }
}

// Keeps the first error: a later failure leaves error_ as it was. Returns false so that callers
// can return its result directly. It takes no lock itself; the append and finish paths call it
// with mutex_ already held.
bool AssetWriter::fail(const std::string& description, const std::string& suggestion) {
  if (status_ != Status::Failed) error_ = {description, suggestion};
  // Read before the status changes, because a partial file exists only while writing.
  const bool wasWriting = status_ == Status::Writing;
  status_ = Status::Failed;
  if (wasWriting) discardPartialFile();
  return false;
}

void AssetWriter::discardPartialFile() {
  // avio_closep also clears the pointer, so a later call or the destructor does not close the file
  // twice.
  if (format_ && format_->pb) avio_closep(&format_->pb);
  std::error_code ec;
  std::filesystem::remove(partial_, ec);
}

// Accepted once, and only before startWriting; otherwise it returns false without recording an
// error. video_ is assigned last, so a failed setup leaves no half-built input.
bool AssetWriter::addVideoInput(const VideoSettings& settings) {
  if (status_ != Status::Unknown || video_) return false;
  // 4:2:0 stores one chroma sample per 2×2 pixels and 4:2:2 one per horizontal pair, so odd sizes
  // are refused up front.
  if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 || settings.height % 2)
    return fail("The video size " + std::to_string(settings.width) + "×" + std::to_string(settings.height) +
                    " cannot be encoded.",
                "Use a width and height that are positive and even.");
  const char* name = settings.codec == VideoCodec::H264   ? "libx264"
                     : settings.codec == VideoCodec::HEVC ? "libx265"
                                                          : "prores_ks";
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (!codec) return fail(std::string("The ") + name + " encoder is not available.", "Install FFmpeg with that encoder.");
  auto e = std::make_unique<Encoder>();
  e->context = avcodec_alloc_context3(codec);
  AVCodecContext* c = e->context;
  c->width = settings.width;
  c->height = settings.height;
  c->time_base = kVideoTimeBase;
  c->thread_count = 0;  // as many threads as the encoder likes (FFmpeg's default is one)
  c->framerate = av_d2q(settings.expectedFrameRate > 0 ? settings.expectedFrameRate : 30, 100000);
  // A first guess at the frame length in ticks, used until two frames have shown the real spacing.
  // 29.97 fps gives 90000 / 29.97, rounded to 3003.
  videoFrameInterval_ = std::max<std::int64_t>(1, std::llround(kVideoTimeBase.den / av_q2d(c->framerate)));
  // These tags tell players how to decode the colours. They must agree with the pixel conversion,
  // which produces BT.709 in limited range.
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->colorspace = AVCOL_SPC_BT709;
  c->color_range = AVCOL_RANGE_MPEG;
  if (settings.codec == VideoCodec::ProRes422) {
    c->pix_fmt = AV_PIX_FMT_YUV422P10LE;
    av_opt_set(c->priv_data, "profile", "standard", 0);
  } else {
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // averageBitRate applies to H.264 and HEVC alone; zero or less means 10 Mbit/s. ProRes is not
    // given a rate.
    c->bit_rate = settings.averageBitRate > 0 ? settings.averageBitRate : 10'000'000;
    if (settings.codec == VideoCodec::HEVC) {
      c->profile = FF_PROFILE_HEVC_MAIN;
      av_opt_set(c->priv_data, "x265-params", "log-level=error", 0);
      c->codec_tag = MKTAG('h', 'v', 'c', '1');  // the tag players expect in QuickTime files
    }
  }
  // QuickTime keeps the codec's parameter sets in the file header rather than in the stream. The
  // flag has to be set before avcodec_open2, which generates them.
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (const int rc = avcodec_open2(c, codec, nullptr); rc < 0)
    return fail("The video encoder could not start (" + avError(rc) + ").", "Try another format or size.");
  e->stream = avformat_new_stream(format_, nullptr);
  avcodec_parameters_from_context(e->stream->codecpar, c);
  e->stream->time_base = kVideoTimeBase;
  const PreferredTransform& t = settings.transform;
  if (t != PreferredTransform{}) {
    // The display matrix is 3×3, row by row: 16.16 fixed point, except the last column, which is
    // 2.30, hence 1 << 30 for 1.0. A quarter turn with a=0, b=1, c=-1, d=0, tx=1080 is stored as
    // 0, 65536, 0, -65536, 0, 0, 70778880, 0, 1073741824.
    auto* m = reinterpret_cast<std::int32_t*>(av_stream_new_side_data(e->stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * 4));
    auto fixed = [](double v) { return std::int32_t(std::lround(v * 65536.0)); };
    m[0] = fixed(t.a), m[1] = fixed(t.b), m[2] = 0;
    m[3] = fixed(t.c), m[4] = fixed(t.d), m[5] = 0;
    m[6] = fixed(t.tx), m[7] = fixed(t.ty), m[8] = 1 << 30;
  }
  pool_ = std::make_shared<PixelPool>();
  pool_->width = settings.width;
  pool_->height = settings.height;
  // 4:2:0 frames are converted by bgraToYuv420, in vectors: swscale's converter takes about
  // 5 ms a 1080p frame, on the thread that feeds the encoder. ProRes' 10-bit 4:2:2 goes
  // through swscale.
  if (c->pix_fmt != AV_PIX_FMT_YUV420P) {
    scaler_ = sws_getContext(settings.width, settings.height, AV_PIX_FMT_BGRA, settings.width, settings.height,
                             c->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    // Full-range RGB in (1), limited-range BT.709 out (0), with neutral brightness, contrast and
    // saturation (1 << 16 is 1.0). Without this call swscale would use its default BT.601 matrix,
    // contradicting the colour tags set above.
    sws_setColorspaceDetails(scaler_, sws_getCoefficients(SWS_CS_ITU709), 1, sws_getCoefficients(SWS_CS_ITU709), 0,
                             0, 1 << 16, 1 << 16);
  }
  video_ = std::move(e);
  return true;
}

bool AssetWriter::addAudioInput(const AudioSettings& settings) {
  if (status_ != Status::Unknown || audio_) return false;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) return fail("The AAC encoder is not available.", "Install FFmpeg with its AAC encoder.");
  auto e = std::make_unique<Encoder>();
  e->context = avcodec_alloc_context3(codec);
  AVCodecContext* c = e->context;
  c->sample_rate = settings.sampleRate;
  c->sample_fmt = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_default(&c->ch_layout, settings.channels);
  c->bit_rate = settings.bitRate;
  // One tick per sample, so audio timestamps are plain sample counts.
  c->time_base = {1, settings.sampleRate};
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (const int rc = avcodec_open2(c, codec, nullptr); rc < 0)
    return fail("The audio encoder could not start (" + avError(rc) + ").", "Try again without sound.");
  e->stream = avformat_new_stream(format_, nullptr);
  avcodec_parameters_from_context(e->stream->codecpar, c);
  e->stream->time_base = c->time_base;
  // frame_size is known only after avcodec_open2. Four frames is just the starting capacity; the
  // queue grows when more is written.
  fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, settings.channels, c->frame_size * 4);
  audio_ = std::move(e);
  return true;
}

bool AssetWriter::startWriting() {
  if (status_ != Status::Unknown) return false;
  if (!video_ && !audio_) return fail("The movie has nothing to write.", "Add a video or audio input.");
  bool quickTimeKeys = false;
  for (const MetadataItem& item : metadata_) {
    av_dict_set(&format_->metadata, containerKey(item).c_str(), item.value.c_str(), 0);
    // A single QuickTime item is enough to switch the whole movie to "mdta" metadata.
    quickTimeKeys |= item.keySpace == "quicktime";
  }
  AVDictionary* options = nullptr;
  // QuickTime keys such as the creation date only survive as "mdta" items.
  if (quickTimeKeys) av_dict_set(&options, "movflags", "use_metadata_tags", 0);
  int rc = avio_open(&format_->pb, partial_.c_str(), AVIO_FLAG_WRITE);
  // Initialised apart from writing the header, so that the "encoder" entry can be replaced in
  // between; once the header is out, the change would come too late.
  if (rc >= 0) rc = avformat_init_output(format_, &options);
  // The muxer names FFmpeg as the encoding software; the movie's own software item wins.
  for (const MetadataItem& item : metadata_)
    if (containerKey(item) == "encoder") av_dict_set(&format_->metadata, "encoder", item.value.c_str(), 0);
  if (rc >= 0) rc = avformat_write_header(format_, nullptr);
  av_dict_free(&options);
  if (rc < 0) {
    status_ = Status::Writing;  // so that the partial file is removed
    return fail("The movie could not be started (" + avError(rc) + ").", "Check that there is room on the disk.");
  }
  status_ = Status::Writing;
  return true;
}

// Empty when there is no video input, as the pool is created with it.
img::Bitmap AssetWriter::makePixelBuffer() { return pool_ ? pool_->take() : img::Bitmap(); }

bool AssetWriter::isReadyForMoreMediaData(Input input) const {
  const auto& e = input == Input::Video ? video_ : audio_;
  // Says nothing about a backlog, since appending encodes before it returns. It turns false for
  // good once the input is finished or the writer has failed, completed or been cancelled.
  return status_ == Status::Writing && e && !e->finished;
}

// Sends one frame, or null to flush, then writes out whatever packets are ready. One frame may
// yield none or several, as encoders hold frames back for reordering. Running dry (EAGAIN) and
// being fully flushed (EOF) both count as success. The caller holds mutex_.
bool AssetWriter::encode(Encoder& e, AVFrame* frame) {
  int rc = avcodec_send_frame(e.context, frame);
  while (rc >= 0) {
    rc = avcodec_receive_packet(e.context, e.packet);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) break;
    // The movie's last frame lasts as long as the frames before it did.
    if (&e == video_.get() && e.packet->duration <= 0) e.packet->duration = videoFrameInterval_;
    // The muxer may have replaced the stream's time base when it was initialised, so packet times
    // are converted from the encoder's.
    av_packet_rescale_ts(e.packet, e.context->time_base, e.stream->time_base);
    e.packet->stream_index = e.stream->index;
    // Takes over the packet's data and leaves the packet blank, ready for the next receive.
    rc = av_interleaved_write_frame(format_, e.packet);
  }
  if (rc == AVERROR(ENOSPC)) return fail("The movie could not be saved because the disk is full.", "Free some space and export again.");
  return fail("The movie could not be written (" + avError(rc) + ").", "Check the disk and export again.");
}

bool AssetWriter::appendPixelBuffer(const img::Bitmap& buffer, Time presentationTime) {
  std::lock_guard lock(mutex_);
  if (!isReadyForMoreMediaData(Input::Video)) return false;
  const AVCodecContext* c = video_->context;
  if (buffer.width() != c->width || buffer.height() != c->height || buffer.format() != img::PixelFormat::BGRA8)
    return fail("A video frame does not match the movie's size or pixel format.", "Render frames at the export size.");
  const double seconds = presentationTime.seconds() - sessionStart_;
  // Frames from before the session start are dropped but reported as accepted, so the caller
  // carries on with the next one.
  if (seconds < 0) return true;
  FramePtr frame(av_frame_alloc());
  frame->format = c->pix_fmt;
  frame->width = c->width;
  frame->height = c->height;
  frame->color_primaries = c->color_primaries;
  frame->color_trc = c->color_trc;
  frame->colorspace = c->colorspace;
  frame->color_range = c->color_range;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return fail("Out of memory while writing the movie.", "Close other applications and try again.");
  if (c->pix_fmt == AV_PIX_FMT_YUV420P) {
    bgraToYuv420(buffer.data(), buffer.rowBytes(), c->width, c->height,
                 {frame->data[0], frame->data[1], frame->data[2], frame->linesize[0], frame->linesize[1],
                  frame->linesize[2]});
  } else {
    const std::uint8_t* source[1] = {buffer.data()};
    const int stride[1] = {int(buffer.rowBytes())};
    sws_scale(scaler_, source, stride, 0, c->height, frame->data, frame->linesize);
  }
  // Half a second into the session becomes tick 45000.
  frame->pts = std::llround(seconds * kVideoTimeBase.den / kVideoTimeBase.num);
  // Follows the actual spacing: tick 45000 after 42000 gives 3000. A timestamp that does not
  // advance leaves the previous interval in place.
  if (lastVideoPts_ >= 0 && frame->pts > lastVideoPts_) videoFrameInterval_ = frame->pts - lastVideoPts_;
  lastVideoPts_ = frame->pts;
  return encode(*video_, frame.get());
}

// Converts a buffer to the encoder's rate, channels and planar layout, queues it, and encodes as
// many whole frames as the queue then holds.
bool AssetWriter::appendAudio(const AudioSample& sample) {
  std::lock_guard lock(mutex_);
  if (!isReadyForMoreMediaData(Input::Audio)) return false;
  if (sample.channels <= 0 || sample.sampleRate <= 0) return fail("An audio buffer has no format.", "Check the audio source.");
  const AVCodecContext* c = audio_->context;
  // Built on the first buffer and again whenever the source's rate or channel count changes.
  if (!resampler_ || resamplerRate_ != sample.sampleRate || resamplerChannels_ != sample.channels) {
    swr_free(&resampler_);
    AVChannelLayout in{};
    av_channel_layout_default(&in, sample.channels);
    swr_alloc_set_opts2(&resampler_, &audio_->context->ch_layout, AV_SAMPLE_FMT_FLTP, c->sample_rate, &in, AV_SAMPLE_FMT_FLT,
                        sample.sampleRate, 0, nullptr);
    if (!resampler_ || swr_init(resampler_) < 0) return fail("The sound could not be converted.", "Try again without sound.");
    resamplerRate_ = sample.sampleRate;
    resamplerChannels_ = sample.channels;
  }
  // Only the first buffer's time is used; positions after that come from counting samples, so
  // audio must arrive in order and without gaps. A first buffer 0.5 s into the session at 48 kHz
  // starts at sample 24000, and one from before the session starts at 0.
  if (audioStart_ < 0) {
    // Audio that starts later than the session starts later in the movie too.
    audioStart_ = std::max<std::int64_t>(0, std::llround((sample.presentationTime.seconds() - sessionStart_) * c->sample_rate));
    audioSamplesWritten_ = audioStart_;
  }
  // Samples per channel: 2048 interleaved stereo floats are 1024 frames.
  const int frames = int(sample.pcm.size() / sample.channels);
  // An upper bound that includes samples still held in the resampler; `converted` is the real
  // count. Each plane has at least one element, so its data pointer is valid even at a capacity of
  // 0.
  const int capacity = swr_get_out_samples(resampler_, frames);
  std::vector<std::vector<float>> planes(c->ch_layout.nb_channels, std::vector<float>(std::max(capacity, 1)));
  std::vector<std::uint8_t*> out;
  for (auto& p : planes) out.push_back(reinterpret_cast<std::uint8_t*>(p.data()));
  const std::uint8_t* in[1] = {reinterpret_cast<const std::uint8_t*>(sample.pcm.data())};
  const int converted = swr_convert(resampler_, out.data(), capacity, in, frames);
  if (converted < 0) return fail("The sound could not be converted.", "Try again without sound.");
  av_audio_fifo_write(fifo_, reinterpret_cast<void**>(out.data()), converted);
  return encodeQueuedAudio(false);
}

// Encodes whole encoder frames from the queue; at the end, the short remainder too.
bool AssetWriter::encodeQueuedAudio(bool flush) {
  // The encoder takes fixed-size frames, whereas the resampler returns varying amounts. With a
  // frame_size of 1024 and 2500 samples queued, two frames are encoded and 452 samples wait;
  // flushing sends those as a last, shorter frame.
  const AVCodecContext* c = audio_->context;
  while (av_audio_fifo_size(fifo_) >= c->frame_size || (flush && av_audio_fifo_size(fifo_) > 0)) {
    FramePtr frame(av_frame_alloc());
    frame->nb_samples = std::min(c->frame_size, av_audio_fifo_size(fifo_));
    frame->format = c->sample_fmt;
    frame->sample_rate = c->sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
    if (av_frame_get_buffer(frame.get(), 0) < 0) return fail("Out of memory while writing the movie.", "Close other applications and try again.");
    av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->data), frame->nb_samples);
    frame->pts = audioSamplesWritten_;
    audioSamplesWritten_ += frame->nb_samples;
    if (!encode(*audio_, frame.get())) return false;
  }
  return true;
}

void AssetWriter::requestMediaDataWhenReady(Input input, dispatch::Queue& queue, std::function<void()> more) {
  // Each turn is a separate block so that other work on the queue (and the other
  // input's queue) interleaves with this one.
  auto turn = std::make_shared<std::function<void()>>();
  *turn = [this, input, &queue, more = std::move(more), weak = std::weak_ptr(turn)] {
    if (!isReadyForMoreMediaData(input)) return;
    more();
    // Asked again after `more`, which may have finished the input or run into a failure; the chain
    // then ends by itself.
    if (auto next = weak.lock(); next && isReadyForMoreMediaData(input)) queue.async([next] { (*next)(); });
  };
  queue.async([turn] { (*turn)(); });
}

// Only closes the input to further data. Its encoder is drained later, in finishWriting.
void AssetWriter::markAsFinished(Input input) {
  std::lock_guard lock(mutex_);
  auto& e = input == Input::Video ? video_ : audio_;
  if (e) e->finished = true;
}

// Runs to the end on the calling thread. When the writer is not writing, for example after a
// failure, it does nothing but report the current status.
void AssetWriter::finishWriting(const std::function<void(Status)>& done) {
  {
    std::lock_guard lock(mutex_);
    if (status_ == Status::Writing) {
      if (video_) video_->finished = true;
      if (audio_) audio_->finished = true;
      bool ok = true;
      // Queued samples go in before the null frame, because an encoder accepts no more input once
      // it is flushed. Both encoders must be drained before the trailer, which indexes the packets
      // written.
      if (audio_) ok = encodeQueuedAudio(true) && encode(*audio_, nullptr);
      if (ok && video_) ok = encode(*video_, nullptr);
      if (ok) {
        int rc = av_write_trailer(format_);
        // Closing writes out buffered data, so a full disk may first show up here. The status is
        // still Writing, so fail also removes the partial file.
        if (rc >= 0) rc = avio_closep(&format_->pb);
        if (rc < 0) {
          fail("The movie could not be completed (" + avError(rc) + ").", "Check that there is room on the disk.");
        } else if (::renameat2(AT_FDCWD, partial_.c_str(), AT_FDCWD, destination_.c_str(), RENAME_NOREPLACE) != 0) {
          // Never replaces a file that appeared under the name while the movie was written.
          if (errno == EEXIST)
            fail("The movie could not be saved because a file named \"" + destination_.filename().string() +
                     "\" appeared while it was written.",
                 "Choose another name and export again.");
          else
            fail("The movie could not be moved into place (" + std::string(std::strerror(errno)) + ").",
                 "Check the folder and export again.");
        } else {
          status_ = Status::Completed;
        }
      }
    }
  }
  // Called after mutex_ is released, so that the callback may use the writer.
  if (done) done(status_);
}

// Waits for an append in progress, then deletes the partial file; later appends return false. It
// has no effect in any other state, so a completed movie stays where it is.
void AssetWriter::cancelWriting() {
  std::lock_guard lock(mutex_);
  if (status_ != Status::Writing) return;
  discardPartialFile();
  status_ = Status::Cancelled;
}

}  // namespace media
