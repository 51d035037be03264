#include "platform/media/FrameConverter.h"

#include "platform/media/YuvConversion.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace media {
namespace {

// The YUV matrix a frame was made with, as swscale names it and by its luma weights;
// files that do not say use BT.601 below HD sizes.
struct Matrix {
  int swscale;
  double kr, kb;
};
Matrix matrixOf(const AVFrame& f) {
  constexpr Matrix bt601{SWS_CS_ITU601, 0.299, 0.114}, bt709{SWS_CS_ITU709, 0.2126, 0.0722},
      bt2020{SWS_CS_BT2020, 0.2627, 0.0593};
  switch (f.colorspace) {
    case AVCOL_SPC_BT709: return bt709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return bt2020;
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_BT470BG: return bt601;
    default: return f.height >= 720 ? bt709 : bt601;
  }
}

bool fullRange(const AVFrame& f) { return f.color_range == AVCOL_RANGE_JPEG; }

// No SWS_ACCURATE_RND: it leaves the SIMD converter for a C one that takes ten times as
// long (17 ms against 1.5 ms for a 1080p frame) to differ by a level.
constexpr int kToBgraFlags = SWS_BICUBIC | SWS_FULL_CHR_H_INT;

// The source's matrix and range to BT.709 in full range.
void setToBgraColours(SwsContext* c, const AVFrame& source) {
  sws_setColorspaceDetails(c, sws_getCoefficients(matrixOf(source).swscale), fullRange(source),
                           sws_getCoefficients(SWS_CS_ITU709), 1, 0, 1 << 16, 1 << 16);
}

// The 4:4:4 format that keeps the source's depth and alpha.
AVPixelFormat fullChromaFormatFor(const AVPixFmtDescriptor& source) {
  const bool alpha = source.flags & AV_PIX_FMT_FLAG_ALPHA;
  if (source.comp[0].depth > 8) return alpha ? AV_PIX_FMT_YUVA444P16 : AV_PIX_FMT_YUV444P16;
  return alpha ? AV_PIX_FMT_YUVA444P : AV_PIX_FMT_YUV444P;
}

}  // namespace

FrameConverter::~FrameConverter() {
  sws_freeContext(direct_);
  sws_freeContext(scaler_);
  sws_freeContext(toBgra_);
  av_frame_free(&scaled_);
}

bool FrameConverter::convert(const AVFrame& frame, img::Bitmap& out) {
  const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
  const bool yuv = format && !(format->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) && format->nb_components >= 3;
  const bool resized = out.width() != frame.width || out.height() != frame.height;
  return yuv && resized ? convertScaled(frame, out) : convertDirectly(frame, out);
}

bool FrameConverter::convertDirectly(const AVFrame& frame, img::Bitmap& out) {
  direct_ = sws_getCachedContext(direct_, frame.width, frame.height, AVPixelFormat(frame.format), out.width(),
                                 out.height(), AV_PIX_FMT_BGRA, kToBgraFlags, nullptr, nullptr, nullptr);
  if (!direct_) return false;
  setToBgraColours(direct_, frame);
  std::uint8_t* const planes[4] = {out.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {int(out.rowBytes()), 0, 0, 0};
  sws_scale(direct_, frame.data, frame.linesize, 0, frame.height, planes, strides);
  return true;
}

// A smaller picture is scaled in YUV first, with the chroma brought to full resolution,
// and converted to BGRA at its new size. In one pass swscale scales vertically into
// full-chroma BGRA in plain C; into planar YUV it has vector code, and the conversion is
// then done on the few pixels that are left. A 4K frame to 1280 x 720 takes 6.5 ms instead
// of 16 on one core, with every channel within 3 levels of the one pass (0.26 on average).
bool FrameConverter::convertScaled(const AVFrame& frame, img::Bitmap& out) {
  const AVPixelFormat between = fullChromaFormatFor(*av_pix_fmt_desc_get(AVPixelFormat(frame.format)));
  if (!scaled_ || scaled_->width != out.width() || scaled_->height != out.height() || scaled_->format != between) {
    av_frame_free(&scaled_);
    scaled_ = av_frame_alloc();
    if (!scaled_) return false;
    scaled_->width = out.width();
    scaled_->height = out.height();
    scaled_->format = between;
    if (av_frame_get_buffer(scaled_, 64) < 0) {
      av_frame_free(&scaled_);
      return false;
    }
  }
  scaler_ = sws_getCachedContext(scaler_, frame.width, frame.height, AVPixelFormat(frame.format), out.width(),
                                 out.height(), between, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!scaler_) return false;
  // The scaled picture keeps the source's matrix and range; the conversion reads them from
  // the source.
  const int* coefficients = sws_getCoefficients(matrixOf(frame).swscale);
  sws_setColorspaceDetails(scaler_, coefficients, fullRange(frame), coefficients, fullRange(frame), 0, 1 << 16, 1 << 16);
  sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, scaled_->data, scaled_->linesize);
  if (between == AV_PIX_FMT_YUV444P) {
    // The common case has vector code of ours: 0.2 ms for 1280 x 720 where swscale takes
    // 2.6, within a level of it.
    const Matrix matrix = matrixOf(frame);
    yuv444ToBgra({scaled_->data[0], scaled_->data[1], scaled_->data[2], scaled_->linesize[0], scaled_->linesize[1],
                  scaled_->linesize[2]},
                 out.width(), out.height(), yuvToRgbMatrix(matrix.kr, matrix.kb, fullRange(frame)), out.data(),
                 out.rowBytes());
    return true;
  }
  toBgra_ = sws_getCachedContext(toBgra_, out.width(), out.height(), between, out.width(), out.height(),
                                 AV_PIX_FMT_BGRA, kToBgraFlags, nullptr, nullptr, nullptr);
  if (!toBgra_) return false;
  setToBgraColours(toBgra_, frame);
  std::uint8_t* const planes[4] = {out.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {int(out.rowBytes()), 0, 0, 0};
  sws_scale(toBgra_, scaled_->data, scaled_->linesize, 0, out.height(), planes, strides);
  return true;
}

}  // namespace media
