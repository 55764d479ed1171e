// Draws the Character Wizard's part documents (hands, feet, heads, eyes, mouths, noses and head
// props) from simple curves and writes them with the program's own document writer into
// <folder>/<kind>/<name>.velm.
//
// The build makes the program make_character_parts; after changing a drawing here run
//   build/release/tools/make_character_parts "Character Wizard"
// and commit the files. A test draws them again and compares them with the committed ones.
//
// Drawing conventions, which the builder's anchors and scale factors expect: a layer's origin is
// its anchor and y points up. A hand runs from the wrist along +y, 2 units long, which the
// builder turns onto the hand bone; a foot hangs from the ankle, 2 units long, toes towards +x
// where the character is turned; a head stands on the neck, 2 units tall, facing +x when
// turned; eyes, mouths, noses and props are centred on the origin, about a unit across. Skin
// is filled (255, 255, 0) and hair (0, 255, 255), so that the character's colours replace them;
// outlines are black.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/charwizard/characteroutline.h"
#include "app/charwizard/characterparams.h"
#include "app/charwizard/charactershapes.h"
#include "framework/core/streams/qv_path.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

const rgb_color kSkin = {255, 255, 0, 255};
const rgb_color kHair = {0, 255, 255, 255};
const rgb_color kBlack = {0, 0, 0, 255};
const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kNailRed = {205, 25, 45, 255};
const rgb_color kBowlingRed = {165, 40, 40, 255};
const rgb_color kCream = {236, 226, 200, 255};
const rgb_color kSole = {70, 50, 40, 255};
const rgb_color kStrap = {135, 85, 45, 255};
const rgb_color kPlainShoe = {70, 75, 95, 255};
const rgb_color kLipPink = {232, 120, 150, 255};
const rgb_color kLipRed = {200, 30, 45, 255};
const rgb_color kMouthRed = {150, 25, 35, 255};
const rgb_color kTongue = {235, 120, 130, 255};
const rgb_color kIrisBrown = {125, 75, 35, 255};
const rgb_color kIrisBlue = {60, 120, 200, 255};
const rgb_color kRibbon = {225, 70, 140, 255};
const rgb_color kCapRed = {200, 45, 45, 255};
const rgb_color kCapBrim = {150, 30, 30, 255};

// Line width of the documents themselves; a character's own width replaces it.
constexpr float kLineWidth = 0.01f;
// Square, so that no preference decides the documents' shape.
constexpr int32_t kDocumentSize = 480;
constexpr float kSmooth = 0.3f;
constexpr float kCorner = 0.0f;
// The curvature that makes four smooth points round.
constexpr float kRound = 0.391379f;
constexpr float kPi = 3.14159265f;

using Points = std::vector<QV_Vector2>;

enum View { FRONT, BACK, SIDE, FRONT34, BACK34 };
constexpr int32_t VIEWS = 5;
const char* const kViewNames[VIEWS] = {"Front", "Back", "Side", "Front 3/4", "Back 3/4"};

// How far a view turns the character towards +x: 0 facing or turned away, 1 in profile.
float Turn(View view)
{
    return view == SIDE ? 1.0f : view == FRONT34 || view == BACK34 ? 0.6f : 0.0f;
}

// Draws shapes into one vector layer; every position goes through x' = size (scale x + shift),
// y' = size y, so one drawing serves mirrored and narrowed views.
class Painter {
public:
    Painter(MeshLayer& layer, float scaleX = 1.0f, float shiftX = 0.0f, float size = 1.0f)
        : fMesh(layer.Mesh()), fScaleX(scaleX), fShiftX(shiftX), fSize(size)
    {
        fStyle.LineColor = kBlack;
        fStyle.fLineWidth = kLineWidth;
    }

    // A closed outline through the points, filled.
    void Fill(const Points& points, const rgb_color& color, float curvature = kSmooth, const char* name = nullptr)
    {
        const int32_t first = Outline(points);
        fOutline->Close();
        Curvatures(first, static_cast<int32_t>(points.size()), curvature);
        fMesh.SelectConnected();
        Shape(true, color, name);
    }

    // Per-point curvatures, for outlines with both corners and curves.
    void Fill(const Points& points, const std::vector<float>& curvatures, const rgb_color& color,
              const char* name = nullptr)
    {
        const int32_t first = Outline(points);
        fOutline->Close();
        for (size_t i = 0; i < curvatures.size() && i < points.size(); ++i) {
            if (K_Point* point = fMesh.GetPoint(first + static_cast<int32_t>(i)))
                point->SetCurvature(curvatures[i], 0);
        }
        fMesh.SelectConnected();
        Shape(true, color, name);
    }

    void Ellipse(float cx, float cy, float rx, float ry, const rgb_color& color, const char* name = nullptr)
    {
        Fill({{cx, cy + ry}, {cx + rx, cy}, {cx, cy - ry}, {cx - rx, cy}}, color, kRound, name);
    }

