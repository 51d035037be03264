// FFmpeg's libraries are opened when a movie is first touched, not when the program
// starts: with everything they pull in they are some hundred and thirty shared objects,
// about 70 ms of start-up for every command that never reads or writes a movie. The
// functions the media layer calls are defined here and hand over to the library's own,
// looked up on first call.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Each wrapper below names one of these five libraries and its own function name; resolve() turns
// that pair into a pointer through handle(), and the wrapper keeps the pointer for later calls.
// The value doubles as an index into both kSonames and the handle table, so the order here must
// match the order of the sonames: Format is 2, and slot 2 holds libavformat. A library added here
// needs a soname in the same place and both array sizes raised from 5.
enum class Library { Util, Codec, Format, Scale, Resample };

// The sonames of the versions the program was built against.
constexpr std::array<const char*, 5> kSonames = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR)};

// A program that was linked against FFmpeg would not have started without it; one that
// opens it late stops here, with the reason, when it first needs it.
[[noreturn]] void missing(const char* what, const char* why) {
  // Goes to stderr directly rather than through av_log, which would itself need a library that may
  // be the one that failed to open.
  std::fprintf(stderr, "orvane: FFmpeg's %s cannot be used (%s); install FFmpeg's libraries.\n", what, why);
  // Not returning is what lets handle() and resolve() promise a usable pointer, so no wrapper has
  // to test for null before it calls.
  std::abort();
}

// Opens a library the first time it is asked for and hands back the same handle afterwards.
// Nothing here closes a handle: the function pointers kept by the wrappers, and pointers to the
// libraries' own static data given to callers, stay valid only while the libraries stay loaded.
void* handle(Library library) {
  static std::array<void*, 5> handles{};
  // The static in each wrapper guards only that wrapper's lookup. Two threads making their first
  // calls to two different functions can arrive here together, and this lock keeps them from
  // racing on the same slot.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // A reference, so that the assignment below fills the table and not a local copy.
  void*& h = handles[std::size_t(library)];
  if (!h) {
    // The soname carries the major version, so an installed library of another major does not
    // match and counts as absent. That matters because callers read and write FFmpeg's structs
    // directly, with the layout of the headers they were compiled with.
    const char* soname = kSonames[std::size_t(library)];
    // RTLD_NOW binds the library's undefined symbols at once, so a broken installation fails here
    // and not in the middle of an export. RTLD_LOCAL keeps its names out of the lookup scope of
    // objects loaded later. The name has no slash, so the dynamic linker's usual search path
    // applies.
    h = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    // dlerror() must be read before another dl call, which would replace or clear its message.
    if (!h) missing(soname, dlerror());
  }
  return h;
}

// Finds one function by name and gives it the pointer type asked for. The compiler cannot check
// the string against Function: a wrapper with another function's name in its string would build
// and then call that function with the wrong arguments.
template <class Function>
Function resolve(Library library, const char* name) {
  // The search starts from the library's handle, not the global scope, where it could find the
  // wrapper of the same name in this program and make it call itself without end. dlsym also looks
  // in the libraries that this one depends on, so a Util name asked of Codec would still be found,
  // but a Codec name asked of Util would not.
  void* symbol = dlsym(handle(library), name);
  // A function has no null address, so null can only mean that the name was not found.
  if (!symbol) missing(name, "not in the library");
  // POSIX allows a function's address to travel through void*, which the C++ standard alone leaves
  // to the implementation.
  return reinterpret_cast<Function>(symbol);
}

}  // namespace

