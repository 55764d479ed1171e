// Local-only opening of media files for the movie library, and the container names the framework uses.
#include "platform/platform_mediainput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <cstring>

namespace Platform {

int OpenLocalMediaInput(AVFormatContext** format, const char* path)
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int opened = avformat_open_input(format, path, nullptr, &options);
    av_dict_free(&options);
    return opened;
}

const char* MediaContainerName(const AVFormatContext* format)
{
    const char* name = format->iformat->name;
    if (std::strcmp(name, "avi") == 0)
        return "avi";
    if (std::strncmp(name, "mov,", 4) == 0)
        return "mov";
    return name;
}

} // namespace Platform
