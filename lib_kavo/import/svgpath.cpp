// SVG path data. One token at a time: a letter chooses the command, numbers are kept until the
// command has as many as it takes (at most ten are kept), then it runs and the letter repeats.
#include "lib_kavo/import/svgpath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/shapebuildoptions.h"
#include "lib_kavo/import/svgstate.h"
#include "lib_kavo/import/svgtokens.h"

namespace {

// Draws the path data of an SVG element into the mesh and provides the cubic, quadratic and arc
// segments used for it. SvgReadPath applies the element's properties, then PathReader splits the
// data into letters and numbers and runs each command once its numbers are complete. The reader
// works in the path's own units and carries the current point, the contour's start and the last
// control point from command to command. Only after the shape has been requested are the new
// points mapped by the state's matrix.
constexpr double kPi = 3.14159265358979323846;
constexpr float kShortest = 1e-6f;
// About the cosine of 30 degrees.
constexpr float kCornerCos = 0.866f;
// Line segments for a full turn; a quarter turn gets 4.
constexpr int kArcSteps = 16;

int ArgumentCount(char letter)
{
    // Setting bit 0x20 folds a capital letter to lower case, so both forms share a case. Z falls
    // to the default and takes no numbers.
    switch (letter | 0x20) {
    case 'a':
        return 7;
    case 'c':
        return 6;
    case 'h':
    case 'v':
        return 1;
    case 'l':
    case 'm':
    case 't':
        return 2;
    case 'q':
    case 's':
        return 4;
    default:
        return 0;
    }
}

// The numbers of the pending command: ten at most, the surplus dropped.
class PathNumbers {
public:
    void Keep(float value)
    {
        if (fCount < static_cast<int>(fValues.size()))
            fValues[static_cast<size_t>(fCount++)] = value;
    }
    int Count() const { return fCount; }
    float operator[](int i) const { return fValues[static_cast<size_t>(i)]; }
    void Clear() { fCount = 0; }

private:
    std::array<float, 10> fValues{};
    int fCount = 0;
};

class PathReader {
public:
    PathReader(ShapeBuildOptions* options, bool fillOn) : fOptions(options), fFillOn(fillOn) {}

    void Read(std::string_view data);

private:
    void Letter(char letter);
    void Number(float value);
    void Run();
    // Starts a contour at the current point when a drawing command finds none open.
    void EnsureContour();
    QV_Vector2 Point(int i, bool relative) const;
    void LineTo(const QV_Vector2& e);
    // The control point a smooth segment reflects: the last one when the command before was of
    // the same kind, else the current point.
    QV_Vector2 Reflected(bool cubic) const;

