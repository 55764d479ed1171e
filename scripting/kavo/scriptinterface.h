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
// scriptinterface_layers.cpp (the layer tree), scriptinterface_commands.cpp (clipboard,
// files, sound, fonts) and scriptinterface_members.cpp (frame and selection, layer kinds, the
// audio layers, units, side documents and the remaining main-window commands).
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

    // The frame (no range check) for the interface and the document; layer and layerFrame
    // follow the document's selected layer. Nothing without a document; a layer script's
    // interface moves only itself, as its document is being moved already.
    void SetCurFrame(int32_t frame);
    // The layer (null allowed) becomes the interface's and the document's selected layer;
    // fLayerFrame stays. Nothing in the document for a layer script.
    void SetSelLayer(KavoLayer* layer);
    // The preference "DisableDrawingToolsNonZero" is on and the frame is not 0.
    bool DisableDrawingTools() const;

    // The same layer as the kind it is, or null (also for null): a vector layer; an image
    // layer; any group kind (group, bone, switch, particle); a bone or switch layer; a switch
    // layer; a particle layer; a 3D layer; a note layer.
    MeshLayer* LayerAsVector(KavoLayer* layer) const;
    ImageLayer* LayerAsImage(KavoLayer* layer) const;
    GroupLayer* LayerAsGroup(KavoLayer* layer) const;
    BoneLayer* LayerAsBone(KavoLayer* layer) const;
    SwitchLayer* LayerAsSwitch(KavoLayer* layer) const;
    ParticleLayer* LayerAsParticle(KavoLayer* layer) const;
    Mesh3DLayer* LayerAs3D(KavoLayer* layer) const;
    NoteLayer* LayerAsNote(KavoLayer* layer) const;

    // What the current layer holds, when it is of the kind: the mesh of a vector layer, the
    // skeleton of a bone or switch layer, the skeleton of its direct parent, the model of a 3D
    // layer.
    K_Mesh* Mesh() const;
    K_Skeleton* Skeleton() const;
    K_Skeleton* ParentSkeleton() const;
    K_Mesh3D* Mesh3D() const;
    // The template shape of new shapes, or null.
    K_Shape* NewShapeProperties() const;

    // The document's audio layers, collected by the first call that finds any and kept for the
    // object's life.
    int32_t CountAudioLayers();
    // Entry index of the list CountAudioLayers collected; null outside it.
    AudioLayer* GetAudioLayer(int32_t index) const;

    // Pixels and document units, by the document's full height in pixels; 0 without a document.
    float PixelToDoc(float pixels) const;
    float DocToPixel(float units) const;

    // Imports the EPS or Illustrator file into a new vector layer as the main window's import
    // does, scaled by "AutoScaleVectorImport"; the selected layer becomes the current one.
    void ImportEPS(const char* path);
    // Frees a document that LoadDocument gave and that is not freed yet; any other is refused
    // with a console line, as the main window or another owner may still use it.
    void DestroyDocument(KavoDoc* document);

    // Commands for the main window and main layer; nothing without them: 1006 (update
    // everything), a timeline channel command 10000 to 10103 (others do nothing), the
    // timeline's channel selection, 3150 (Insert Text) to the main layer, 3257 while the Gorve
    // window is closed (it would close an open one), File > New (3110) and File > Save (3113).
    // A layer script's interface sends none of the last four.
    void UpdateUI();
    void NewKeyframe(int32_t command);
    void UpdateSelectedChannels();
    void CreateTextObject();
    void OpenGorvePalette();
    void FileNew();
    void FileSave();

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
    // CountAudioLayers that finds any.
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
    // scriptinterface_members.cpp
    void SendWithoutLayerScript(int32_t command);
    // The documents LoadDocument gave and DestroyDocument has not freed yet.
    static void NoteLoadedDocument(KavoDoc* document);
    static bool ForgetLoadedDocument(KavoDoc* document);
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
// The name of a layer's copy: "Arm 7" gives "Arm 8" (and "Arm 7b" too); any other name gets " 2"
// appended.
QV_String DuplicateLayerName(const char* name);
// A new layer's shadow and shading keys at frame 0: offsets 1/30, shadow blur 1/60, shading blur
// 1/15 of the frame height.
void KeyNewLayerEffects(KavoLayer& layer);
// Removes every action from the template shape's effect placement and own colour channels, so
// that copying its style copies plain keys.
void ClearTemplateShapeActions();
