// KavoDoc: vector artwork from EPS, Illustrator and SVG files imported as a vector layer.
//
// The readers live above the model and are reached through VectorImporters; the document only
// chooses or makes the layer, fits the artwork into the view and files the layer into the tree.
// A file that gives no points leaves the document exactly as it was.
#include "lib_kavo/document/kavodoc.h"

#include <algorithm>

#include "framework/core/application/alert.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/text/localize.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/geometry/shapebuildoptions.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

// Brings an outside drawing into the document as points and shapes of a MeshLayer. Both importers
// open the file, let a reader fill the layer's mesh through ShapeBuildOptions, and judge success
// by the points that arrived. Only then is the artwork scaled, a new layer filed into the tree and
// the document marked dirty. Until AddImportedLayer takes it, a new layer belongs to the importer,
// which must delete it on every early return.
constexpr int32_t kConstructionCurves = 2;
constexpr int64_t kShortestSvg = 8;

void Report(ProgressCallback progress, float fraction)
{
    if (progress)
        progress(true, fraction);
}

// Starts inside out, so that the first point within a million units of the origin sets both
// corners. With no points, high stays below low.
struct Bounds {
    QV_Vector2 low{1e6f, 1e6f};
    QV_Vector2 high{-1e6f, -1e6f};
};

Bounds PointBounds(const K_Mesh& mesh)
{
    Bounds bounds;
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i) {
        const QV_Vector2 p = mesh.GetPoint(i)->fPos;
        bounds.low = QV_Vector2(std::min(bounds.low.x, p.x), std::min(bounds.low.y, p.y));
        bounds.high = QV_Vector2(std::max(bounds.high.x, p.x), std::max(bounds.high.y, p.y));
    }
    return bounds;
}

// Centres the points and makes the larger side of their bounds 2; a single point (or a line of
// points with no extent) is only centred.
void FitIntoView(K_Mesh& mesh)
{
    const Bounds bounds = PointBounds(mesh);
    const QV_Vector2 centre((bounds.low.x + bounds.high.x) * 0.5f, (bounds.low.y + bounds.high.y) * 0.5f);
    // One scale serves both axes, so proportions hold: x 100 to 300 and y 50 to 150 give centre
    // (200, 100) and scale 0.01, and the point (300, 150) lands on (1, 0.5).
    const float extent = std::max(bounds.high.x - bounds.low.x, bounds.high.y - bounds.low.y);
    const float scale = extent > 1e-6f ? 2.0f / extent : 1.0f;
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i) {
        K_Point* point = mesh.GetPoint(i);
        point->fSelected = false;
        point->fPos = QV_Vector2((point->fPos.x - centre.x) * scale, (point->fPos.y - centre.y) * scale);
        // The key at frame 0 must follow fPos, or it would still hold the position from before the
        // fit.
        point->fAnimPos.SetValue(0, point->fPos);
    }
}

// Falls back to the whole path when it has no file name part, so the layer does not get an empty
// name.
QV_String LeafName(const char* path)
{
    const QV_Path whole(path);
    QV_String name = whole.FileName();
    return name.IsEmpty() ? QV_String(whole) : name;
}

} // namespace

// The layer returned is not yet in the document; the caller must either file it or delete it.
MeshLayer* KavoDoc::NewImportLayer(const char* path)
{
    auto* layer = new MeshLayer;
    layer->fVisibility.SetValue(0, false);
    // This must come after the write for frame 0: when the current frame is 0, both go to the same
    // frame and the layer has to end up visible.
    layer->fVisibility.SetValue(fCurFrame, true);
    const float height = fHeight > 0 ? static_cast<float>(fHeight) : 1.0f;
    // Noise is set in proportion to the frame height: at 480 pixels the amplitude is 0.0125 and
    // the scale 0.1. The fallback height of 1 avoids dividing by zero.
    layer->fNoiseAmp = 6.0f / height;
    layer->fNoiseScale = 48.0f / height;
    layer->SetName(LeafName(path).Buffer());
    return layer;
}

void KavoDoc::AddImportedLayer(MeshLayer* layer)
{
    // Read before SetSelLayer changes it, since the old selection decides where the new layer
    // goes: into its group, or else into the document's own list. It may be null in the second
    // case.
    KavoLayer* selected = fSelLayer;
    if (selected && selected->Parent() && selected->Parent()->IsGroupType()) {
        static_cast<GroupLayer*>(selected->Parent())->InsertLayer(layer, selected, true, true);
    } else {
        layer->SetDocument(this);
        InsertLayer(selected, layer, true, true);
    }
    // Clears this one bit and keeps the other quality flags.
    layer->qualityFlags &= ~kConstructionCurves;
    SetSelLayer(layer);
    if (KavoGlobals::AutoCenterNewLayers)
        layer->AlignWithCamera(fCurFrame, this);
}