    ShapeBuildOptions* fOptions;
    bool fFillOn;
    QV_Vector2 fCurrent;
    QV_Vector2 fSubpathStart;
    QV_Vector2 fLastControl;
    char fLetter = 0;
    // 'c' after C or S, 'q' after Q or T, 0 after anything else.
    char fLastCurve = 0;
    PathNumbers fNumbers;
    bool fMovePending = true;
    bool fContourOpen = false;
};

void PathReader::Read(std::string_view data)
{
    const char* p = data.data();
    const char* const end = p + data.size();
    std::string token;
    for (p = SvgNextToken(p, end, token); !token.empty(); p = SvgNextToken(p, end, token)) {
        if (SvgIsCommandToken(token))
            Letter(token[0]);
        else
            Number(SvgReadNumber(token));
    }
    // Data that ends without Z leaves its last contour open, and it is finished here.
    if (fContourOpen)
        SvgFinishContour(fOptions, fFillOn);
}

void PathReader::Letter(char letter)
{
    fLetter = letter;
    if (letter == 'M' || letter == 'm') {
        if (fContourOpen)
            SvgFinishContour(fOptions, fFillOn);
        fMovePending = true;
    } else if (letter == 'Z' || letter == 'z') {
        BuildClosePath(fOptions, kCornerCos);
        // As SVG defines: what follows starts from the closed contour's first point.
        fCurrent = fSubpathStart;
        fLastCurve = 0;
    } else {
        return;
    }
    // The old contour has been finished or closed by now; clearing the flag keeps Read or the next
    // M from finishing it a second time.
    fContourOpen = false;
    fNumbers.Clear();
}

void PathReader::Number(float value)
{
    if (fLetter == 0)
        return;
    fNumbers.Keep(value);
    const int needed = ArgumentCount(fLetter);
    if (needed == 0) {
        // A letter without numbers draws nothing; numbers left from an unfinished command
        // before it still move the current point.
        if (fNumbers.Count() >= 2)
            fCurrent = QV_Vector2(fNumbers[fNumbers.Count() - 2], fNumbers[fNumbers.Count() - 1]);
        fNumbers.Clear();
        return;
    }
    if (fNumbers.Count() < needed)
        return;
    Run();
    fNumbers.Clear();
}

void PathReader::EnsureContour()
{
    // A builder whose fFirstPoint is not -1 already has a contour to draw on. Otherwise the
    // contour begins at fCurrent, which is also where a later Z returns to.
    if (fOptions->fFirstPoint != -1)
        return;
    BuildMoveTo(fOptions, fCurrent.x, fCurrent.y);
    fSubpathStart = fCurrent;
}

QV_Vector2 PathReader::Point(int i, bool relative) const
{
    // fCurrent changes only after a whole segment, so all pairs of a relative command count from
    // the same point. At (10, 10), "c 1 2 3 4 5 6" gives (11, 12), (13, 14) and (15, 16).
    const QV_Vector2 p(fNumbers[i], fNumbers[i + 1]);
    return relative ? fCurrent + p : p;
}

void PathReader::LineTo(const QV_Vector2& e)
{
    EnsureContour();
    BuildLineTo(fOptions, false, -1.0f, e.x, e.y);
    fCurrent = e;
}

QV_Vector2 PathReader::Reflected(bool cubic) const
{
    if (fLastCurve != (cubic ? 'c' : 'q'))
        return fCurrent;
    // Mirrors the control point through the current point: with (10, 0) current and (8, 3) as the
    // last control, the result is (12, -3).
    return fCurrent * 2.0f - fLastControl;
}

void PathReader::Run()
{
    const bool relative = fLetter >= 'a' && fLetter <= 'z';
    const char command = static_cast<char>(fLetter | 0x20);
    char curve = 0;
    switch (command) {
    case 'm':
        // Only the first pair after the letter moves. "M 0 0 10 0 10 10" is one move and two
        // lines.
        if (fMovePending) {
            fCurrent = Point(0, relative);
            fSubpathStart = fCurrent;
            BuildMoveTo(fOptions, fCurrent.x, fCurrent.y);
            fMovePending = false;
        } else {
            LineTo(Point(0, relative));
        }
        break;
    case 'l':
        LineTo(Point(0, relative));
        break;
    case 'h':
        LineTo(QV_Vector2(relative ? fCurrent.x + fNumbers[0] : fNumbers[0], fCurrent.y));
        break;
    case 'v':
        LineTo(QV_Vector2(fCurrent.x, relative ? fCurrent.y + fNumbers[0] : fNumbers[0]));
        break;
    case 'c':
    case 's': {
        const bool smooth = command == 's';
        // S leaves out the first control point, so its remaining pairs sit two places earlier than
        // those of C. Reflected must be asked before fLastControl and fCurrent are changed below.
        const QV_Vector2 c1 = smooth ? Reflected(true) : Point(0, relative);
        const QV_Vector2 c2 = Point(smooth ? 0 : 2, relative);
        const QV_Vector2 e = Point(smooth ? 2 : 4, relative);
        EnsureContour();
        SvgCubicTo(fOptions, fCurrent, c1, c2, e);
        fLastControl = c2;
        fCurrent = e;
        curve = 'c';
        break;
    }
    case 'q':
    case 't': {
        const bool smooth = command == 't';
        const QV_Vector2 q1 = smooth ? Reflected(false) : Point(0, relative);
        const QV_Vector2 e = Point(smooth ? 0 : 2, relative);
        EnsureContour();
        SvgQuadTo(fOptions, q1, e);
        // For T this is the reflected point itself, so a chain of T commands keeps mirroring from
        // one segment to the next.
        fLastControl = q1;
        fCurrent = e;
        curve = 'q';
        break;
    }
    case 'a': {
        const QV_Vector2 e = Point(5, relative);
        EnsureContour();
        // The two flags arrive as ordinary numbers; a value above kShortest counts as set.
        SvgArcTo(fOptions, fCurrent, fNumbers[0], fNumbers[1], fNumbers[2], fNumbers[3] > kShortest,
                 fNumbers[4] > kShortest, e);
        fCurrent = e;
        break;
    }
    default:
        return;
    }
    fLastCurve = curve;
    // Set after a bare move as well, so such a contour also goes through SvgFinishContour.
    fContourOpen = true;
}

double SignedAngle(double ux, double uy, double vx, double vy)
{
    const double lengths = std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
    // Rounding can push the quotient just past 1, where acos would give NaN, hence the clamp. A
    // zero vector yields angle 0.
    const double cosine = lengths > 0.0 ? std::clamp((ux * vx + uy * vy) / lengths, -1.0, 1.0) : 1.0;
    const double angle = std::acos(cosine);
    // The cross product gives the direction: from (1, 0) to (0, 1) is +90 degrees, to (0, -1) is
    // -90.
    return ux * vy - uy * vx < 0.0 ? -angle : angle;
}

} // namespace

