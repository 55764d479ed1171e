// ScriptInterface: shapes made from the selected segments of a mesh, the style new shapes take
// from the style palette, and text inserted as shapes.
//
// A new shape takes its style in layers: the default colours and a one-pixel line, then the
// palette's template shape, then the palette's edited style as an inherited style. Its colour
// channels end with one key at the frame, plus a transparent key at the layer's start when it
// is made later, so that it appears at the frame it was drawn on.
#include "scripting/kavo/scriptinterface.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "framework/core/streams/qv_memstream.h"
#include "framework/graphics/shapes/qv_shapefiller.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/document/vectorimporters.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/geometry/shapebuildoptions.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/styles/k_style.h"
#include "scripting/kavo/kavoshell.h"

namespace {

constexpr int32_t kStyleStreamSize = 2048;
constexpr int32_t kStyleStreamVersion = 32;
// The key at the layer's start frame eases in from the previous one.
constexpr int32_t kStartKeyInterp = 3;

MeshLayer* VectorLayerOf(KavoLayer* layer)
{
    return layer && layer->LayerType() == LT_VECTOR ? dynamic_cast<MeshLayer*>(layer) : nullptr;
}

// A document with no height would give an infinite line width.
float OnePixel(int32_t documentHeight)
{
    return 1.0f / static_cast<float>(std::max(documentHeight, 1));
}

int32_t DocumentHeight(const KavoDoc* document)
{
    return document ? document->fHeight : 0;
}

// The channel stands at the frame; its value there becomes its only key.
void KeepOnlyKeyAt(AnimColor& channel, int32_t frame)
{
    channel.AddKey(frame);
    for (int32_t id = channel.CountKeys() - 1; id >= 0; --id) {
        int32_t when = channel.GetKeyWhen(id);
        if (when != frame)
            channel.DeleteKey(when);
    }
}

// Keys the colour transparent at the layer's start, so the shape shows only from the frame.
void HideBeforeFrame(AnimColor& channel, int32_t frame, int32_t layerStartFrame)
{
    channel.AddKey(frame);
    // A channel keeps its last key, so this never takes the key at the frame when that is 0.
    channel.DeleteKey(0);
    rgb_color hidden = channel.Value();
    hidden.a = 0;
    channel.SetValue(layerStartFrame, hidden);
    channel.SetKeyInterp(layerStartFrame, kStartKeyInterp, -1.0f, -1.0f);
}

struct SegmentCounts {
    int32_t selected = 0;
    int32_t closed = 0;
};

SegmentCounts CountSelectedSegments(const K_Mesh& mesh)
{
    SegmentCounts counts;
    for (int32_t c = 0; c < mesh.GetNumCurves(); ++c) {
        const K_Curve* curve = mesh.GetCurve(c);
        if (!curve)
            continue;
        for (int32_t j = 0; j < curve->GetNumSegments(); ++j) {
            if (!curve->IsSegmentSelected(j))
                continue;
            ++counts.selected;
            if (!curve->IsSegmentMarked(j))
                ++counts.closed;
        }
    }
    return counts;
}

void CollectSelectedEdges(const K_Mesh& mesh, K_Shape& shape)
{
    for (int32_t c = 0; c < mesh.GetNumCurves(); ++c) {
        const K_Curve* curve = mesh.GetCurve(c);
        if (!curve)
            continue;
        for (int32_t j = 0; j < curve->GetNumSegments(); ++j) {
            if (curve->IsSegmentSelected(j))
                shape.AppendEdge(c, j, curve->IsSegmentMarked(j) ? K_Shape::EDGE_LOOSE : 0);
        }
    }
}

void InheritEditedStyle(K_Shape& shape)
{
    K_Style* edited = KavoGlobals::EditedStyle;
    if (!edited)
        return;
    if (!shape.fInheritedStyle || shape.fInheritedStyle == edited) {
        shape.fInheritedStyle = edited;
        shape.fInheritedStyleName = edited->fName;
    } else if (!shape.fInheritedStyle2 || shape.fInheritedStyle2 == edited) {
        shape.fInheritedStyle2 = edited;
        shape.fInheritedStyleName2 = edited->fName;
    }
}

// The shape as the style palette would make it at the frame, without edges.
std::unique_ptr<K_Shape> NewStyledShape(bool filled, int32_t frame, int32_t documentHeight, int32_t layerStartFrame,
                                        bool fillAllowed, bool noFillStyle, bool noLineStyle)
{
    auto shape = std::make_unique<K_Shape>(frame);
    K_Style& style = shape->fMyStyle;
    style.fFillCol.SetValue(frame, KavoGlobals::FillCol);
    style.fLineWidth = OnePixel(documentHeight);
    style.fLineCol.SetValue(frame, KavoGlobals::LineCol);
    if (KavoGlobals::NewShapeProperties) {
        ClearTemplateShapeActions();
        shape->CopyStyleProperties(KavoGlobals::NewShapeProperties, noFillStyle, noLineStyle);
    }
    InheritEditedStyle(*shape);
    shape->SetFrame(frame);
    KeepOnlyKeyAt(style.fFillCol, frame);
    KeepOnlyKeyAt(style.fLineCol, frame);
    shape->fHasFill = filled;
    shape->fFillAllowed = fillAllowed;
    if (frame != layerStartFrame)
        HideBeforeFrame(style.fFillCol, frame, layerStartFrame);
    shape->fHasOutline = true;
    if (frame != layerStartFrame)
        HideBeforeFrame(style.fLineCol, frame, layerStartFrame);
    return shape;
}

bool SameEdges(const K_Shape& a, const K_Shape& b)
{
    return a.fEdgeCurveIDs == b.fEdgeCurveIDs && a.fEdgeSegmentIDs == b.fEdgeSegmentIDs;
}

// The index of a shape with the new shape's edges, or -1. While the shape-hit flag (the
// shape filler's OpenOutlineFlag) is up, a fill is compared with the first shape only.
int32_t FindMatchingShape(const K_Mesh& mesh, const K_Shape& made, bool matchUnfilledShapes)
{
    int32_t last = mesh.GetNumShapes();
    if (OpenOutlineFlag && made.fHasFill)
        last = std::min(last, 1);
    for (int32_t i = 0; i < last; ++i) {
        const K_Shape* shape = mesh.GetShape(i);
        if (!shape || !(shape->fHasFill || matchUnfilledShapes) || shape->GetNumEdges() != made.GetNumEdges())
            continue;
        if (SameEdges(*shape, made))
            return i;
    }
    return -1;
}

// The lowest of the topmost outlined shapes over each edge of the shape at the index, or -1
// when some edge lies under no outline.
int32_t LowestOutlineOverEdges(const K_Mesh& mesh, int32_t index)
{
    const K_Shape* made = mesh.GetShape(index);
    if (!made)
        return -1;
    int32_t lowest = -1;
    for (int32_t e = 0; e < made->GetNumEdges(); ++e) {
        int32_t curve = 0;
        int32_t segment = 0;
        made->GetEdge(e, curve, segment);
        int32_t topmost = -1;
        for (int32_t i = mesh.GetNumShapes() - 1; i >= 0 && topmost < 0; --i) {
            const K_Shape* other = mesh.GetShape(i);
            if (i != index && other && other->fHasOutline && other->ContainsEdge(curve, segment))
                topmost = i;
        }
        if (topmost < 0)
            return -1;
        lowest = lowest < 0 ? topmost : std::min(lowest, topmost);
    }
    return lowest;
}

// A fill drawn over outlined edges goes directly below the lowest of those outlines and leaves
// the stroking to them.
int32_t LowerUnderOutlines(K_Mesh& mesh, int32_t index)
{
    int32_t target = LowestOutlineOverEdges(mesh, index);
    if (target < 0 || target >= index)
        return index;
    mesh.GetShape(index)->fHasOutline = false;
    for (int32_t i = index; i > target; --i)
        mesh.LowerShape(i, false);
    return target;
}

// Adds the shape, or restyles the equal shape that exists; the index, or -1 when nothing fits.
int32_t PlaceShape(std::unique_ptr<K_Shape> shape, MeshLayer* layer, K_Mesh& mesh, bool lowerUnderOutlines,
                   bool matchUnfilledShapes, bool noFillStyle, bool noLineStyle)
{
    if (shape->GetNumEdges() == 0 || (shape->fHasFill && layer && !layer->IsOutlineClosed(shape.get())))
        return -1;
    for (int32_t i = 0; i < mesh.GetNumShapes(); ++i) {
        if (K_Shape* other = mesh.GetShape(i))
            other->fSelected = false;
    }
    int32_t match = FindMatchingShape(mesh, *shape, matchUnfilledShapes);
    if (match >= 0) {
        K_Shape* existing = mesh.GetShape(match);
        existing->fSelected = true;
        existing->CopyStyleProperties(shape.get(), noFillStyle, noLineStyle);
        return match;
    }
    if (OpenOutlineFlag && shape->fHasFill)
        return -1;
    bool fillAndOutline = shape->fHasFill && shape->fHasOutline;
    mesh.AddShape(shape.release());
    int32_t index = mesh.GetNumShapes() - 1;
    if (lowerUnderOutlines && fillAndOutline)
        index = LowerUnderOutlines(mesh, index);
    return index;
}

} // namespace

