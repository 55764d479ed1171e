// The object every tool and menu handler (and a trusted document's layer script) receives: the
// document, frame, layer and view it works on, and the operations scripts need beyond the
// document model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/forward.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/gui/widgets/forward.h"
#include "lib_kavo/forward.h"
#include "scripting/kavo/forward.h"

// Made by the caller of a handler for that one call and destroyed after it; the cached counts,
// the audio-layer list and an unfinished folder listing die with it. Every operation that needs
// a document, a vector or bone layer, or the main window does nothing (or answers 0 or null)
// without it.
//
// The implementation is spread over scriptinterface.cpp (construction, counts, grid, keys),
// scriptinterface_layers.cpp (the layer tree) and scriptinterface_commands.cpp (clipboard,
// files, sound, fonts).
class ScriptInterface {
public:
    ScriptInterface(KavoDoc* document, KavoView* view);
    ~ScriptInterface();
    ScriptInterface(const ScriptInterface&) = delete;
    ScriptInterface& operator=(const ScriptInterface&) = delete;

    // For a document's layer script, run while the tree is stepped or rendered: the interface
    // names the script's own layer (null while the document's tree does not hold it) and refuses
    // whatever would change the tree's shape or open, save or replace documents. Tool and menu
    // scripts keep every command.
    void ServeLayerScript(KavoLayer* layer);

    // Plays the click sound and waits until it has played, unless the preference
    // "DisableAudioFeedback" is on.
    static void Click();

    // Edit > Copy (3140) and Edit > Paste (3141) through the main layer.
    void Copy(K_Mesh* mesh);
    void CopyAlternate(K_Mesh* mesh);
    void Paste();
    void PasteAlternate();
    // The main layer's answers; false without a main window or main layer.
    bool IsCopyable();
    bool IsPasteable();

    // The layer operations take only layers of this document. Those that change the tree's
    // shape change nothing and answer null for a layer script, as if its document never ran it.
    //
    // Expands every group above the layer and has the layers palette show it.
    void ShowLayerInLayersPalette(KavoLayer* layer);
    // A new layer of the kind (LT_*; others give a vector layer) just after the current layer,
    // which it becomes.
    KavoLayer* CreateNewLayer(int32_t kind);
    // A copy with the name's number raised by one just after the layer; null for null.
    KavoLayer* DuplicateLayer(KavoLayer* layer);
    // Deletes a layer of this document; the document's only top-level layer stays. The script
    // boxes of the layer and of every layer inside it are retired first.
    void DeleteLayer(KavoLayer* layer);
    // Into a group kind as its last child (on top, or when the group is empty) or its first.
    void PlaceLayerInGroup(KavoLayer* layer, KavoLayer* group, bool onTop);
    // Just before the other layer in its list; with null, first in the top-level list.
    void PlaceLayerBehindAnother(KavoLayer* layer, KavoLayer* other);
    // An audio layer, or an image layer whose movie brought sound; else null.
    AudioLayer* LayerAsAudio(KavoLayer* layer);

    // Each coordinate to the nearest multiple of fGridSize, halves away from zero; a grid size
    // of 0 leaves the vector as it is.
    void SnapToGrid(QV_Vector2& v) const;
    // Keys the selected points of the current vector layer at the frame, their places carried
    // back to where the parent's bones leave them unmoved.
    void AddPointKeyframe(int32_t frame);
    // Selects exactly the points bound to the first selected bone of the parent skeleton.
    void UpdateBonePointSelection();

    // Counted once per object; the CountSelected... forms count again when asked.
    int32_t CountPoints();
    int32_t CountSelectedPoints(bool recount = false);
    int32_t CountCurves();
    int32_t CountSelectedCurves(bool recount = false);
    int32_t CountEdges();
    int32_t CountSelectedEdges(bool recount = false);
    int32_t CountShapes();
    int32_t CountSelectedShapes(bool recount = false);
    int32_t CountBones();
    int32_t CountSelectedBones(bool recount = false);

    // Adds every installed font name to the list, alphabetically.
    void FillInFontList(QV_TextList& list);
    // The framework's value-noise vector of the point.
    QV_Vector3 NoiseVector(const QV_Vector3& point, float amplitude = 0.0f, float scale = 0.0f);
    // The program folder; the text lives until the next call.
    static const char* AppDir();

    // Starts listing the folder, replacing a listing begun before.
    void BeginFileListing(const char* folder);
    // The next entry name (valid until the next call); null at the end, and again after it.
    const char* GetNextFile();
    // A document read from the file, named after it; null when the file cannot be opened or
    // read, and for a layer script. The caller owns it.
    KavoDoc* LoadDocument(const char* path);

