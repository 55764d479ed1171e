// Opening a media file for the movie library's demuxers, restricted to local files, and naming its container.
#pragma once

struct AVFormatContext;

namespace Platform {

// avformat_open_input for a local file: neither a name like "http:..." or "concat:..." nor a
// playlist inside the file may make the library read through its other protocols or the
// network, and only a regular file (IsReadableRegularFile) is handed to it. Returns the
// library's result (negative on failure).
int OpenLocalMediaInput(AVFormatContext** format, const char* path);

// "avi", "mov" (also for MP4 and its kin) or the library's own name of an opened file's format.
const char* MediaContainerName(const AVFormatContext* format);

} // namespace Platform
