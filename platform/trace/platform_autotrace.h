// The built-in tracer: outline finding and spline fitting of a black-and-white picture.
#pragma once

#include <cstdint>
#include <vector>

namespace Platform {

// The fitting options, field by field in the order of the tracer's record (the numbers), with
// its defaults. Only some reach the tracing library (PotraceParameters); the others are kept
// so that a setting named by its place finds its field.
struct TraceFittingOptions {
    bool hasBackground = false;           // 1: a background colour (white is always background here)
    uint32_t colorCount = 0;              // 2: colours to reduce to; 0 traces black and white
    double cornerAlwaysThreshold = 60.0;  // 3: degrees
    uint32_t cornerSurround = 4;          // 4: pixels
    double cornerThreshold = 97.0;        // 5: degrees; smaller turns make corners
    double errorThreshold = 1.0;          // 6: pixels a fitted curve may stray
    uint32_t filterIterations = 4;        // 7
    double lineReversionThreshold = 0.01; // 8
    double lineThreshold = 1.0;           // 9
    bool removeAdjacentCorners = false;   // 10
    uint32_t tangentSurround = 3;         // 11
    uint32_t despeckleLevel = 0;          // 12: 0 keeps every speck
    double despeckleTightness = 2.0;      // 13
    double noiseRemoval = 0.5;            // 14
    bool centerline = false;              // 15
    bool preserveWidth = false;           // 16
    double widthWeightFactor = 6.0;       // 17
};

// What the tracing library is given for the options: the corner threshold becomes alphamax
// (4/3 for no corners at 0 degrees, down to 0, all corners, at 180), the error threshold the
// curve optimisation's tolerance, the despeckle level the largest speck left out
// (2^level - 1 pixels, none at level 0).
struct PotraceParameters {
    int turdSize;
    double alphaMax;
    bool optimizeCurves;
    double optimizeTolerance;
};
PotraceParameters PotraceParametersFor(const TraceFittingOptions& options);

// Points are in pixels of the traced picture with y upward: (0, 0) is its bottom-left corner.
struct TracePoint {
    double x = 0.0;
    double y = 0.0;
};

// From the previous segment's end: a corner is two straight lines, through vertex to end; a
// curve is a cubic with the controls first and second.
struct TraceSegment {
    bool corner = false;
    TracePoint first;
    TracePoint second;
    TracePoint end;
};

// A closed outline: it starts at the last segment's end.
struct TraceOutline {
    std::vector<TraceSegment> segments;
};

// An outer outline and the holes cut into it, painted together.
struct TraceShape {
    std::vector<TraceOutline> outlines;
};

struct TraceSplines {
    std::vector<TraceShape> shapes;
};

// The set pixels of a picture, one bit each, bottom row first as the library reads them.
class TraceBitmap {
public:
    // Dark pixels are set: those whose grey (B + 2 (R + G)) / 5 is below 128. pixels holds
    // height rows of width pixels, red, green, blue first in each, bytesPerPixel apart (3 or
    // more), top row first and rows packed. An empty or impossible size gives an empty bitmap.
    TraceBitmap(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel);

    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    // x from the left, y from the top; false outside.
    bool IsSet(int32_t x, int32_t y) const;

    // The library's layout.
    static constexpr int32_t kBitsPerWord = static_cast<int32_t>(sizeof(unsigned long) * 8);
    int32_t WordsPerRow() const { return fWordsPerRow; }
    const unsigned long* Words() const { return fWords.data(); }

private:
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    int32_t fWordsPerRow = 0;
    std::vector<unsigned long> fWords;
};

// Finds the outlines of the set pixels and fits them with curves and corners. False when the
// library fails (out of memory); an empty bitmap gives no shapes and true.
bool FitSplines(const TraceBitmap& bitmap, const TraceFittingOptions& options, TraceSplines& splines);

} // namespace Platform
