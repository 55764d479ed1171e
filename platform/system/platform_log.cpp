// The program's log: handlers for the log output of ALSA, JACK, FFmpeg and Wayland.
#include "platform/system/platform_log.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <wayland-client-core.h>

extern "C" {
#include <libavutil/log.h>
}

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace Platform {

namespace {

// Takes the messages ALSA, JACK, FFmpeg and Wayland would otherwise print themselves and writes
// them to standard error under a source tag while the debug log is on. Once RouteLibraryLogs has
// installed the handlers, each turns its library's arguments into plain text and passes it to
// LogLibraryLines, which splits and prints it under gOutputMutex. FFmpeg text first collects in
// gMovieLine under a mutex of its own, which is taken before gOutputMutex.
std::mutex gOutputMutex;
std::once_flag gRouteOnce;

// FFmpeg hands over pieces of a line; they are joined until the line feed comes.
std::mutex gMovieLineMutex;
std::string gMovieLine;
// Nonzero makes av_log_format_line2 put its prefix before the next piece; the call updates it, so
// the rest of a broken-up line gets no second prefix.
int gMoviePrefixState = 1;

std::string Formatted(const char* format, va_list arguments)
{
    const char* pattern = format ? format : "";
    char buffer[1024];
    va_list copy;
    // The first vsnprintf uses up the list it reads, so it gets a copy and arguments stays fresh
    // for the second pass, needed once the text has 1024 characters or more.
    va_copy(copy, arguments);
    int length = std::vsnprintf(buffer, sizeof buffer, pattern, copy);
    va_end(copy);
    if (length < 0)
        return std::string();
    if (static_cast<size_t>(length) < sizeof buffer)
        return std::string(buffer, static_cast<size_t>(length));
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), pattern, arguments);
    text.resize(static_cast<size_t>(length));
    return text;
}

void AlsaMessage(const char* file, int line, const char* function, int error, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = Formatted(format, arguments);
    va_end(arguments);
    std::string where = std::string(file ? file : "?") + ":" + std::to_string(line) + ":(" + (function ? function : "?")
                        + ") ";
    if (error != 0)
        text += std::string(": ") + snd_strerror(error);
    LogLibraryLines("alsa", (where + text).c_str());
}

void JackMessage(const char* text)
{
    LogLibraryLines("jack", text);
}

void WaylandMessage(const char* format, va_list arguments)
{
    LogLibraryLines("wayland", Formatted(format, arguments).c_str());
}

void MovieLibraryMessage(void* context, int level, const char* format, va_list arguments)
{
    // FFmpeg hands a custom callback messages of every level, so the threshold must be applied
    // here; a higher number is less important.
    if (level > av_log_get_level() || !DebugLogShown())
        return;
    char piece[1024];
    std::lock_guard<std::mutex> hold(gMovieLineMutex);
    av_log_format_line2(context, level, format, arguments, piece, sizeof piece, &gMoviePrefixState);
    gMovieLine += piece;
    size_t end = gMovieLine.rfind('\n');
    // A line that never ends is shown in parts rather than held without limit.
    if (end == std::string::npos && gMovieLine.size() >= sizeof piece)
        end = gMovieLine.size();
    if (end == std::string::npos)
        return;
    LogLibraryLines("ffmpeg", gMovieLine.substr(0, end).c_str());
    // With "abc\nde", end is 3: "abc" is logged and four characters go, leaving "de" for the next
    // piece. After a forced part end equals the size, and min keeps the count in range.
    gMovieLine.erase(0, std::min(end + 1, gMovieLine.size()));
}

} // namespace

void RouteLibraryLogs()
{
    std::call_once(gRouteOnce, [] {
        snd_lib_error_set_handler(AlsaMessage);
        jack_set_error_function(JackMessage);
        jack_set_info_function(JackMessage);
        wl_log_set_handler_client(WaylandMessage);
        av_log_set_level(AV_LOG_WARNING);
        av_log_set_callback(MovieLibraryMessage);
    });
}

void LogLibraryLines(const char* source, const char* text)
{
    if (!text || !DebugLogShown())
        return;
    std::lock_guard<std::mutex> hold(gOutputMutex);
    for (const char* line = text; *line;) {
        size_t length = std::strcspn(line, "\r\n");
        if (length > 0)
            std::fprintf(stderr, "[%s] %.*s\n", source ? source : "?", static_cast<int>(length), line);
        line += length;
        line += std::strspn(line, "\r\n");
    }
    std::fflush(stderr);
}

bool DebugLogShown()
{
    const char* level = std::getenv("VELMO_LOG");
    return level && strcasecmp(level, "debug") == 0;
}

} // namespace Platform
