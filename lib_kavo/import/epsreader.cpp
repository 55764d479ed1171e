// The Illustrator and EPS reader. Each token is an operator with its operands in front of it;
// the path, paint and colour operators and the section and colour-model comments are obeyed,
// everything else is skipped.
//
// The shapes are made once the file is read: a mesh walks its shapes on every point it adds, so
// shapes made paint by paint would slow the import down with every shape already made. Painted
// curves are finished and no later operation renumbers them, so the edges gathered stay valid.
#include "lib_kavo/import/epsreader.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "framework/core/application/alert.h"
#include "framework/core/streams/qv_iostream.h"
#include "framework/core/text/localize.h"
#include "framework/core/values/rgb_color.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/import/epstokens.h"

namespace {

// Reads the artwork token by token: Token obeys the comments, Operator handles the short
// operators, and Other takes what is left. The path operators drive the shape builder, which adds
// curves to the mesh at once, while Paint only collects the edges of finished curves with their
// colours. Finish then turns what was collected into shapes and cleans the mesh, after the last
// token or a refusal. The operand array, the current point and the builder's first-point and
// first-curve fields carry state from one token to the next, so tokens must arrive in file order.
constexpr float kSimplifyAngle = 0.03490658f;
// Limits the callback to about a thousand calls, however many tokens the file has.
constexpr float kProgressStep = 0.001f;
// The longest operand list, that of a curve; Scan must not be asked for more, as the numbers are
// written straight into the array.
constexpr size_t kMostOperands = 6;

struct EpsColor {
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

// Black darkens what the other inks leave: 0 1 1 0 gives pure red, and 0 0 0 0.5 gives 0.5 in each
// channel.
EpsColor CmykToRgb(float c, float m, float y, float k)
{
    return {(1.0f - c) * (1.0f - k), (1.0f - m) * (1.0f - k), (1.0f - y) * (1.0f - k)};
}

uint8_t ToByte(float channel)
{
    const float scaled = channel * 255.0f;
    // Written as a negation so that NaN also gives 0; converting it, or a value of 256 or more, to
    // a byte would be undefined. A channel of 0.5 gives 127.5, cut to 127.
    if (!(scaled > 0.0f))
        return 0;
    return static_cast<uint8_t>(std::min(scaled, 255.0f));
}

rgb_color ToRgb(const EpsColor& color)
{
    return {ToByte(color.r), ToByte(color.g), ToByte(color.b), 255};
}

bool StartsWith(const std::string& text, const char* start)
{
    return text.compare(0, std::char_traits<char>::length(start), start) == 0;
}

bool EndsWith(const std::string& text, const char* end)
{
    const size_t n = std::char_traits<char>::length(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// The token ends with the operator, white space in front of it.
bool EndsWithOperator(const std::string& text, const char* op)
{
    const size_t n = std::char_traits<char>::length(op);
    // The blank tells g from rg: 1 0 0 rg ends in g but has an r before it. A token that is the
    // operator alone does not match.
    return text.size() > n && EndsWith(text, op) && PostScriptIsBlank(text[text.size() - n - 1]);
}

struct Edge {
    int32_t curve;
    int32_t segment;
    uint8_t flags;
};

struct PendingShape {
    rgb_color fillColor;
    rgb_color lineColor;
    bool fillOn = false;
    bool outlineOn = false;
    float lineWidth = 0.0f;
    std::vector<Edge> edges;
};

// Works on options and a mesh owned by the caller. Token is called once per token until it answers
// false, and Finish once afterwards in either case.
class EpsReader {
public:
    EpsReader(int32_t frameHeight, ShapeBuildOptions* options, bool allowLarge)
        : fOptions(options), fMesh(options->fMesh), fFrameHeight(frameHeight), fAllowLarge(allowLarge),
          fFirstImportCurve(options->fMesh->GetNumCurves())
    {
    }

    // False once the reading is to stop.
    bool Token(const std::string& token);
    void Finish();

private:
    bool Operator(const std::string& lower, const std::string& token);
    // The paint, compound-path and PostScript operators; any other token is skipped.
    void Other(const std::string& lower, const std::string& token);
    int32_t Scan(const std::string& token, int32_t count)
    {
        return ScanPostScriptNumbers(token, 0, fOperands.data(), count);
    }
    float Operand(size_t i) const { return fOperands[i]; }
    void ReadBoundingBox(const std::string& lower);
    // The colour of " k" and its kin from the numbers read.
    EpsColor ProcessColor(int32_t read) const;
    EpsColor RgbColor() const { return {Operand(0), Operand(1), Operand(2)}; }
    // The current point. Drawing with no contour open first starts one where the last contour
    // ended (at its start when it was closed), so nothing extends a curve that is finished and
    // perhaps painted.
    QV_Vector2 From();
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void CubicTo(const QV_Vector2& c1, const QV_Vector2& c2, const QV_Vector2& end);
    void QuadraticTo(const QV_Vector2& control, const QV_Vector2& end);
    void Paint(const std::string& lower, const std::string& token);
    void AddEdges(PendingShape& shape, int32_t curve, bool fillOn) const;
    void MakeShapes();
    void DropClosedPairs();

    ShapeBuildOptions* fOptions;
    K_Mesh* fMesh;
    int32_t fFrameHeight;
    bool fAllowLarge;
    // The curve count before the import, so that DropClosedPairs leaves the mesh's earlier curves
    // alone.
    int32_t fFirstImportCurve;

    // False between the prolog or setup comments; path and paint operators then have no effect.
    bool fActive = true;
    bool fCmykDocument = false;
    bool fBlackOnlyDocument = false;
    EpsColor fFillColor;
    EpsColor fStrokeColor;
    float fLineWidth = 0.0f;
    float fPointScale = 1.0f;
    int32_t fCompoundDepth = 0;
    // Index into fShapes, -1 for none.
    int32_t fCompoundShape = -1;
    // In source units. It can run ahead of the builder's fLastPoint, which stays put when
    // BuildLineTo drops a step below 0.000001, so tiny relative steps still add up.
    QV_Vector2 fCurrent;
    // The operands keep their last values: a number a token lacks leaves the one before.
    std::array<float, kMostOperands> fOperands{};
    std::vector<PendingShape> fShapes;
};

void Refuse(const char* line1, const char* line2, const char* line3)
{
    Alert(nullptr, ALERT_EXCLAMATION, Localize(line1), Localize(line2), Localize(line3), Localize("/Strings/OK=OK"),
          nullptr, nullptr);
}

bool EpsReader::Token(const std::string& token)
{
    // The lowered copy is for matching; the token itself is passed along because upper and lower
    // case tell stroke from fill and open from closed.
    std::string lower = token;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (StartsWith(lower, "%pdf")) {
        Refuse("/File/ImportIllustrator/TooNew1=This file can't be imported.",
               "/File/ImportIllustrator/TooNew2=(It is in a format that Velmo Studio does not support.)",
               "/File/ImportIllustrator/TooNew3=Please save the file in Illustrator 8 (or earlier) format.");
        return false;
    }
    // Counts the points the mesh held before the import too, and is tested before a token is
    // obeyed, so the previous token may have gone past the limit.
    if (!fAllowLarge && fMesh->GetNumPoints() > kEpsMostPoints) {
        Refuse("/File/ImportIllustrator/TooBig1=There are too many curves and points in this file.",
               "/File/ImportIllustrator/TooBig2=Only part of the file has been imported.",
               "/File/ImportIllustrator/TooBig3=Consider converting this file to a PNG image and import that instead.");
        return false;
    }
    // The prolog and the setup hold procedures, not artwork; drawing resumes after either.
    if (lower == "%%beginprolog" || lower == "%%beginsetup") {
        fActive = false;
    } else if (lower == "%%endprolog" || lower == "%%endsetup") {
        fActive = true;
    } else if (StartsWith(lower, "%%+ procset adobe_cmykcolor")) {
        fCmykDocument = true;
    } else if (StartsWith(lower, "%%boundingbox:")) {
        ReadBoundingBox(lower);
    } else if (lower[0] == '%') {
        // A comment line is never an operator, whatever its last word.
        if (StartsWith(lower, "%%documentprocesscolors: cyan magenta yellow"))
            fCmykDocument = true;
        else if (lower == "%%documentprocesscolors: black")
            fBlackOnlyDocument = true;
    } else if (!Operator(lower, token)) {
        Other(lower, token);
    }
    return true;
}

void EpsReader::ReadBoundingBox(const std::string& lower)
{
    // NaN marks a number the comment lacks, as with (atend); the scale then keeps its value.
    float box[4] = {NAN, NAN, NAN, NAN};
    ScanPostScriptNumbers(lower, std::char_traits<char>::length("%%boundingbox:"), box, 4);
    if (!std::all_of(std::begin(box), std::end(box), [](float v) { return std::isfinite(v); }))
        return;
    // Whole numbers, as the comment gives them.
    const double height = std::trunc(static_cast<double>(box[3])) - std::trunc(static_cast<double>(box[1])) + 1.0;
    // Box 0 0 612 791 in a frame of 396 pixels has height 792 and gives a scale of 0.5. An
    // inverted box changes nothing.
    if (height > 0.0)
        fPointScale = static_cast<float>(fFrameHeight / height);
}

EpsColor EpsReader::ProcessColor(int32_t read) const
{
    if (fBlackOnlyDocument) {
        // Only the black number counts here: 0.25 gives a gray of 0.75.
        const float gray = 1.0f - Operand(3);
        return {gray, gray, gray};
    }
    if (read == 3)
        return fCmykDocument ? RgbColor() : EpsColor{1.0f - Operand(0), 1.0f - Operand(1), 1.0f - Operand(2)};
    return CmykToRgb(Operand(0), Operand(1), Operand(2), Operand(3));
}

// The operators of one or two letters; true when the token was one.
bool EpsReader::Operator(const std::string& lower, const std::string& token)
{
    // The case of the last letter picks the colour: K sets the stroke, k the fill.
    const bool stroke = !token.empty() && token.back() >= 'A' && token.back() <= 'Z';
    // The blank EndsWithOperator asks for keeps c, cv and v apart, so the order of these tests
    // does not matter. An operator met while drawing is off still answers true and goes no
    // further.
    if (EndsWithOperator(lower, "m") || EndsWithOperator(lower, "mo")) {
        if (fActive) {
            Scan(token, 2);
            MoveTo(Operand(0), Operand(1));
        }
    } else if (EndsWithOperator(lower, "l") || EndsWithOperator(lower, "li")) {
        if (fActive) {
            Scan(token, 2);
            LineTo(Operand(0), Operand(1));
        }
    } else if (EndsWithOperator(lower, "c") || EndsWithOperator(lower, "cv")) {
        if (fActive) {
            Scan(token, 6);
            CubicTo({Operand(0), Operand(1)}, {Operand(2), Operand(3)}, {Operand(4), Operand(5)});
        }
    } else if (EndsWithOperator(lower, "v") || EndsWithOperator(lower, "y")) {
        if (fActive) {
            Scan(token, 4);
            // Both operators bring one control point besides the end, so the curve is built as a
            // quadratic.
            QuadraticTo({Operand(0), Operand(1)}, {Operand(2), Operand(3)});
        }
    } else if (EndsWithOperator(lower, "k") || EndsWithOperator(lower, "x")) {
        if (fActive)
            (stroke ? fStrokeColor : fFillColor) = ProcessColor(Scan(token, 4));
    } else if (EndsWithOperator(lower, "g")) {
        if (fActive) {
            Scan(token, 1);
            (stroke ? fStrokeColor : fFillColor) = {Operand(0), Operand(0), Operand(0)};
        }
    } else if (EndsWithOperator(lower, "w")) {
        Scan(token, 1);
        // Scaled when read, so a bounding box that comes later does not alter it. With a scale of
        // 0.5, 2 w gives 1 pixel.
        fLineWidth = Operand(0) * fPointScale;
    } else if (EndsWithOperator(lower, "xa")) {
        if (fActive) {
            const int32_t read = Scan(token, 4);
            const EpsColor color =
                fCmykDocument && read != 3 ? CmykToRgb(Operand(0), Operand(1), Operand(2), Operand(3)) : RgbColor();
            (EndsWith(token, "XA") ? fStrokeColor : fFillColor) = color;
        }
    } else if (EndsWithOperator(lower, "xx")) {
        if (fActive) {
            Scan(token, 3);
            (EndsWith(token, "XX") ? fStrokeColor : fFillColor) = RgbColor();
        }
    } else {
        return false;
    }
    return true;
}

void EpsReader::Other(const std::string& lower, const std::string& token)
{
    if (lower == "s" || lower == "f" || lower == "b" || lower == "p" || lower == "fill") {
        Paint(lower, token);
    } else if (lower == "n") {
        if (fActive) {
            if (token == "N")
                BuildEndPath(fOptions);
            else
                BuildClosePath(fOptions, -1.0f);
        }
    } else if (EndsWith(lower, "ln")) {
        // Layer names and the like.
    } else if (!fActive) {
        // Drawing is off.
    } else if (EndsWith(lower, " cmyk")) {
        const int32_t read = Scan(token, 4);
        fFillColor = read == 3 ? RgbColor() : CmykToRgb(Operand(0), Operand(1), Operand(2), Operand(3));
    } else if (lower == "*u") {
        if (token == "*U") {
            // Only the outermost *U lets go of the shape; an unmatched one is held at depth 0.
            if (--fCompoundDepth <= 0) {
                fCompoundDepth = 0;
                fCompoundShape = -1;
            }
        } else {
            fCompoundDepth = std::min(fCompoundDepth, INT_MAX - 1) + 1;
        }
    } else if (EndsWith(lower, "rmoveto")) {
        // Tested ahead of moveto, because rmoveto ends with that word as well; the same holds for
        // rlineto and lineto.
        Scan(token, 2);
        // From would open a contour only for MoveTo to replace it, so the starting point is picked
        // here.
        const QV_Vector2 from = fOptions->fFirstPoint == -1 ? fOptions->fLastPoint : fCurrent;
        MoveTo(from.x + Operand(0), from.y + Operand(1));
    } else if (EndsWith(lower, "moveto")) {
        Scan(token, 2);
        MoveTo(Operand(0), Operand(1));
    } else if (EndsWith(lower, "rlineto")) {
        Scan(token, 2);
        const QV_Vector2 from = From();
        LineTo(from.x + Operand(0), from.y + Operand(1));
    } else if (EndsWith(lower, "lineto")) {
        Scan(token, 2);
        LineTo(Operand(0), Operand(1));
    } else if (EndsWith(lower, "rcurveto")) {
        Scan(token, 6);
        const QV_Vector2 from = From();
        CubicTo(from + QV_Vector2(Operand(0), Operand(1)), from + QV_Vector2(Operand(2), Operand(3)),
                from + QV_Vector2(Operand(4), Operand(5)));
    } else if (EndsWith(lower, "setgray")) {
        Scan(token, 1);
        fFillColor = {Operand(0), Operand(0), Operand(0)};
    }
}

QV_Vector2 EpsReader::From()
{
    if (fOptions->fFirstPoint == -1) {
        fCurrent = fOptions->fLastPoint;
        BuildMoveTo(fOptions, fCurrent.x, fCurrent.y);
    }
    return fCurrent;
}

void EpsReader::MoveTo(float x, float y)
{
    fCurrent = QV_Vector2(x, y);
    BuildMoveTo(fOptions, x, y);
}

void EpsReader::LineTo(float x, float y)
{
    // Must precede the assignment below: with no contour open, From overwrites fCurrent with the
    // last contour's end.
    From();
    fCurrent = QV_Vector2(x, y);
    BuildLineTo(fOptions, false, -1.0f, x, y);
}

void EpsReader::CubicTo(const QV_Vector2& c1, const QV_Vector2& c2, const QV_Vector2& end)
{
    const QV_Vector2 from = From();
    // A cubic that turns little needs few samples between its ends.
    const float turn = (c1 - from).Norm().Dot((end - c2).Norm());
    // The dot product is the cosine between the end tangents: within 30 degrees 1 sample, within
    // 60 degrees 2, beyond that 4. Leaving along (1, 0) and arriving along (0, 1) gives 0, hence
    // 4, which fLimitSamples cuts to 2.
    const int32_t samples = turn >= 0.866f ? 1 : turn >= 0.5f ? 2 : 4;
    const QV_Vector2 run[] = {c1, c2, end};
    const uint8_t tags[] = {BUILD_TAG_CUBIC, BUILD_TAG_CUBIC, BUILD_TAG_ON_CURVE};
    fCurrent = end;
    BuildCurveTo(fOptions, run, 3, tags, samples);
}

void EpsReader::QuadraticTo(const QV_Vector2& control, const QV_Vector2& end)
{
    From();
    const QV_Vector2 run[] = {control, end};
    // Without the cubic bit the builder adds the curve's middle and its end, and the sample count
    // plays no part.
    const uint8_t tags[] = {0, BUILD_TAG_ON_CURVE};
    fCurrent = end;
    BuildCurveTo(fOptions, run, 2, tags, 1);
}

void EpsReader::AddEdges(PendingShape& shape, int32_t curveIndex, bool fillOn) const
{
    const K_Curve* curve = fMesh->GetCurve(curveIndex);
    if (!curve || (fillOn && curve->GetNumPoints() < 3))
        return;
    for (int32_t s = 0; s < curve->GetNumSegments(); ++s) {
        const K_Point* start = curve->PointAt(s);
        shape.edges.push_back({curveIndex, s, start && start->fLoose ? K_Shape::EDGE_LOOSE : uint8_t(0)});
    }
}

void EpsReader::Paint(const std::string& lower, const std::string& token)
{
    if (!fActive || fMesh->GetNumPoints() <= 1)
        return;
    // Inside a compound path each paint after the first adds to the same shape, so its contours
    // end up in one fill.
    const bool made = !(fCompoundDepth > 0 && fCompoundShape >= 0);
    if (made) {
        fShapes.emplace_back();
        fCompoundShape = static_cast<int32_t>(fShapes.size()) - 1;
    }
    // Taken only after the insertion, which may move the vector's elements. In a compound path the
    // latest paint's colours win.
    PendingShape& shape = fShapes[static_cast<size_t>(fCompoundShape)];
    shape.fillColor = ToRgb(fFillColor);
    shape.lineColor = ToRgb(fStrokeColor);
    shape.lineWidth = fLineWidth / static_cast<float>(std::max(fFrameHeight, 1));

    int32_t finished = -1;
    // Closing comes before the edges are gathered below, since it can still add a segment, weld
    // points and simplify the curve.
    if (lower[0] == 'b') {
        finished = BuildClosePath(fOptions, -1.0f);
        shape.fillOn = shape.outlineOn = true;
    } else if (lower[0] == 'f') {
        finished = BuildClosePath(fOptions, -1.0f);
        shape.fillOn = true;
        shape.outlineOn = false;
    } else {
        // S and P stroke the path as it stands; s and p close it first.
        finished = token[0] == 'S' || token[0] == 'P' ? BuildEndPath(fOptions) : BuildClosePath(fOptions, -1.0f);
        shape.fillOn = false;
        shape.outlineOn = true;
    }

    // Takes the curves begun since the last paint; clearing the index keeps the next paint from
    // taking them again.
    if (fOptions->fFirstCurve >= 0) {
        for (int32_t c = fOptions->fFirstCurve; c < fMesh->GetNumCurves(); ++c)
            AddEdges(shape, c, shape.fillOn);
        fOptions->fFirstCurve = -1;
    } else {
        // No move came since the last paint. A second paint operator in a row finds no open
        // contour, so finished is -1 and the shape just made is withdrawn; one shared by a
        // compound path stays.
        const K_Curve* curve = finished >= 0 ? fMesh->GetCurve(finished) : nullptr;
        if (!curve || (shape.fillOn && curve->GetNumPoints() < 3)) {
            if (made) {
                fShapes.pop_back();
                fCompoundShape = -1;
            }
            return;
        }
        AddEdges(shape, finished, shape.fillOn);
    }
    // Otherwise a compound path opened next would add to this shape.
    if (fCompoundDepth == 0)
        fCompoundShape = -1;
}

void EpsReader::MakeShapes()
{
    const int32_t frame = fOptions->fFrame;
    for (const PendingShape& pending : fShapes) {
        auto* shape = new K_Shape(frame);
        shape->fMyStyle.fFillCol.SetValue(frame, pending.fillColor);
        shape->fMyStyle.fLineCol.SetValue(frame, pending.lineColor);
        shape->fHasFill = pending.fillOn;
        shape->fHasOutline = pending.outlineOn;
        shape->fMyStyle.fLineWidth = pending.lineWidth;
        for (const Edge& edge : pending.edges)
            shape->AppendEdge(edge.curve, edge.segment, edge.flags);
        fMesh->AddShape(shape);
    }
    fShapes.clear();
}

// A closed curve of two points loses its first point, which takes the curve along. The mesh
// opens every curve it leaves with two points, so the builder hardly ever leaves one.
void EpsReader::DropClosedPairs()
{
    // Runs backwards because a deletion takes the curve along and can shift those behind it.
    for (int32_t c = fMesh->GetNumCurves() - 1; c >= fFirstImportCurve; --c) {
        const K_Curve* curve = fMesh->GetCurve(c);
        if (curve && curve->fClosed && curve->GetNumPoints() == 2)
            fMesh->DeletePoint(curve->fPointIDs[0]);
    }
}

// The order matters: shapes are made first, since the steps after them may remove curves the
// gathered edges name by index. It also runs after a refusal, so the part already read is kept.
void EpsReader::Finish()
{
    MakeShapes();
    DropClosedPairs();
    fMesh->fAutoCleanup = true;
    fMesh->RemoveInvalidElements();
}

} // namespace

void ImportIllustratorFile(int32_t frameHeight, ShapeBuildOptions* options, QV_IoStream& stream,
                           int32_t limitSamples, EpsProgressCallback progress, int32_t allowLarge)
{
    if (!options || !options->fMesh)
        return;
    // 2 degrees, finer than the 12-degree default.
    options->fSimplifyAngle = kSimplifyAngle;
    options->fLimitSamples = limitSamples != 0;
    options->fFrameHeight = frameHeight;
    // The clean-up walks the whole mesh: it runs once, after the last token.
    options->fMesh->fAutoCleanup = false;
    EpsReader reader(frameHeight, options, allowLarge != 0);
    PostScriptSource source(stream);
    const int64_t size = stream.Size();
    float reported = -1.0f;
    std::string token;
    while (ReadPostScriptToken(source, token) && reader.Token(token)) {
        // A size of 0 would mean a division by zero; reading goes on without progress.
        if (!progress || size <= 0)
            continue;
        const float fraction =
            static_cast<float>(std::min(1.0, static_cast<double>(source.Position()) / static_cast<double>(size)));
        if (fraction >= reported + kProgressStep) {
            reported = fraction;
            progress(false, fraction);
        }
    }
    reader.Finish();
}