    // An open black line.
    void Stroke(const Points& points, float curvature = kSmooth, const char* name = nullptr)
    {
        const int32_t first = Outline(points);
        Curvatures(first, static_cast<int32_t>(points.size()), curvature);
        Shape(false, kBlack, name);
    }

private:
    int32_t Outline(const Points& points)
    {
        fOutline = std::make_unique<CharacterOutline>(fMesh);
        for (const QV_Vector2& p : points)
            fOutline->Add(QV_Vector2(fSize * (fScaleX * p.x + fShiftX), fSize * p.y));
        return fOutline->FirstPoint();
    }

    void Curvatures(int32_t first, int32_t count, float curvature)
    {
        for (int32_t i = first; i < first + count; ++i) {
            if (K_Point* point = fMesh.GetPoint(i))
                point->SetCurvature(curvature, 0);
        }
    }

    void Shape(bool fill, const rgb_color& color, const char* name)
    {
        const int32_t before = fMesh.GetNumShapes();
        MakeCharacterShape(fStyle, fill, fMesh, &color);
        if (fMesh.GetNumShapes() > before)
            fMesh.GetShape(fMesh.GetNumShapes() - 1)->SetName(name ? name : fill ? "Fill" : "Line");
        fOutline.reset();
    }

    K_Mesh& fMesh;
    float fScaleX, fShiftX, fSize;
    CharacterParams fStyle;
    std::unique_ptr<CharacterOutline> fOutline;
};

// A run of points round the centre from angle a to angle b (radians), the radius alternating
// between the two values every step: spikes with corners, curls and waves with curves.
Points Arc(QV_Vector2 centre, float rx, float ry, float a, float b, int32_t steps, float swell = 0.0f)
{
    Points points;
    for (int32_t i = 0; i <= steps; ++i) {
        const float angle = a + (b - a) * static_cast<float>(i) / static_cast<float>(steps);
        const float grow = (i % 2) ? 1.0f + swell : 1.0f;
        points.emplace_back(centre.x + rx * grow * std::cos(angle), centre.y + ry * grow * std::sin(angle));
    }
    return points;
}