    // File commands for the main window, each with "path": Open (documents only), Save As,
    // Render, Import (by the file's kind; an unsupported kind is reported and nothing is sent).
    // A layer script's interface sends none.
    void FileOpen(const char* path);
    void FileSaveAs(const char* path);
    void FileRender(const char* path);
    void FileImport(const char* path);
    // The import command for the path: 3126 to 3135, or 0 for a file no import takes.
    static int32_t ImportCommand(const char* path);

    // The fonts scripts may insert text in; the import code installs the lister.
    using FontLister = void (*)(std::vector<std::string>& names);
    static void SetFontLister(FontLister lister);

    // Shapes from the selection and the style of new shapes (scriptinterface_shapes.cpp).
    // A shape from the selected segments of the current vector layer's mesh; a negative frame
    // means the current frame of the layer. The new or matched shape's index, or -1.
    int32_t CreateShape(bool filled = false, bool lowerUnderOutlines = false, int32_t frame = -1000000,
                        bool notify = true, bool matchUnfilledShapes = false, bool noFillStyle = false,
                        bool noLineStyle = false);
    // The line width a new shape takes, in document units.
    float NewShapeLineWidth();
    // The shape's own style into the palette's edited style, else into the template shape.
    void PickStyleProperties(K_Shape* shape);
    // The other way round: the edited style, else the template shape's style, into the shape.
    void PushStyleProperties(K_Shape* shape);
    // The text in the font as shapes of the current vector layer's mesh, through the import
    // code's text-to-shapes hook; nothing on other layers or without the hook.
    void InsertText(const char* text, const char* fontName, bool fill, bool stroke, bool oneFill, bool centerH,
                    int32_t line);

    int32_t fFrame;
    int32_t fLayerFrame;
    KavoDoc* fDoc;
    KavoLayer* fLayer;
    KavoView* fView;
    bool fGridOn;
    float fGridSize;

    // Points, selected points, curves, selected curves, edges, selected edges, shapes, selected
    // shapes, bones, selected bones; -1 while not counted.
    int32_t fCounts[10];
    // KavoLayer pointers of the document's audio layers, not owned; filled by the first
    // CountAudioLayers of the binding.
    QV_ArrayList fAudioLayers;
    // Owned; null while no listing runs.
    DirectoryIterator* fListing;

private:
    enum CountSlot {
        COUNT_POINTS,
        COUNT_SELECTED_POINTS,
        COUNT_CURVES,
        COUNT_SELECTED_CURVES,
        COUNT_EDGES,
        COUNT_SELECTED_EDGES,
        COUNT_SHAPES,
        COUNT_SELECTED_SHAPES,
        COUNT_BONES,
        COUNT_SELECTED_BONES,
        COUNT_SLOTS
    };
    // The current layer's mesh and skeleton, when it is of the kind.
    K_Mesh* CurrentMesh() const;
    K_Skeleton* CurrentSkeleton() const;
    K_Skeleton* ParentSkeleton() const;
    int32_t Cached(CountSlot slot, bool recount, int32_t (ScriptInterface::*count)() const);
    int32_t CountMeshPoints() const;
    int32_t CountMeshSelectedPoints() const;
    int32_t CountMeshCurves() const;
    int32_t CountMeshSelectedCurves() const;
    int32_t CountMeshEdges() const;
    int32_t CountMeshSelectedEdges() const;
    int32_t CountMeshShapes() const;
    int32_t CountMeshSelectedShapes() const;
    int32_t CountSkeletonBones() const;
    int32_t CountSkeletonSelectedBones() const;

    // Set by ServeLayerScript.
    bool fLayerScript;

    // scriptinterface_layers.cpp
    bool OwnsLayer(const KavoLayer* layer) const;
    // Whether this interface may change the tree's shape: a document is there and no layer
    // script is served.
    bool MayChangeTree() const;
    GroupLayer* TakeOut(KavoLayer* layer);
    // The document's current layer, then fLayer and fLayerFrame from it.
    void SelectLayer(KavoLayer* layer);
    void MarkChanged();
    // scriptinterface_commands.cpp
    void SendCommand(int32_t command, const char* path);
};

// Turns the selected segments of the mesh into a shape at the frame, styled like the style
// palette's new shapes, or restyles and selects an existing shape with exactly those edges. The
// layer (null allowed) lets a filled shape be checked for a closed outline; the document height
// in pixels sets the default line width; a shape made after the layer's start frame is keyed
// invisible from that start. The two flags go to K_Shape::CopyStyleProperties. Returns the
// index of the new or matched shape in the mesh, or -1 when none was made.
int32_t CreateShapeFromSelection(bool filled, MeshLayer* layer, K_Mesh* mesh, bool lowerUnderOutlines, int32_t frame,
                                 int32_t documentHeight, int32_t layerStartFrame, bool matchUnfilledShapes,
                                 bool noFillStyle, bool noLineStyle);
// Removes every action from the template shape's effect placement and own colour channels, so
// that copying its style copies plain keys.
void ClearTemplateShapeActions();