int32_t CreateShapeFromSelection(bool filled, MeshLayer* layer, K_Mesh* mesh, bool lowerUnderOutlines, int32_t frame,
                                 int32_t documentHeight, int32_t layerStartFrame, bool matchUnfilledShapes,
                                 bool noFillStyle, bool noLineStyle)
{
    if (!mesh)
        return -1;
    mesh->MarkLoosePoints(false);
    SegmentCounts counts = CountSelectedSegments(*mesh);
    int32_t result = -1;
    if (counts.selected > 0 && !(filled && counts.closed <= 2)) {
        std::unique_ptr<K_Shape> shape = NewStyledShape(filled, frame, documentHeight, layerStartFrame,
                                                        counts.closed > 2, noFillStyle, noLineStyle);
        CollectSelectedEdges(*mesh, *shape);
        result = PlaceShape(std::move(shape), layer, *mesh, lowerUnderOutlines, matchUnfilledShapes, noFillStyle,
                            noLineStyle);
    }
    mesh->MarkLoosePoints(false);
    return result;
}

void ClearTemplateShapeActions()
{
    K_Shape* shape = KavoGlobals::NewShapeProperties;
    if (!shape)
        return;
    shape->fEffectScale.ClearActions();
    shape->fEffectRotation.ClearActions();
    shape->fEffectOffset.ClearActions();
    shape->fMyStyle.fFillCol.ClearActions();
    shape->fMyStyle.fLineCol.ClearActions();
}