extern "C" {

// The pattern for all the wrappers: the same C name and signature as in FFmpeg's header, so
// callers compile and link as if against the library. A signature that differs from the header's
// in its parameters or result is rejected as a conflicting C declaration. A further FFmpeg
// function used by the media layer needs a wrapper here, or the link fails.
AVAudioFifo *av_audio_fifo_alloc(enum AVSampleFormat sample_fmt, int channels, int nb_samples) {
  // A function's static is initialised once, even when several threads make the first call
  // together; later calls cost a check and an indirect call. decltype does not evaluate its
  // operand, so naming the wrapper inside itself calls nothing.
  static const auto real = resolve<decltype(&::av_audio_fifo_alloc)>(Library::Util, "av_audio_fifo_alloc");
  return real(sample_fmt, channels, nb_samples);
}

// Even a free with nothing to free opens the library if it is the first call, so clean-up that
// should not load FFmpeg has to test its pointer first.
void av_audio_fifo_free(AVAudioFifo *af) {
  static const auto real = resolve<decltype(&::av_audio_fifo_free)>(Library::Util, "av_audio_fifo_free");
  real(af);
}

// Results pass through untouched, FFmpeg's negative error codes included. Only an absent library
// or function ends the program; a failed operation is the caller's to handle.
int av_audio_fifo_read(AVAudioFifo *af, void **data, int nb_samples) {
  static const auto real = resolve<decltype(&::av_audio_fifo_read)>(Library::Util, "av_audio_fifo_read");
  return real(af, data, nb_samples);
}

int av_audio_fifo_size(AVAudioFifo *af) {
  static const auto real = resolve<decltype(&::av_audio_fifo_size)>(Library::Util, "av_audio_fifo_size");
  return real(af);
}

int av_audio_fifo_write(AVAudioFifo *af, void **data, int nb_samples) {
  static const auto real = resolve<decltype(&::av_audio_fifo_write)>(Library::Util, "av_audio_fifo_write");
  return real(af, data, nb_samples);
}

int av_channel_layout_copy(AVChannelLayout *dst, const AVChannelLayout *src) {
  static const auto real = resolve<decltype(&::av_channel_layout_copy)>(Library::Util, "av_channel_layout_copy");
  return real(dst, src);
}

void av_channel_layout_default(AVChannelLayout *ch_layout, int nb_channels) {
  static const auto real = resolve<decltype(&::av_channel_layout_default)>(Library::Util, "av_channel_layout_default");
  real(ch_layout, nb_channels);
}

AVRational av_d2q(double d, int max) {
  static const auto real = resolve<decltype(&::av_d2q)>(Library::Util, "av_d2q");
  return real(d, max);
}

void av_dict_free(AVDictionary **m) {
  static const auto real = resolve<decltype(&::av_dict_free)>(Library::Util, "av_dict_free");
  real(m);
}

AVDictionaryEntry *av_dict_get(const AVDictionary *m, const char *key, const AVDictionaryEntry *prev, int flags) {
  static const auto real = resolve<decltype(&::av_dict_get)>(Library::Util, "av_dict_get");
  return real(m, key, prev, flags);
}

int av_dict_set(AVDictionary **pm, const char *key, const char *value, int flags) {
  static const auto real = resolve<decltype(&::av_dict_set)>(Library::Util, "av_dict_set");
  return real(pm, key, value, flags);
}

// The av_ prefix does not tell which library a function lives in: this one is in libavformat, the
// packet functions are in libavcodec, and the frame and dictionary functions are in libavutil. A
// wrong choice may show only when the wrapper is first called.
int av_find_best_stream(AVFormatContext *ic, enum AVMediaType type, int wanted_stream_nb, int related_stream, const AVCodec **decoder_ret, int flags) {
  static const auto real = resolve<decltype(&::av_find_best_stream)>(Library::Format, "av_find_best_stream");
  return real(ic, type, wanted_stream_nb, related_stream, decoder_ret, flags);
}

AVFrame *av_frame_alloc(void) {
  static const auto real = resolve<decltype(&::av_frame_alloc)>(Library::Util, "av_frame_alloc");
  return real();
}

void av_frame_free(AVFrame **frame) {
  static const auto real = resolve<decltype(&::av_frame_free)>(Library::Util, "av_frame_free");
  real(frame);
}

int av_frame_get_buffer(AVFrame *frame, int align) {
  static const auto real = resolve<decltype(&::av_frame_get_buffer)>(Library::Util, "av_frame_get_buffer");
  return real(frame, align);
}

// No lock is held during the call itself, so threads that write to one muxer must take turns by a
// lock of their own.
int av_interleaved_write_frame(AVFormatContext *s, AVPacket *pkt) {
  static const auto real = resolve<decltype(&::av_interleaved_write_frame)>(Library::Format, "av_interleaved_write_frame");
  return real(s, pkt);
}

// The level is a global inside libavutil, and the other libraries share that one loaded copy, so a
// single call covers them all. Calling it at program start would load libavutil there and then.
void av_log_set_level(int level) {
  static const auto real = resolve<decltype(&::av_log_set_level)>(Library::Util, "av_log_set_level");
  real(level);
}

int av_opt_set (void *obj, const char *name, const char *val, int search_flags) {
  static const auto real = resolve<decltype(&::av_opt_set)>(Library::Util, "av_opt_set");
  return real(obj, name, val, search_flags);
}

// The descriptor belongs to a table inside libavutil; callers do not free it.
const AVPixFmtDescriptor *av_pix_fmt_desc_get(enum AVPixelFormat pix_fmt) {
  static const auto real = resolve<decltype(&::av_pix_fmt_desc_get)>(Library::Util, "av_pix_fmt_desc_get");
  return real(pix_fmt);
}

AVPacket *av_packet_alloc(void) {
  static const auto real = resolve<decltype(&::av_packet_alloc)>(Library::Codec, "av_packet_alloc");
  return real();
}

void av_packet_free(AVPacket **pkt) {
  static const auto real = resolve<decltype(&::av_packet_free)>(Library::Codec, "av_packet_free");
  real(pkt);
}

// For example, a timestamp of 3 in units of 1/30 becomes 60 in units of 1/600.
void av_packet_rescale_ts(AVPacket *pkt, AVRational tb_src, AVRational tb_dst) {
  static const auto real = resolve<decltype(&::av_packet_rescale_ts)>(Library::Codec, "av_packet_rescale_ts");
  real(pkt, tb_src, tb_dst);
}

int av_read_frame(AVFormatContext *s, AVPacket *pkt) {
  static const auto real = resolve<decltype(&::av_read_frame)>(Library::Format, "av_read_frame");
  return real(s, pkt);
}

int av_seek_frame(AVFormatContext *s, int stream_index, int64_t timestamp, int flags) {
  static const auto real = resolve<decltype(&::av_seek_frame)>(Library::Format, "av_seek_frame");
  return real(s, stream_index, timestamp, flags);
}

// Here decltype also sees the declaration this definition makes, so a header without this function
// need not stop the build; the lack would then show as an abort on the first call.
uint8_t *av_stream_get_side_data(const AVStream *stream, enum AVPacketSideDataType type, size_t *size) {
  static const auto real = resolve<decltype(&::av_stream_get_side_data)>(Library::Format, "av_stream_get_side_data");
  return real(stream, type, size);
}

uint8_t *av_stream_new_side_data(AVStream *stream, enum AVPacketSideDataType type, size_t size) {
  static const auto real = resolve<decltype(&::av_stream_new_side_data)>(Library::Format, "av_stream_new_side_data");
  return real(stream, type, size);
}

int av_strerror(int errnum, char *errbuf, size_t errbuf_size) {
  static const auto real = resolve<decltype(&::av_strerror)>(Library::Util, "av_strerror");
  return real(errnum, errbuf, errbuf_size);
}

int av_write_trailer(AVFormatContext *s) {
  static const auto real = resolve<decltype(&::av_write_trailer)>(Library::Format, "av_write_trailer");
  return real(s);
}

AVCodecContext *avcodec_alloc_context3(const AVCodec *codec) {
  static const auto real = resolve<decltype(&::avcodec_alloc_context3)>(Library::Codec, "avcodec_alloc_context3");
  return real(codec);
}

const AVCodec *avcodec_find_decoder(enum AVCodecID id) {
  static const auto real = resolve<decltype(&::avcodec_find_decoder)>(Library::Codec, "avcodec_find_decoder");
  return real(id);
}

const AVCodec *avcodec_find_encoder(enum AVCodecID id) {
  static const auto real = resolve<decltype(&::avcodec_find_encoder)>(Library::Codec, "avcodec_find_encoder");
  return real(id);
}

// A null result means that this build of libavcodec lacks the encoder. That is an ordinary answer
// passed to the caller, unlike a missing function, which aborts.
const AVCodec *avcodec_find_encoder_by_name(const char *name) {
  static const auto real = resolve<decltype(&::avcodec_find_encoder_by_name)>(Library::Codec, "avcodec_find_encoder_by_name");
  return real(name);
}

void avcodec_free_context(AVCodecContext **avctx) {
  static const auto real = resolve<decltype(&::avcodec_free_context)>(Library::Codec, "avcodec_free_context");
  real(avctx);
}

const char *avcodec_get_name(enum AVCodecID id) {
  static const auto real = resolve<decltype(&::avcodec_get_name)>(Library::Codec, "avcodec_get_name");
  return real(id);
}

int avcodec_open2(AVCodecContext *avctx, const AVCodec *codec, AVDictionary **options) {
  static const auto real = resolve<decltype(&::avcodec_open2)>(Library::Codec, "avcodec_open2");
  return real(avctx, codec, options);
}

int avcodec_parameters_from_context(AVCodecParameters *par, const AVCodecContext *codec) {
  static const auto real = resolve<decltype(&::avcodec_parameters_from_context)>(Library::Codec, "avcodec_parameters_from_context");
  return real(par, codec);
}

int avcodec_parameters_to_context(AVCodecContext *codec, const AVCodecParameters *par) {
  static const auto real = resolve<decltype(&::avcodec_parameters_to_context)>(Library::Codec, "avcodec_parameters_to_context");
  return real(codec, par);
}

int avcodec_receive_frame(AVCodecContext *avctx, AVFrame *frame) {
  static const auto real = resolve<decltype(&::avcodec_receive_frame)>(Library::Codec, "avcodec_receive_frame");
  return real(avctx, frame);
}

int avcodec_receive_packet(AVCodecContext *avctx, AVPacket *avpkt) {
  static const auto real = resolve<decltype(&::avcodec_receive_packet)>(Library::Codec, "avcodec_receive_packet");
  return real(avctx, avpkt);
}

// A null frame is passed on as it is; it tells the encoder that no more input follows and starts
// the draining of its delayed packets.
int avcodec_send_frame(AVCodecContext *avctx, const AVFrame *frame) {
  static const auto real = resolve<decltype(&::avcodec_send_frame)>(Library::Codec, "avcodec_send_frame");
  return real(avctx, frame);
}

int avcodec_send_packet(AVCodecContext *avctx, const AVPacket *avpkt) {
  static const auto real = resolve<decltype(&::avcodec_send_packet)>(Library::Codec, "avcodec_send_packet");
  return real(avctx, avpkt);
}

int avformat_alloc_output_context2(AVFormatContext **ctx, const AVOutputFormat *oformat, const char *format_name, const char *filename) {
  static const auto real = resolve<decltype(&::avformat_alloc_output_context2)>(Library::Format, "avformat_alloc_output_context2");
  return real(ctx, oformat, format_name, filename);
}

void avformat_close_input(AVFormatContext **s) {
  static const auto real = resolve<decltype(&::avformat_close_input)>(Library::Format, "avformat_close_input");
  real(s);
}

int avformat_find_stream_info(AVFormatContext *ic, AVDictionary **options) {
  static const auto real = resolve<decltype(&::avformat_find_stream_info)>(Library::Format, "avformat_find_stream_info");
  return real(ic, options);
}

// Frees the context but does not close an output file opened with avio_open; that needs
// avio_closep first, while the context still holds the pointer.
void avformat_free_context(AVFormatContext *s) {
  static const auto real = resolve<decltype(&::avformat_free_context)>(Library::Format, "avformat_free_context");
  real(s);
}

AVStream *avformat_new_stream(AVFormatContext *s, const AVCodec *c) {
  static const auto real = resolve<decltype(&::avformat_new_stream)>(Library::Format, "avformat_new_stream");
  return real(s, c);
}

int avformat_open_input(AVFormatContext **ps, const char *url, const AVInputFormat *fmt, AVDictionary **options) {
  static const auto real = resolve<decltype(&::avformat_open_input)>(Library::Format, "avformat_open_input");
  return real(ps, url, fmt, options);
}

int avformat_init_output(AVFormatContext *s, AVDictionary **options) {
  static const auto real = resolve<decltype(&::avformat_init_output)>(Library::Format, "avformat_init_output");
  return real(s, options);
}

int avformat_write_header(AVFormatContext *s, AVDictionary **options) {
  static const auto real = resolve<decltype(&::avformat_write_header)>(Library::Format, "avformat_write_header");
  return real(s, options);
}

int avio_closep(AVIOContext **s) {
  static const auto real = resolve<decltype(&::avio_closep)>(Library::Format, "avio_closep");
  return real(s);
}

int avio_open(AVIOContext **s, const char *url, int flags) {
  static const auto real = resolve<decltype(&::avio_open)>(Library::Format, "avio_open");
  return real(s, url, flags);
}

// The compiler checks the forwarded arguments by type only. Neighbours of one type, such as
// in_sample_rate and log_offset, could be swapped without a complaint, so keep the order of the
// signature.
int swr_alloc_set_opts2(struct SwrContext **ps, AVChannelLayout *out_ch_layout, enum AVSampleFormat out_sample_fmt, int out_sample_rate, AVChannelLayout *in_ch_layout, enum AVSampleFormat in_sample_fmt, int in_sample_rate, int log_offset, void *log_ctx) {
  static const auto real = resolve<decltype(&::swr_alloc_set_opts2)>(Library::Resample, "swr_alloc_set_opts2");
  return real(ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate, log_offset, log_ctx);
}

int swr_convert(struct SwrContext *s, uint8_t **out, int out_count, const uint8_t **in , int in_count) {
  static const auto real = resolve<decltype(&::swr_convert)>(Library::Resample, "swr_convert");
  return real(s, out, out_count, in, in_count);
}

void swr_free(struct SwrContext **s) {
  static const auto real = resolve<decltype(&::swr_free)>(Library::Resample, "swr_free");
  real(s);
}

int swr_get_out_samples(struct SwrContext *s, int in_samples) {
  static const auto real = resolve<decltype(&::swr_get_out_samples)>(Library::Resample, "swr_get_out_samples");
  return real(s, in_samples);
}

int swr_init(struct SwrContext *s) {
  static const auto real = resolve<decltype(&::swr_init)>(Library::Resample, "swr_init");
  return real(s);
}

// Takes the pointer itself and not its address, so unlike swr_free it cannot clear the caller's
// variable, which must not be used afterwards.
void sws_freeContext(struct SwsContext *swsContext) {
  static const auto real = resolve<decltype(&::sws_freeContext)>(Library::Scale, "sws_freeContext");
  real(swsContext);
}

// May free the context passed in and return another, so the caller has to keep the result in place
// of the old pointer.
struct SwsContext *sws_getCachedContext(struct SwsContext *context, int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter *srcFilter, SwsFilter *dstFilter, const double *param) {
  static const auto real = resolve<decltype(&::sws_getCachedContext)>(Library::Scale, "sws_getCachedContext");
  return real(context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param);
}

const int *sws_getCoefficients(int colorspace) {
  static const auto real = resolve<decltype(&::sws_getCoefficients)>(Library::Scale, "sws_getCoefficients");
  return real(colorspace);
}

struct SwsContext *sws_getContext(int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter *srcFilter, SwsFilter *dstFilter, const double *param) {
  static const auto real = resolve<decltype(&::sws_getContext)>(Library::Scale, "sws_getContext");
  return real(srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param);
}

int sws_scale(struct SwsContext *c, const uint8_t *const srcSlice[], const int srcStride[], int srcSliceY, int srcSliceH, uint8_t *const dst[], const int dstStride[]) {
  static const auto real = resolve<decltype(&::sws_scale)>(Library::Scale, "sws_scale");
  return real(c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride);
}

int sws_setColorspaceDetails(struct SwsContext *c, const int inv_table[4], int srcRange, const int table[4], int dstRange, int brightness, int contrast, int saturation) {
  static const auto real = resolve<decltype(&::sws_setColorspaceDetails)>(Library::Scale, "sws_setColorspaceDetails");
  return real(c, inv_table, srcRange, table, dstRange, brightness, contrast, saturation);
}

}  // extern "C"
