// The line and token layer of the Wavefront OBJ readers: lines of any length out of a byte
// source, keywords, finite numbers, clamped indices, relative indices and the v/t/n corners.
//
// Shared by the base library's GEOM reader and the content library's mesh reader, which build
// different records from the same tokens. Nothing here allocates more than the longest line.
#pragma once

#include "platform/brevik/brevik_export.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class BREVIK_EXPORT BObjText {
public:
    // A list index that names nothing: 0, or a relative index reaching before the start.
    static constexpr int32_t kBrokenIndex = -3;

    // One corner of an "f", "l" or "p" line as written: v, v/t, v//n or v/t/n.
    struct Corner {
        int64_t point = 0;
        bool hasTexture = false;
        int64_t texture = 0;
        bool hasNormal = false;
        int64_t normal = 0;
    };

    static bool IsBlank(char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    }
    static std::string_view Trimmed(std::string_view text);
    // The keyword before the first blank and the trimmed text after it; no blank, no keyword.
    static void SplitLine(std::string_view line, std::string_view& keyword, std::string_view& arguments);
    // The text up to the first space; text keeps the trimmed rest.
    static std::string_view NextToken(std::string_view& text);

    // One number at the start of the text, in the C locale. Too small for a float is 0 or a
    // denormal; too large for one, infinity and NaN are no number: a model must stay finite.
    static bool ParseFloat(const char*& at, const char* end, float& value);
    // Up to n numbers from the start of the text, each after white space; the count read.
    static int32_t ParseFloats(std::string_view text, float* values, int32_t n);
    // A leading integer, optionally signed, clamped to the 64-bit range it is worked in.
    static bool ParseIndex(std::string_view text, int64_t& value);
    // An OBJ index as a list index: one-based counts from the start, negative ones back from the
    // end of what was read so far; kBrokenIndex when it names nothing.
    static int32_t ListIndex(int64_t index, int32_t readSoFar);
    // False when the token does not start with a vertex index.
    static bool ParseCorner(std::string_view token, Corner& corner);

    // Every line of the source in turn, split at CR and LF, whatever its length; empty lines
    // between a CR and an LF included, as readers skip short lines anyway. read(buffer, size)
    // gives the number of bytes read, 0 or less at the end. eachLine receives a std::string& it
    // may change.
    template <typename Read, typename EachLine>
    static void ForEachLine(Read read, EachLine eachLine)
    {
        std::string line;
        char chunk[65536];
        for (;;) {
            auto n = read(chunk, sizeof chunk);
            if (n <= 0)
                break;
            const char* start = chunk;
            const char* end = chunk + n;
            for (const char* at = chunk; at < end; ++at) {
                if (*at == '\r' || *at == '\n') {
                    line.append(start, at);
                    eachLine(line);
                    line.clear();
                    start = at + 1;
                }
            }
            line.append(start, end);
        }
        if (!line.empty())
            eachLine(line);
    }
};