Points Joined(Points a, const Points& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One document of named layers, each drawn by the function.
struct PartDocument {
    std::string kind, file;
    std::vector<std::pair<std::string, std::function<void(MeshLayer&)>>> layers;
};

// ---------------------------------------------------------------------------------------------
// Hands and feet hold a left and a right layer per view.

struct LimbLayer {
    bool left;
    View view;
};

const LimbLayer kLimbLayers[] = {
    {true, FRONT}, {false, FRONT}, {true, BACK},    {false, BACK},    {true, SIDE},
    {false, SIDE}, {true, FRONT34}, {false, FRONT34}, {true, BACK34}, {false, BACK34},
};

std::string LimbLayerName(const LimbLayer& layer)
{
    return std::string(layer.left ? "Left " : "Right ") + kViewNames[layer.view];
}

// The side of the drawing (+1 or -1 in x) the thumb is on: the builder turns the hand half a
// turn onto the hanging hand bone, so -x here ends up ahead of a turned character, and +x
// towards the body of the left hand seen from the front.
float ThumbSide(const LimbLayer& layer)
{
    if (layer.view == FRONT)
        return layer.left ? 1.0f : -1.0f;
    if (layer.view == BACK)
        return layer.left ? -1.0f : 1.0f;
    return -1.0f;
}

enum HandStyle { HAND_SQUARE, HAND_NAILS, HAND_SIMPLE, HAND_LONG };

void DrawHand(MeshLayer& layer, HandStyle style, const LimbLayer& limb)
{
    const float t = ThumbSide(limb);
    // A hand seen from the edge is narrower.
    const float narrow = limb.view == SIDE ? 0.65f : limb.view == FRONT34 || limb.view == BACK34 ? 0.85f : 1.0f;
    Painter paint(layer, narrow * t);
    switch (style) {
    case HAND_SQUARE:
        paint.Fill({{0.55f, 0.45f}, {1.0f, 0.85f}, {0.95f, 1.15f}, {0.5f, 1.05f}}, kSkin, 0.05f, "Thumb");
        paint.Fill({{-0.55f, 0.0f}, {-0.62f, 1.3f}, {-0.56f, 1.95f}, {0.56f, 1.95f}, {0.62f, 1.3f}, {0.55f, 0.0f}},
                   kSkin, 0.05f, "Palm");
        for (float x : {-0.28f, 0.0f, 0.28f})
            paint.Stroke({{x, 1.95f}, {x, 1.4f}}, kCorner, "Finger");
        break;
    case HAND_NAILS:
        paint.Fill({{0.35f, 0.35f}, {0.75f, 0.75f}, {0.7f, 1.0f}, {0.3f, 0.95f}}, kSkin, kSmooth, "Thumb");
        for (int32_t i = 0; i < 4; ++i) {
            const float x = -0.3f + 0.2f * static_cast<float>(i);
            const float top = 1.85f + (i == 1 || i == 2 ? 0.12f : 0.0f);
            paint.Fill({{x - 0.09f, 1.0f}, {x - 0.09f, top - 0.1f}, {x, top}, {x + 0.09f, top - 0.1f}, {x + 0.09f, 1.0f}},
                       kSkin, kSmooth, "Finger");
        }
        paint.Fill({{-0.4f, 0.0f}, {-0.45f, 0.7f}, {-0.4f, 1.15f}, {0.4f, 1.15f}, {0.45f, 0.7f}, {0.4f, 0.0f}}, kSkin,
                   kSmooth, "Palm");
        for (int32_t i = 0; i < 4; ++i) {
            const float x = -0.3f + 0.2f * static_cast<float>(i);
            const float top = 1.85f + (i == 1 || i == 2 ? 0.12f : 0.0f);
            paint.Ellipse(x, top - 0.1f, 0.065f, 0.09f, kNailRed, "Nail");
        }
        paint.Ellipse(0.7f, 0.9f, 0.06f, 0.07f, kNailRed, "Nail");
        break;
    case HAND_SIMPLE:
        paint.Ellipse(0.5f, 0.75f, 0.2f, 0.38f, kSkin, "Thumb");
        paint.Fill({{-0.45f, 0.0f}, {-0.55f, 0.9f}, {-0.42f, 1.7f}, {0.0f, 2.0f}, {0.42f, 1.7f}, {0.55f, 0.9f},
                    {0.45f, 0.0f}},
                   kSkin, kSmooth, "Palm");
        break;
    case HAND_LONG:
        paint.Fill({{0.25f, 0.3f}, {0.7f, 0.9f}, {0.78f, 1.3f}, {0.5f, 0.9f}, {0.2f, 0.7f}}, kSkin, kSmooth, "Thumb");
        for (float x : {-0.22f, 0.0f, 0.22f}) {
            paint.Fill({{x - 0.07f, 0.6f}, {x * 1.6f - 0.05f, 1.6f}, {x * 1.8f, 2.0f}, {x * 1.6f + 0.05f, 1.6f},
                        {x + 0.07f, 0.6f}},
                       {kSmooth, kSmooth, kCorner, kSmooth, kSmooth}, kSkin, "Finger");
        }
        paint.Fill({{-0.32f, 0.0f}, {-0.36f, 0.55f}, {0.0f, 0.85f}, {0.36f, 0.55f}, {0.32f, 0.0f}}, kSkin, kSmooth,
                   "Palm");
        break;
    }
}

PartDocument Hands(const char* file, HandStyle style)
{
    PartDocument document{"Hands", file, {}};
    for (const LimbLayer& limb : kLimbLayers)
        document.layers.emplace_back(LimbLayerName(limb), [style, limb](MeshLayer& layer) { DrawHand(layer, style, limb); });
    return document;
}

enum FootStyle { FOOT_BOWLING, FOOT_SANDALS, FOOT_SIMPLE };

// A shoe or foot outline below the ankle; k is how far the view turns it into profile.
Points FootOutline(float k, float height)
{
    const float toe = 0.6f + 1.3f * k, heel = -0.6f + 0.1f * k;
    return {{-0.5f, height},       {heel, -0.35f},           {heel + 0.15f, -0.8f}, {toe - 0.2f, -0.8f},
            {toe, -0.45f},         {toe - 0.1f - 0.35f * k, -0.05f}, {0.5f, height - 0.25f * k}};
}

void DrawFoot(MeshLayer& layer, FootStyle style, const LimbLayer& limb)
{
    const float k = Turn(limb.view);
    // Seen from the front or back a foot sits a little outwards of the ankle: the left one at
    // +x from the front, at -x from behind.
    float out = 0.0f;
    if (limb.view == FRONT)
        out = limb.left ? 0.15f : -0.15f;
    else if (limb.view == BACK)
        out = limb.left ? -0.15f : 0.15f;
    Painter paint(layer, 1.0f, out);
    const float toe = 0.6f + 1.3f * k, heel = -0.6f + 0.1f * k;
    switch (style) {
    case FOOT_BOWLING:
        paint.Fill(FootOutline(k, 0.75f), kBowlingRed, kSmooth, "Shoe");
        // The cream panel of a two-tone shoe, across the middle.
        paint.Fill({{heel + 0.3f + 0.6f * k, 0.1f - 0.2f * k}, {heel + 0.25f + 0.6f * k, -0.6f},
                    {toe - 0.55f - 0.1f * k, -0.6f}, {toe - 0.5f - 0.3f * k, 0.0f - 0.15f * k}},
                   kCream, 0.1f, "Panel");
        paint.Fill({{heel + 0.1f, -0.7f}, {heel + 0.15f, -0.88f}, {toe - 0.15f, -0.88f}, {toe - 0.05f, -0.7f}}, kSole,
                   0.1f, "Sole");
        if (limb.view != BACK)
            paint.Stroke({{-0.2f + 0.3f * k, 0.2f - 0.1f * k}, {0.2f + 0.5f * k, 0.05f - 0.15f * k}}, kCorner, "Laces");
        break;
    case FOOT_SANDALS:
        paint.Fill({{heel - 0.05f, -0.7f}, {heel + 0.05f, -1.0f}, {toe + 0.05f, -1.0f}, {toe + 0.15f, -0.7f}},
                   kStrap, 0.1f, "Sole");
        paint.Fill(FootOutline(k * 0.95f, 0.7f), kSkin, kSmooth, "Foot");
        // Two straps over the foot and one round the ankle.
        paint.Fill({{-0.5f + 0.6f * k, -0.1f}, {-0.52f + 0.6f * k, -0.3f}, {0.52f + 0.9f * k, -0.45f},
                    {0.5f + 0.9f * k, -0.25f}},
                   kStrap, 0.1f, "Strap");
        paint.Fill({{-0.45f, 0.3f}, {-0.47f, 0.15f}, {0.47f, 0.15f - 0.2f * k}, {0.45f, 0.3f - 0.2f * k}}, kStrap, 0.1f,
                   "Ankle Strap");
        break;
    case FOOT_SIMPLE:
        paint.Fill(FootOutline(k, 0.7f), kPlainShoe, kSmooth, "Shoe");
        paint.Stroke({{heel + 0.15f, -0.65f}, {toe - 0.2f, -0.65f}}, kCorner, "Sole");
        break;
    }
}

PartDocument Feet(const char* file, FootStyle style)
{
    PartDocument document{"Feet", file, {}};
    for (const LimbLayer& limb : kLimbLayers)
        document.layers.emplace_back(LimbLayerName(limb), [style, limb](MeshLayer& layer) { DrawFoot(layer, style, limb); });
    return document;
}

// ---------------------------------------------------------------------------------------------
// Heads: a head layer and a hair layer per view.

enum HeadStyle { HEAD_SPIKY, HEAD_CURLS, HEAD_WAVY, HEAD_PIGTAILS, HEAD_CHUNK };

// The head's outline from the chin (y 0) to the crown (y 2); turned views face +x.
Points HeadOutline(View view, bool square)
{
    const float w = square ? 0.85f : 0.72f;
    const float jaw = square ? 0.7f : 0.45f;
    switch (view) {
    case SIDE:
        return {{0.55f, 0.05f}, {-0.25f, 0.25f}, {-0.75f, 0.75f}, {-0.85f, 1.35f}, {-0.15f, 2.0f}, {0.7f, 1.65f},
                {0.85f, 1.2f},  {0.95f, 0.85f},  {0.85f, 0.55f},  {0.82f, 0.3f}};
    case FRONT34:
    case BACK34:
        return {{0.2f, 0.0f},  {jaw + 0.2f, 0.3f}, {w + 0.15f, 1.0f}, {w + 0.1f, 1.6f}, {0.05f, 2.0f},
                {-w + 0.05f, 1.6f}, {-w, 1.0f}, {-jaw - 0.1f, 0.35f}};
    default:
        return {{0.0f, 0.0f}, {jaw, 0.25f}, {w, 1.0f}, {w - 0.05f, 1.6f}, {0.0f, 2.0f},
                {-w + 0.05f, 1.6f}, {-w, 1.0f}, {-jaw, 0.25f}};
    }
}

void DrawHead(MeshLayer& layer, HeadStyle style, View view)
{
    Painter paint(layer);
    const bool square = style == HEAD_CHUNK;
    const float w = square ? 0.85f : 0.72f;
    // Ears go first, under the head's outline.
    switch (view) {
    case FRONT:
    case BACK:
        paint.Ellipse(-w, 1.0f, 0.14f, 0.24f, kSkin, "Ear");
        paint.Ellipse(w, 1.0f, 0.14f, 0.24f, kSkin, "Ear");
        break;
    case SIDE:
        break;
    case FRONT34:
        paint.Ellipse(-w + 0.05f, 1.0f, 0.12f, 0.24f, kSkin, "Ear");
        break;
    case BACK34:
        paint.Ellipse(w + 0.15f, 1.0f, 0.12f, 0.24f, kSkin, "Ear");
        break;
    }
    paint.Fill(HeadOutline(view, square), kSkin, square ? 0.12f : kSmooth, "Head");
    if (view == SIDE)
        paint.Ellipse(-0.15f, 1.0f, 0.13f, 0.22f, kSkin, "Ear");
}

// The hair over the head's outline: an outer edge round the crown and a hairline back across
// the forehead (or low on the neck from behind).
void DrawHair(MeshLayer& layer, HeadStyle style, View view)
{
    Painter paint(layer);
    const bool square = style == HEAD_CHUNK;
    const float head = square ? 0.85f : 0.72f;
    // Curls stand out round the head.
    const float w = head + (style == HEAD_CURLS ? 0.2f : 0.08f);
    int32_t steps = 8;
    float swell = 0.0f, curvature = kSmooth;
    switch (style) {
    case HEAD_SPIKY:
        steps = 14;
        swell = 0.18f;
        curvature = kCorner;
        break;
    case HEAD_CURLS:
        steps = 18;
        swell = 0.1f;
        break;
    case HEAD_WAVY:
        steps = 12;
        swell = 0.05f;
        break;
    case HEAD_PIGTAILS:
    case HEAD_CHUNK:
        steps = 8;
        break;
    }
    // How far down the sides the hair reaches.
    const float low = style == HEAD_CURLS ? 0.2f : style == HEAD_PIGTAILS ? 0.8f : 1.0f;
    const QV_Vector2 centre(0.0f, 1.05f);
    const float ry = 1.0f;
    Points outline;
    switch (view) {
    case FRONT: {
        // Long hair falls straight down the sides from the height of the ears.
        const bool falls = low < 0.9f;
        const float a = falls ? -0.1f : std::asin((low - centre.y) / ry);
        outline = Arc(centre, w, ry, a, kPi - a, steps, swell);
        if (falls) {
            outline.insert(outline.begin(), QV_Vector2(w - 0.1f, low));
            outline.push_back(QV_Vector2(-w + 0.1f, low));
        }
        // The hairline: down the far side, a fringe across the forehead, up the near side.
        outline = Joined(outline, {{-head + 0.04f, low + 0.1f}, {-head + 0.07f, 1.35f}, {-0.3f, 1.5f}, {0.0f, 1.42f},
                                   {0.3f, 1.5f}, {head - 0.07f, 1.35f}, {head - 0.04f, low + 0.1f}});
        break;
    }
    case BACK:
        outline = Arc(centre, w, ry, -0.55f, kPi + 0.55f, steps, swell);
        outline = Joined(outline, {{-0.4f, 0.5f}, {0.0f, 0.42f}, {0.4f, 0.5f}});
        break;
    case SIDE:
        // From the forehead over the crown to the nape, then back along the temple.
        outline = Arc(QV_Vector2(-0.05f, 1.05f), 0.92f, ry, 0.75f, kPi + 0.7f, steps, swell);
        outline = Joined(outline, {{-0.55f, std::fmin(low, 0.55f) + 0.15f}, {-0.3f, 1.2f}, {0.2f, 1.45f},
                                   {0.5f, 1.6f}});
        break;
    case FRONT34:
        outline = Arc(QV_Vector2(0.05f, 1.05f), w + 0.05f, ry, 0.35f, kPi + std::asin((1.05f - low) / ry), steps,
                      swell);
        outline = Joined(outline, {{-w + 0.25f, low + 0.1f}, {-w + 0.3f, 1.3f}, {0.0f, 1.45f}, {0.5f, 1.5f},
                                   {w, 1.45f}});
        break;
    case BACK34:
        outline = Arc(QV_Vector2(0.05f, 1.05f), w + 0.05f, ry, -0.45f, kPi + 0.55f, steps, swell);
        outline = Joined(outline, {{-0.4f, 0.5f}, {0.1f, 0.45f}, {0.5f, 0.55f}});
        break;
    }
    if (style == HEAD_PIGTAILS && view != SIDE) {
        // Both tails from the front and behind; the turned views show the far one behind the head.
        for (float side : {-1.0f, 1.0f}) {
            if (view != FRONT && view != BACK && side > 0.0f)
                continue;
            const float x = side * (w + 0.3f);
            paint.Fill({{x - 0.2f * side, 1.2f}, {x + 0.25f * side, 1.0f}, {x + 0.15f * side, 0.35f}, {x, 0.15f},
                        {x - 0.15f * side, 0.6f}},
                       kHair, kSmooth, "Pigtail");
            paint.Ellipse(x - 0.05f * side, 1.12f, 0.12f, 0.1f, kRibbon, "Tie");
        }
    }
    if (style == HEAD_PIGTAILS && view == SIDE) {
        paint.Fill({{-0.8f, 1.3f}, {-1.2f, 1.05f}, {-1.15f, 0.4f}, {-1.0f, 0.2f}, {-0.95f, 0.7f}}, kHair, kSmooth,
                   "Pigtail");
        paint.Ellipse(-0.85f, 1.22f, 0.1f, 0.12f, kRibbon, "Tie");
    }
    paint.Fill(outline, kHair, curvature, "Hair");
}

PartDocument Heads(const char* file, HeadStyle style)
{
    PartDocument document{"Heads", file, {}};
    for (int32_t v = 0; v < VIEWS; ++v) {
        const View view = static_cast<View>(v);
        document.layers.emplace_back(kViewNames[v], [style, view](MeshLayer& layer) { DrawHead(layer, style, view); });
    }
    for (int32_t v = 0; v < VIEWS; ++v) {
        const View view = static_cast<View>(v);
        document.layers.emplace_back(std::string("Hair ") + kViewNames[v],
                                     [style, view](MeshLayer& layer) { DrawHair(layer, style, view); });
    }
    return document;
}

// ---------------------------------------------------------------------------------------------
// Face parts: drawn for the front and narrowed in the turned views; in profile they sit back from
// the anchor, which lies on the head's outline. From behind they lie under the head, drawn as from
// the front.
Painter FacePainter(MeshLayer& layer, View view, float size)
{
    if (view == SIDE)
        return Painter(layer, 0.5f, -0.15f, size);
    if (view == FRONT34 || view == BACK34)
        return Painter(layer, 0.8f, 0.05f, size);
    return Painter(layer, 1.0f, 0.0f, size);
}

// One document whose layers follow the views' names, plain or with the eye's side before them.
PartDocument FaceDocument(const char* kind, const char* file, bool sided,
                          std::function<void(MeshLayer&, View, bool left)> draw)
{
    PartDocument document{kind, file, {}};
    if (sided) {
        for (const LimbLayer& limb : kLimbLayers)
            document.layers.emplace_back(LimbLayerName(limb), [draw, limb](MeshLayer& layer) { draw(layer, limb.view, limb.left); });
        return document;
    }
    for (int32_t v = 0; v < VIEWS; ++v) {
        const View view = static_cast<View>(v);
        document.layers.emplace_back(kViewNames[v], [draw, view](MeshLayer& layer) { draw(layer, view, false); });
    }
    return document;
}

enum MouthStyle { MOUTH_BOY, MOUTH_PINK, MOUTH_BLACK, MOUTH_RED_LIPS, MOUTH_CARTOON_RED, MOUTH_MOUSTACHE };

void DrawMouth(MeshLayer& layer, MouthStyle style, View view, bool)
{
    Painter paint = FacePainter(layer, view, 1.4f);
    const Points smile = {{-0.6f, 0.12f}, {0.0f, -0.22f}, {0.6f, 0.12f}};
    switch (style) {
    case MOUTH_BOY:
        paint.Stroke(smile, kSmooth, "Smile");
        break;
    case MOUTH_PINK:
    case MOUTH_RED_LIPS: {
        const rgb_color& lips = style == MOUTH_PINK ? kLipPink : kLipRed;
        paint.Fill({{-0.6f, 0.0f}, {-0.25f, 0.24f}, {0.0f, 0.14f}, {0.25f, 0.24f}, {0.6f, 0.0f}},
                   {kCorner, kSmooth, kCorner, kSmooth, kCorner}, lips, "Upper Lip");
        paint.Fill({{-0.6f, 0.0f}, {0.0f, -0.3f}, {0.6f, 0.0f}}, {kCorner, kSmooth, kCorner}, lips, "Lower Lip");
        paint.Stroke({{-0.55f, 0.0f}, {0.0f, -0.04f}, {0.55f, 0.0f}}, kSmooth, "Parting");
        break;
    }
    case MOUTH_BLACK:
        paint.Fill({{-0.6f, 0.15f}, {0.0f, 0.1f}, {0.6f, 0.15f}, {0.0f, -0.45f}}, {kCorner, kSmooth, kCorner, kSmooth},
                   kBlack, "Mouth");
        break;
    case MOUTH_CARTOON_RED:
        paint.Fill({{-0.7f, 0.2f}, {0.0f, 0.12f}, {0.7f, 0.2f}, {0.0f, -0.55f}}, {kCorner, kSmooth, kCorner, kSmooth},
                   kMouthRed, "Mouth");
        paint.Fill({{-0.45f, 0.15f}, {0.45f, 0.15f}, {0.4f, 0.02f}, {-0.4f, 0.02f}}, kWhite, 0.05f, "Teeth");
        paint.Ellipse(0.0f, -0.35f, 0.25f, 0.12f, kTongue, "Tongue");
        break;
    case MOUTH_MOUSTACHE:
        paint.Stroke({{-0.4f, -0.05f}, {0.0f, -0.25f}, {0.4f, -0.05f}}, kSmooth, "Smile");
        paint.Fill(Joined(Arc(QV_Vector2(0.0f, 0.1f), 0.7f, 0.35f, 0.0f, kPi, 8, 0.08f),
                          {{-0.5f, 0.05f}, {0.0f, 0.12f}, {0.5f, 0.05f}}),
                   kHair, kSmooth, "Moustache");
        break;
    }
}

enum EyeStyle { EYE_BASIC, EYE_BROWN, EYE_SIMPLE, EYE_TOON };

void DrawEye(MeshLayer& layer, EyeStyle style, View view, bool left)
{
    Painter paint = FacePainter(layer, view, 1.3f);
    // Pupils look the way the character looks: ahead, or towards +x when it is turned.
    const float look = view == FRONT || view == BACK ? 0.0f : 0.15f;
    // The outer corner: +x for the left eye from the front, the other way from behind.
    float outer = left ? 1.0f : -1.0f;
    if (view == BACK)
        outer = -outer;
    if (view == SIDE)
        outer = -1.0f;
    switch (style) {
    case EYE_BASIC:
        paint.Ellipse(0.0f, 0.0f, 0.42f, 0.58f, kWhite, "White");
        paint.Ellipse(look, -0.05f, 0.2f, 0.28f, kBlack, "Pupil");
        break;
    case EYE_BROWN:
        paint.Ellipse(0.0f, 0.0f, 0.45f, 0.5f, kWhite, "White");
        paint.Ellipse(look, -0.02f, 0.28f, 0.34f, kIrisBrown, "Iris");
        paint.Ellipse(look, -0.02f, 0.12f, 0.15f, kBlack, "Pupil");
        for (int32_t i = 0; i < 3; ++i) {
            const float x = outer * (0.15f + 0.13f * static_cast<float>(i));
            paint.Stroke({{x, 0.42f - 0.05f * static_cast<float>(i)},
                          {x + outer * 0.1f, 0.62f - 0.04f * static_cast<float>(i)}},
                         kCorner, "Lash");
        }
        break;
    case EYE_SIMPLE:
        paint.Ellipse(look, 0.0f, 0.24f, 0.4f, kBlack, "Eye");
        break;
    case EYE_TOON:
        paint.Ellipse(0.0f, 0.0f, 0.52f, 0.72f, kWhite, "White");
        paint.Ellipse(look, -0.1f, 0.32f, 0.4f, kIrisBlue, "Iris");
        paint.Ellipse(look, -0.1f, 0.15f, 0.2f, kBlack, "Pupil");
        paint.Ellipse(look - 0.1f, 0.02f, 0.06f, 0.07f, kWhite, "Light");
        paint.Stroke({{-0.45f, 0.85f}, {0.0f, 1.0f}, {0.45f, 0.9f}}, kSmooth, "Brow");
        break;
    }
}

enum NoseStyle { NOSE_BASIC, NOSE_SIMPLE, NOSE_TOON, NOSE_ROUND };

void DrawNose(MeshLayer& layer, NoseStyle style, View view, bool)
{
    const bool profile = view == SIDE;
    Painter paint(layer, 1.0f, view == FRONT34 || view == BACK34 ? 0.1f : 0.0f, 1.2f);
    switch (style) {
    case NOSE_BASIC:
        if (profile)
            paint.Fill({{-0.25f, 0.45f}, {0.4f, -0.15f}, {0.1f, -0.35f}, {-0.25f, -0.3f}},
                       {kSmooth, kSmooth, kSmooth, kCorner}, kSkin, "Nose");
        else
            paint.Fill({{0.0f, 0.45f}, {0.28f, -0.2f}, {0.0f, -0.35f}, {-0.28f, -0.2f}}, kSkin, kSmooth, "Nose");
        break;
    case NOSE_SIMPLE:
        if (profile)
            paint.Stroke({{-0.1f, 0.45f}, {0.35f, -0.2f}, {-0.05f, -0.3f}}, kSmooth, "Nose");
        else
            paint.Stroke({{0.05f, 0.4f}, {-0.15f, -0.2f}, {0.05f, -0.3f}, {0.2f, -0.2f}}, kSmooth, "Nose");
        break;
    case NOSE_TOON:
        paint.Ellipse(profile ? 0.12f : 0.0f, 0.0f, profile ? 0.25f : 0.3f, 0.22f, kSkin, "Nose");
        break;
    case NOSE_ROUND:
        paint.Ellipse(profile ? 0.2f : 0.0f, 0.0f, 0.5f, 0.48f, kSkin, "Nose");
        break;
    }
}

enum PropStyle { PROP_CAP, PROP_BOW };

void DrawProp(MeshLayer& layer, PropStyle style, View view, bool)
{
    const float k = Turn(view);
    Painter paint(layer);
    switch (style) {
    case PROP_CAP:
        paint.Fill(Joined(Arc(QV_Vector2(0.0f, -0.1f), 0.8f, 0.75f, 0.0f, kPi, 4), {{-0.8f, -0.1f}}), kCapRed,
                   kSmooth, "Crown");
        // The peak points ahead: across the front, and out towards +x as the head turns.
        paint.Fill({{-0.85f + 0.7f * k, -0.05f}, {0.85f + 0.6f * k, -0.05f}, {0.9f + 0.7f * k, -0.25f},
                    {-0.9f + 0.75f * k, -0.25f}},
                   kCapBrim, 0.1f, "Peak");
        paint.Ellipse(0.0f, 0.67f, 0.1f, 0.07f, kCapBrim, "Button");
        break;
    case PROP_BOW: {
        const float s = 1.0f - 0.4f * k;
        paint.Fill({{0.0f, 0.0f}, {-0.8f * s, 0.45f}, {-0.8f * s, -0.45f}}, {kCorner, kSmooth, kSmooth}, kRibbon,
                   "Loop");
        paint.Fill({{0.0f, 0.0f}, {0.8f * s, 0.45f}, {0.8f * s, -0.45f}}, {kCorner, kSmooth, kSmooth}, kRibbon,
                   "Loop");
        paint.Ellipse(0.0f, 0.0f, 0.18f * s, 0.2f, kRibbon, "Knot");
        break;
    }
    }
}

// One document per file of the kind, each drawn in its style.
template <typename Style>
void AddFaceDocuments(std::vector<PartDocument>& documents, const char* kind, bool sided,
                      std::initializer_list<std::pair<const char*, Style>> files,
                      void (*draw)(MeshLayer&, Style, View, bool))
{
    for (const auto& file : files) {
        const Style style = file.second;
        documents.push_back(FaceDocument(kind, file.first, sided, [draw, style](MeshLayer& layer, View view, bool left) {
            draw(layer, style, view, left);
        }));
    }
}

std::vector<PartDocument> AllDocuments()
{
    std::vector<PartDocument> documents = {
        Hands("Square.velm", HAND_SQUARE),
        Hands("Female Red Nails.velm", HAND_NAILS),
        Hands("Simple.velm", HAND_SIMPLE),
        Hands("Long Fingers.velm", HAND_LONG),
        Feet("Bowling Shoes.velm", FOOT_BOWLING),
        Feet("Female Sandals.velm", FOOT_SANDALS),
        Feet("Simple.velm", FOOT_SIMPLE),
        Heads("Boy Spiky.velm", HEAD_SPIKY),
        Heads("Woman Curls.velm", HEAD_CURLS),
        Heads("Boy Short Wavy.velm", HEAD_WAVY),
        Heads("Girl Pigtails.velm", HEAD_PIGTAILS),
        Heads("Chunk.velm", HEAD_CHUNK),
    };
    AddFaceDocuments<MouthStyle>(documents, "Mouths", false,
                                 {{"Velmo Boy.velm", MOUTH_BOY},
                                  {"Female Velmo Pink.velm", MOUTH_PINK},
                                  {"Cartoon Black.velm", MOUTH_BLACK},
                                  {"Female Velmo Red.velm", MOUTH_RED_LIPS},
                                  {"Cartoon Red.velm", MOUTH_CARTOON_RED},
                                  {"Moustache.velm", MOUTH_MOUSTACHE}},
                                 DrawMouth);
    AddFaceDocuments<EyeStyle>(documents, "Eyes", true,
                               {{"Basic Velmo.velm", EYE_BASIC},
                                {"Female Velmo Brown.velm", EYE_BROWN},
                                {"Cartoon Simple.velm", EYE_SIMPLE},
                                {"Animated Toon.velm", EYE_TOON}},
                               DrawEye);
    AddFaceDocuments<NoseStyle>(documents, "Noses", false,
                                {{"Velmo Basic.velm", NOSE_BASIC},
                                 {"Simple.velm", NOSE_SIMPLE},
                                 {"Toon.velm", NOSE_TOON},
                                 {"Round.velm", NOSE_ROUND}},
                                DrawNose);
    AddFaceDocuments<PropStyle>(documents, "Head Props", false, {{"Cap.velm", PROP_CAP}, {"Bow.velm", PROP_BOW}},
                                DrawProp);
    return documents;
}

const char* const kComment = "Velmo Studio character part";

// The text without the writer's line with the time of writing.
std::string Undated(std::string text)
{
    const std::string mark = "\n### Created: ";
    const size_t at = text.find(mark);
    if (at != std::string::npos) {
        const size_t end = text.find('\n', at + 1);
        text.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return text;
}

std::string TextOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Writes the document to the path; a file that holds it already, but for its time of writing,
// is left as it is, so that drawing again changes only the files whose drawings changed.
bool Write(KavoDoc& document, const std::string& path)
{
    const std::string drawn = path + ".drawn";
    if (document.WriteFile(drawn.c_str(), kComment) != 0)
        return false;
    std::ifstream kept(path, std::ios::binary);
    if (kept && Undated(TextOf(drawn)) == Undated(TextOf(path)))
        return std::remove(drawn.c_str()) == 0;
    return std::rename(drawn.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_character_parts <folder>\n");
        return 2;
    }
    QV_Path folder(argv[1]);
    folder.CreateFolder();
    int failures = 0;
    for (const PartDocument& part : AllDocuments()) {
        QV_Path kindFolder = QV_Path::Joined(folder.Buffer(), part.kind.c_str());
        kindFolder.CreateFolder();
        KavoDoc document;
        document.SetShape(kDocumentSize, kDocumentSize);
        for (const auto& entry : part.layers) {
            auto* layer = new MeshLayer();
            layer->SetName(entry.first.c_str());
            entry.second(*layer);
            document.AddLayer(layer);
        }
        const QV_Path path = QV_Path::Joined(kindFolder.Buffer(), part.file.c_str());
        if (!Write(document, path.Buffer())) {
            std::fprintf(stderr, "cannot write %s\n", path.Buffer());
            failures++;
        }
    }
    return failures ? 1 : 0;
}
