// Owning wrappers for the SWF writer's handles in tests, and a save-and-parse step.
#pragma once

#include "platform/swf/swf.h"
#include "tests/support/swf_dump.h"

#include <zlib.h>

#include <memory>
#include <string>

namespace test {

// Gives the SWF writer's C handles single owners: each alias pairs a handle type with a deleter
// that calls its destroy function, so a test releases what it made even when a failed assertion
// returns early. SaveAndParse writes a movie to disk and hands back a dump read from that file.
// SwfInflatedBody works on the raw bytes of a saved movie instead, for checks on the uncompressed
// content.
struct SwfMovieDeleter {
    void operator()(SWFMovie movie) const { destroySWFMovie(movie); }
};
struct SwfShapeDeleter {
    void operator()(SWFShape shape) const { destroySWFShape(shape); }
};
struct SwfFillDeleter {
    void operator()(SWFFill fill) const { destroySWFFill(fill); }
};
struct SwfClipDeleter {
    void operator()(SWFMovieClip clip) const { destroySWFMovieClip(clip); }
};
struct SwfGradientDeleter {
    void operator()(SWFGradient gradient) const { destroySWFGradient(gradient); }
};
struct SwfBitmapDeleter {
    void operator()(SWFBitmap bitmap) const { destroySWFBitmap(bitmap); }
};
struct SwfSoundDeleter {
    void operator()(SWFSoundStream stream) const { destroySWFSoundStream(stream); }
};

using SwfMoviePtr = std::unique_ptr<SWFMovie_s, SwfMovieDeleter>;
using SwfShapePtr = std::unique_ptr<SWFShape_s, SwfShapeDeleter>;
using SwfFillPtr = std::unique_ptr<SWFFill_s, SwfFillDeleter>;
using SwfClipPtr = std::unique_ptr<SWFMovieClip_s, SwfClipDeleter>;
using SwfGradientPtr = std::unique_ptr<SWFGradient_s, SwfGradientDeleter>;
using SwfBitmapPtr = std::unique_ptr<SWFBitmap_s, SwfBitmapDeleter>;
using SwfSoundPtr = std::unique_ptr<SWFSoundStream_s, SwfSoundDeleter>;

// Saves the movie and parses the file; the dump's Ok() tells whether both went well.
inline SwfDump SaveAndParse(SWFMovie movie, const std::string& path)
{
    // A function that returns a value can't use ASSERT, so a failed save is recorded and the parse
    // still runs.
    EXPECT_GT(SWFMovie_save(movie, path.c_str()), 0) << path;
    return SwfDump(path);
}

// The bytes of a compressed movie after its 8-byte header, inflated.
inline std::string SwfInflatedBody(const std::string& file)
{
    std::string out;
    if (file.size() < 8)
        return out;
    // Zeroed allocator fields make zlib use its own malloc and free.
    z_stream stream {};
    inflateInit(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + 8));
    stream.avail_in = static_cast<uInt>(file.size() - 8);
    char buffer[4096];
    int result = Z_OK;
    // A pass yields at most 4096 bytes, so a 10000-byte body arrives as 4096, 4096 and 1808.
    // Z_STREAM_END ends the loop, and so does an error such as input that stops short.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    EXPECT_EQ(result, Z_STREAM_END);
    return out;
}

} // namespace test
