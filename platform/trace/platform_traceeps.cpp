// The EPS writer: numbers are written with to_chars, so no locale can put a comma in them.
#include "platform/trace/platform_traceeps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>

namespace Platform {

namespace {

void AppendNumber(std::string& text, double value)
{
    // Thousandths of a pixel are finer than anything the import keeps.
    double rounded = std::round(value * 1000.0) / 1000.0;
    // Negative zero equals 0.0 too, so -0.0004, which rounds to -0.0, is written as 0 and not -0.
    // Infinities and NaN also become 0, since PostScript has no number for them.
    if (rounded == 0.0 || !std::isfinite(rounded))
        rounded = 0.0;
    char buffer[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double, so
    // 12.34567 rounded to 12.346 gets no trailing digits. On failure the appended range is empty.
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, rounded);
    text.append(buffer, written.ec == std::errc() ? written.ptr : buffer);
}

void AppendPoints(std::string& text, std::initializer_list<TracePoint> points, const char* op)
{
    for (const TracePoint& point : points) {
        AppendNumber(text, point.x);
        text += ' ';
        AppendNumber(text, point.y);
        text += ' ';
    }
    text += op;
    text += '\n';
}

void AppendOutline(std::string& text, const TraceOutline& outline)
{
    if (outline.segments.empty())
        return;
    // The outline is closed, so its start is the last segment's end; drawing that segment returns
    // there and no closing operator is needed. The check above keeps back() off an empty list.
    AppendPoints(text, { outline.segments.back().end }, "m");
    for (const TraceSegment& segment : outline.segments) {
        // A corner's first point carries nothing to draw; second is the vertex between the two
        // lines.
        if (segment.corner) {
            AppendPoints(text, { segment.second }, "l");
            AppendPoints(text, { segment.end }, "l");
        } else {
            AppendPoints(text, { segment.first, segment.second, segment.end }, "c");
        }
    }
}

bool WriteAll(int fd, const std::string& text)
{
    size_t written = 0;
    while (written < text.size()) {
        // write may take only part of the text, so the next round continues from the new offset. A
        // signal before any byte went out means trying again; a result of 0 ends as a failure
        // instead of looping forever.
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string TraceEpsText(const TraceSplines& splines, const char* name, int llx, int lly, int urx, int ury)
{
    std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Velmo Studio\n%%Title: ";
    text += name ? name : "";
    text += "\n%%BoundingBox: " + std::to_string(llx) + ' ' + std::to_string(lly) + ' ' + std::to_string(urx) + ' ' +
        std::to_string(ury) + "\n%%EndComments\n0 g\n";
    for (const TraceShape& shape : splines.shapes) {
        const size_t before = text.size();
        for (const TraceOutline& outline : shape.outlines)
            AppendOutline(text, outline);
        // An outline without segments adds no text, so an unchanged length means there is no path
        // to paint. The single f after all outlines keeps the holes in the same path as their
        // outer edge; painting each outline separately would fill them in.
        if (text.size() != before)
            text += "f\n";
    }
    text += "%%EOF\n";
    return text;
}

bool WriteTraceEps(const TraceSplines& splines, const char* path, const char* name, int llx, int lly, int urx,
                   int ury)
{
    if (!path || !*path)
        return false;
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, TraceEpsText(splines, name, llx, lly, urx, ury));
    // close comes first in the test so that the descriptor is released even after a failed write,
    // and its own error counts as well. The O_EXCL open made this file, so unlink discards a
    // partial result, not an earlier file.
    if (close(fd) != 0 || !written) {
        unlink(path);
        return false;
    }
    return true;
}

} // namespace Platform