void SvgCubicTo(ShapeBuildOptions* options, const QV_Vector2& p, const QV_Vector2& c1, const QV_Vector2& c2,
                const QV_Vector2& e)
{
    // The cosine of the angle between the start and end tangents sets the sampling: up to about 30
    // degrees gives 1, up to 60 gives 2, more gives 4. Tangents (1, 0) and (0, 1) have cosine 0
    // and get 4.
    const float turn = (c1 - p).Norm().Dot((e - c2).Norm());
    const int32_t samples = turn >= 0.866f ? 1 : turn >= 0.5f ? 2 : 4;
    const QV_Vector2 run[3] = {c1, c2, e};
    const uint8_t tags[3] = {BUILD_TAG_CUBIC, BUILD_TAG_CUBIC, BUILD_TAG_ON_CURVE};
    BuildCurveTo(options, run, 3, tags, samples);
}

void SvgQuadTo(ShapeBuildOptions* options, const QV_Vector2& q1, const QV_Vector2& e)
{
    const QV_Vector2 run[2] = {q1, e};
    const uint8_t tags[2] = {0, BUILD_TAG_ON_CURVE};
    BuildCurveTo(options, run, 2, tags, 1);
}

// The endpoint-to-centre conversion of the SVG implementation notes, in double precision.
void SvgArcTo(ShapeBuildOptions* options, const QV_Vector2& p, float rxIn, float ryIn, float angle, bool large,
              bool sweep, const QV_Vector2& e)
{
    // Coinciding ends draw nothing, whatever the radii and flags say.
    if ((e - p).Mag() <= kShortest)
        return;
    double rx = std::fabs(rxIn), ry = std::fabs(ryIn);
    // An ellipse with a vanishing radius becomes a straight line, which also keeps the divisions
    // below away from zero.
    if (rx < kShortest || ry < kShortest) {
        BuildLineTo(options, true, kCornerCos, e.x, e.y);
        return;
    }
    const double phi = std::fmod(angle * kPi / 180.0, 2.0 * kPi);
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    // Half the vector from e to p, next turned into the ellipse's own axes.
    const double hx = (double(p.x) - e.x) / 2.0, hy = (double(p.y) - e.y) / 2.0;
    const double x1 = cosPhi * hx + sinPhi * hy;
    const double y1 = -sinPhi * hx + cosPhi * hy;
    // Above 1 the ellipse is too small to reach both ends, and both radii grow by the same factor.
    // From (0, 0) to (10, 0) with radius 3, lambda is 25/9 and the radius becomes 5.
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (lambda > 1.0) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double rx2 = rx * rx, ry2 = ry * ry;
    const double denominator = rx2 * y1 * y1 + ry2 * x1 * x1;
    // After that scaling the numerator should be 0 but may round to slightly below it; fabs keeps
    // the root from becoming NaN.
    double factor = denominator > 0.0 ? std::sqrt(std::fabs((rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / denominator))
                                      : 0.0;
    // Two centres fit the ends and radii, one on each side of the chord; the sign picks the one
    // that suits the flags.
    if (large == sweep)
        factor = -factor;
    const double cxPrime = factor * rx * y1 / ry;
    const double cyPrime = -factor * ry * x1 / rx;
    const double cx = cosPhi * cxPrime - sinPhi * cyPrime + (double(p.x) + e.x) / 2.0;
    const double cy = sinPhi * cxPrime + cosPhi * cyPrime + (double(p.y) + e.y) / 2.0;
    const double ux = (x1 - cxPrime) / rx, uy = (y1 - cyPrime) / ry;
    const double vx = (-x1 - cxPrime) / rx, vy = (-y1 - cyPrime) / ry;
    const double start = SignedAngle(1.0, 0.0, ux, uy);
    double sweepAngle = SignedAngle(ux, uy, vx, vy);
    // Brings the angle into 0 to 360 degrees first, then makes it negative for the other
    // direction: 90 becomes -270 when sweep is off.
    if (sweepAngle < 0.0)
        sweepAngle += 2.0 * kPi;
    if (!sweep && sweepAngle > 0.0)
        sweepAngle -= 2.0 * kPi;
    // A half turn gives 8 steps, which are 7 computed points and the end point; very short arcs
    // still get 2.
    const int steps = std::max(2, static_cast<int>(std::round(std::fabs(sweepAngle) / (2.0 * kPi) * kArcSteps)));
    for (int i = 1; i < steps; ++i) {
        const double t = start + i * sweepAngle / steps;
        const double x = cx + rx * std::cos(t) * cosPhi - ry * std::sin(t) * sinPhi;
        const double y = cy + rx * std::cos(t) * sinPhi + ry * std::sin(t) * cosPhi;
        BuildLineTo(options, i != 1, kCornerCos, static_cast<float>(x), static_cast<float>(y));
    }
    // The given end point is used instead of a computed one, so the contour meets the reader's
    // current point without rounding error.
    BuildLineTo(options, true, kCornerCos, e.x, e.y);
}

void SvgReadPath(SvgDrawing& drawing, SvgGraphicState& state, const SvgAttributeList& attributes)
{
    std::string_view data;
    // All properties are applied before fFillOn is read below, so it does not matter whether "d"
    // comes before or after them.
    for (const SvgAttribute& attribute : attributes) {
        if (attribute.name == "d")
            data = attribute.value;
        else
            SvgApplyProperty(state, attribute.name, attribute.value);
    }
    ShapeBuildOptions* options = drawing.options;
    // Both counts are taken before reading, since they mark where this path's curves and points
    // begin in a mesh that may already hold others.
    const int32_t firstCurve = options->fMesh->GetNumCurves();
    const int32_t firstPoint = options->fMesh->GetNumPoints();
    PathReader reader(options, state.fFillOn);
    reader.Read(data);
    SvgRequestShape(drawing, state, firstCurve, state.fFillOn);
    // Mapping starts at firstPoint, so points of earlier shapes are not transformed again.
    SvgMapPointsFrom(options, state.fMatrix, firstPoint);
}
