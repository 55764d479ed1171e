// Local-only opening of media files for the movie library.
#include "platform/platform_mediainput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace Platform {

int OpenLocalMediaInput(AVFormatContext** format, const char* path)
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int opened = avformat_open_input(format, path, nullptr, &options);
    av_dict_free(&options);
    return opened;
}

} // namespace Platform