int32_t ScriptInterface::CreateShape(bool filled, bool lowerUnderOutlines, int32_t frame, bool notify,
                                     bool matchUnfilledShapes, bool noFillStyle, bool noLineStyle)
{
    MeshLayer* layer = VectorLayerOf(fLayer);
    if (!layer || !fDoc)
        return -1;
    OpenOutlineFlag = false;
    if (notify)
        SendToMainWindow(1001);
    int32_t layerStart = layer->TotalTimingOffset();
    if (frame < 0)
        frame = KavoLayer::OffsetFrame(fFrame, layerStart);
    int32_t result = CreateShapeFromSelection(filled, layer, &layer->Mesh(), lowerUnderOutlines, frame,
                                              fDoc->fHeight, layerStart, matchUnfilledShapes, noFillStyle,
                                              noLineStyle);
    if (result >= 0)
        MarkChanged();
    return result;
}

float ScriptInterface::NewShapeLineWidth()
{
    const K_Shape* shape = KavoGlobals::NewShapeProperties;
    if (!shape)
        return OnePixel(DocumentHeight(fDoc));
    float width = shape->fMyStyle.fLineWidth;
    if (shape->fMyStyle.fDefineLineWidth)
        return width;
    for (const K_Style* style : {shape->fInheritedStyle, shape->fInheritedStyle2, KavoGlobals::EditedStyle}) {
        if (style && style->fDefineLineWidth)
            width = style->fLineWidth;
    }
    return width;
}

namespace {

void CopyStyle(K_Style& from, K_Style& to)
{
    if (&from == &to)
        return;
    QV_MemStream stream;
    stream.Open(kStyleStreamSize);
    stream.SetVersion(kStyleStreamVersion);
    from.Save(stream, false, false);
    stream.Rewind();
    to.Load(stream, false, false);
}

} // namespace

void ScriptInterface::PickStyleProperties(K_Shape* shape)
{
    if (!shape)
        return;
    if (KavoGlobals::EditedStyle)
        CopyStyle(shape->fMyStyle, *KavoGlobals::EditedStyle);
    else if (KavoGlobals::NewShapeProperties)
        KavoGlobals::NewShapeProperties->CopyStyleProperties(shape, false, false);
}

void ScriptInterface::PushStyleProperties(K_Shape* shape)
{
    if (!shape)
        return;
    if (KavoGlobals::EditedStyle) {
        CopyStyle(*KavoGlobals::EditedStyle, shape->fMyStyle);
    } else if (KavoGlobals::NewShapeProperties) {
        ClearTemplateShapeActions();
        shape->CopyStyleProperties(KavoGlobals::NewShapeProperties, false, false);
    }
}

void ScriptInterface::InsertText(const char* text, const char* fontName, bool fill, bool stroke, bool oneFill,
                                 bool centerH, int32_t line)
{
    MeshLayer* layer = VectorLayerOf(fLayer);
    // Without a document the glyphs would be sized for a height of 0.
    if (!layer || !fDoc || !VectorImporters::TextToShapes)
        return;
    int32_t frame = KavoLayer::OffsetFrame(fFrame, layer->TotalTimingOffset());
    // No limit (-1): the conversion sizes the glyphs for the document height.
    ShapeBuildOptions options(frame, &layer->Mesh(), -1.0f);
    options.fFrameHeight = DocumentHeight(fDoc);
    VectorImporters::TextToShapes(text ? text : "", fontName ? fontName : "", &options, DocumentHeight(fDoc), fill,
                                  stroke, oneFill, centerH, line, VectorImporters::SetProgress);
}
