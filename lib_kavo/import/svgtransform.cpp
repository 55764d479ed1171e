// SvgParseTransform: one pass over the list, every search moving forward, so a long or broken
// list costs time in proportion to its length.
#include "lib_kavo/import/svgtransform.h"

#include <cmath>
#include <cstring>

#include "lib_kavo/import/svgtokens.h"

namespace {

// Builds an affine matrix from the functions of an SVG transform list. SvgParseTransform finds a
// known function name, ReadArguments collects the numbers between its brackets, MakeTransform
// turns them into one matrix, and SvgMultiply joins that to the caller's matrix. A step that fails
// leaves the caller's matrix as it was, and parsing goes on behind the function.
constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;
constexpr float kCentreEpsilon = 1e-6f;

struct TransformKind {
    const char* name;
    int most;
};

// The position in this table is the kind that MakeTransform switches on, and SvgParseTransform
// loops over exactly four entries, so a new function needs changes in all three places. No entry
// may ask for more than the six numbers SvgParseTransform has room for.
const TransformKind kKinds[] = {{"matrix", 6}, {"translate", 2}, {"scale", 2}, {"rotate", 3}};

// Reads the numbers of the argument list [text, end) into numbers, at most most of them.
int ReadArguments(const char* text, const char* end, float* numbers, int most)
{
    int count = 0;
    const char* p = text;
    while (p < end) {
        if (!SvgIsNumberChar(*p)) {
            ++p;
            continue;
        }
        const char* after = p;
        const float value = SvgReadNumber(p, end, &after);
        // Moves on by at least one character even when nothing could be read, as for a lone "e",
        // so the loop ends.
        p = after > p ? after : p + 1;
        if (count < most)
            numbers[count] = value;
        ++count;
    }
    return count < most ? count : most;
}

SvgMatrix Translation(float x, float y)
{
    SvgMatrix m;
    m.e = x;
    m.f = y;
    return m;
}

// Writes t only when it returns true. Optional arguments are judged by count, not by value, so a
// given 0 differs from a missing number.
bool MakeTransform(int kind, const float* n, int count, SvgMatrix& t)
{
    switch (kind) {
    case 0:
        if (count < 6)
            return false;
        t = SvgMatrix{n[0], n[1], n[2], n[3], n[4], n[5]};
        return true;
    case 1:
        if (count < 1)
            return false;
        // A single number moves along x only: translate(5) is translate(5, 0).
        t = Translation(n[0], count > 1 ? n[1] : 0.0f);
        return true;
    case 2:
        if (count < 1)
            return false;
        // A single number scales both axes: scale(2) is scale(2, 2).
        t = SvgMatrix{n[0], 0.0f, 0.0f, count > 1 ? n[1] : n[0], 0.0f, 0.0f};
        return true;
    default: {
        if (count < 1)
            return false;
        const float angle = n[0] * kDegreesToRadians;
        const float cosine = std::cos(angle), sine = std::sin(angle);
        const SvgMatrix rotation{cosine, sine, -sine, cosine, 0.0f, 0.0f};
        const float cx = count > 1 ? n[1] : 0.0f, cy = count > 2 ? n[2] : 0.0f;
        if (std::fabs(cx) <= kCentreEpsilon && std::fabs(cy) <= kCentreEpsilon) {
            t = rotation;
            return true;
        }
        // Moves the centre to the origin, turns, and moves it back. With rotate(90, 10, 0) the
        // point (11, 0) goes to (1, 0), then (0, 1), then (10, 1).
        SvgMatrix turned;
        return SvgMultiply(Translation(cx, cy), rotation, turned) &&
               SvgMultiply(turned, Translation(-cx, -cy), t);
    }
    }
}

} // namespace

bool SvgMultiply(const SvgMatrix& l, const SvgMatrix& r, SvgMatrix& result)
{
    // Every entry is worked out before result is written, so result may be the same object as l or
    // r; SvgParseTransform relies on this. Doubles keep the products of large floats from
    // overflowing on the way.
    const double entries[6] = {
        double(l.a) * r.a + double(l.c) * r.b,
        double(l.b) * r.a + double(l.d) * r.b,
        double(l.a) * r.c + double(l.c) * r.d,
        double(l.b) * r.c + double(l.d) * r.d,
        double(l.a) * r.e + double(l.c) * r.f + l.e,
        double(l.b) * r.e + double(l.d) * r.f + l.f,
    };
    float out[6];
    for (int i = 0; i < 6; ++i) {
        out[i] = static_cast<float>(entries[i]);
        if (!std::isfinite(entries[i]) || !std::isfinite(out[i]))
            return false;
    }
    result = SvgMatrix{out[0], out[1], out[2], out[3], out[4], out[5]};
    return true;
}

// Multiplying each new matrix on the right makes the last function act on a point first:
// "translate(10) scale(2)" takes x = 1 to 2 and then to 12.
void SvgParseTransform(SvgMatrix& matrix, std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        int kind = -1;
        for (int k = 0; k < 4 && kind < 0; ++k) {
            const size_t length = std::strlen(kKinds[k].name);
            // The length is compared first, so memcmp does not read past the end of the view,
            // which need not be null-terminated.
            if (static_cast<size_t>(end - p) >= length && std::memcmp(p, kKinds[k].name, length) == 0)
                kind = k;
        }
        if (kind < 0) {
            ++p;
            continue;
        }
        const char* open = static_cast<const char*>(std::memchr(p, '(', static_cast<size_t>(end - p)));
        // Without an opening bracket no later function can have arguments either.
        if (!open)
            return;
        const char* close = static_cast<const char*>(std::memchr(open, ')', static_cast<size_t>(end - open)));
        // A list without its closing bracket takes its arguments from the rest of the text, and
        // the parse ends after it.
        const char* argumentsEnd = close ? close : end;
        float numbers[6] = {0, 0, 0, 0, 0, 0};
        const int count = ReadArguments(open + 1, argumentsEnd, numbers, kKinds[kind].most);
        SvgMatrix t;
        if (MakeTransform(kind, numbers, count, t))
            SvgMultiply(matrix, t, matrix);
        p = close ? close + 1 : end;
    }
}
