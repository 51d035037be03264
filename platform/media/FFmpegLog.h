#pragma once
// FFmpeg prints its own complaints (damaged packets, guessed formats) to standard error;
// the media platform reports failures as error texts instead, so the library is kept quiet.
extern "C" {
#include <libavutil/log.h>
}

#include <mutex>

namespace media::detail {

inline void quietFFmpeg() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace media::detail
