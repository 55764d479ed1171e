// The movie library's start-up check: FFmpeg with the containers and codecs the writers use.
#include "platform/media/platform_movielibrary.h"

#include "platform/system/platform_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace Platform {

bool MovieLibraryReady()
{
    RouteLibraryLogs();
    const AVCodecID codecs[] = { AV_CODEC_ID_QTRLE, AV_CODEC_ID_MJPEG, AV_CODEC_ID_PNG, AV_CODEC_ID_PCM_S16LE };
    for (AVCodecID codec : codecs) {
        if (!avcodec_find_encoder(codec) || !avcodec_find_decoder(codec))
            return false;
    }
    return av_guess_format("mov", nullptr, nullptr) && av_guess_format("avi", nullptr, nullptr) &&
           av_find_input_format("mov") && av_find_input_format("avi");
}

} // namespace Platform
