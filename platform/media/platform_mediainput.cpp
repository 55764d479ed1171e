// Local-only opening of media files for the movie library, and the container names the framework uses.
#include "platform/media/platform_mediainput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/system/platform_file.h"

namespace Platform {

int OpenLocalMediaInput(AVFormatContext** format, const char* path)
{
    // The library opens files waiting and reads devices to no end: a pipe or a device named by a
    // document would stop the program for good, so only a regular file reaches it.
    if (!IsReadableRegularFile(path))
        return AVERROR(ENOENT);
    // With the protocol named, the library opens exactly this path, whatever it holds.
    std::string url = "file:";
    url += path;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int opened = avformat_open_input(format, url.c_str(), nullptr, &options);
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