int32_t KavoDoc::ImportEPS(const char* path, bool newLayer, const rgb_color* fillColor, int32_t valueA,
                           bool normalise, ProgressCallback progress, int32_t valueB)
{
    QV_FileStream stream;
    if (stream.Open(path, true) != 0) {
        Report(progress, 0.0f);
        return IMPORT_CANNOT_OPEN;
    }
    MeshLayer* target = nullptr;
    // The artwork joins the selected layer only if that is a vector layer and the cast succeeds;
    // otherwise a new layer is made even without newLayer.
    if (!newLayer && fSelLayer && fSelLayer->LayerType() == LT_VECTOR)
        target = dynamic_cast<MeshLayer*>(fSelLayer);
    // Non-null only for a layer made here, so the delete and the filing below never touch a layer
    // the document already had.
    MeshLayer* made = target ? nullptr : NewImportLayer(path);
    if (made)
        target = made;
    K_Mesh& mesh = target->fMesh;

    // Counts from before the reading tell new artwork from old: a layer that had 40 points and
    // still has 40 received nothing, and the fill colour goes only to shapes from firstShape on.
    const int32_t firstShape = mesh.GetNumShapes();
    const int32_t pointsBefore = mesh.GetNumPoints();
    ShapeBuildOptions options(0, &mesh, 1.0f);
    options.fFrameHeight = fHeight;
    // With no reader installed no points are added, and the import ends as IMPORT_NO_ARTWORK.
    if (VectorImporters::ImportIllustratorFile)
        VectorImporters::ImportIllustratorFile(fHeight, &options, stream, valueA, progress, valueB);
    if (mesh.GetNumPoints() <= pointsBefore) {
        delete made;
        Report(progress, 1.0f);
        return IMPORT_NO_ARTWORK;
    }

    if (fillColor) {
        for (int32_t i = firstShape; i < mesh.GetNumShapes(); ++i)
            mesh.GetShape(i)->fMyStyle.fFillCol.SetValue(0, *fillColor);
    }
    if (normalise)
        FitIntoView(mesh);
    if (made)
        AddImportedLayer(made);
    SetDirty();
    Report(progress, 1.0f);
    return IMPORT_OK;
}

int32_t KavoDoc::ImportSVG(const char* path)
{
    const bool normalise = KavoGlobals::AutoScaleVectorImport;
    QV_FileStream stream;
    if (stream.Open(path, true) != 0) {
        Report(VectorImporters::SetProgress, 0.0f);
        return IMPORT_CANNOT_OPEN;
    }
    MeshLayer* layer = NewImportLayer(path);
    K_Mesh& mesh = layer->fMesh;
    ShapeBuildOptions options(0, &mesh, 1.0f);
    options.fFrameHeight = fHeight;
    const int64_t size = stream.Size();
    QV_String failure;
    // A file under 8 bytes, or a missing reader, skips this branch and ends below as no artwork,
    // without an alert; only a reader that reports failure raises one.
    if (size >= kShortestSvg && VectorImporters::ImportSvgFile &&
        !VectorImporters::ImportSvgFile(stream, size, &options, VectorImporters::SetProgress, failure)) {
        delete layer;
        Alert(nullptr, ALERT_EXCLAMATION, Localize("/Windows/Main/SvgUnreadable1=The file could not be read as SVG."),
              failure.Buffer(), nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
        Report(VectorImporters::SetProgress, 0.0f);
        return IMPORT_UNREADABLE;
    }
    if (mesh.GetNumPoints() == 0) {
        delete layer;
        Report(VectorImporters::SetProgress, 1.0f);
        return IMPORT_NO_ARTWORK;
    }

    if (normalise) {
        // Measured before FitIntoView, which overwrites the positions this height comes from.
        const Bounds bounds = PointBounds(mesh);
        const float artworkHeight = bounds.high.y - bounds.low.y;
        FitIntoView(mesh);
        // Widths were taken in the artwork's units; a flat artwork keeps them.
        if (artworkHeight > 1e-6f) {
            // Artwork 540 units high in a 1080 pixel frame gives a factor of 2, so an outline of
            // width 3 becomes 6.
            const float widthScale = static_cast<float>(fHeight) / artworkHeight;
            for (int32_t i = 0; i < mesh.GetNumShapes(); ++i) {
                K_Shape* shape = mesh.GetShape(i);
                if (shape->fHasOutline)
                    shape->fMyStyle.fLineWidth *= widthScale;
            }
        }
    }
    AddImportedLayer(layer);
    SetDirty();
    Report(VectorImporters::SetProgress, 1.0f);
    return IMPORT_OK;
}
