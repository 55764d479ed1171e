// The document: project settings, camera, styles, the layer tree, selection, frame and outside views.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/forward.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/core/values/rgb_color.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/channels/animvec2.h"
#include "lib_kavo/channels/animvec3.h"
#include "lib_kavo/document/kavorenderstyle.h"
#include "lib_kavo/document/vectorimporters.h"
#include "lib_kavo/forward.h"

// Whether the user trusts a document's layer scripts.
enum {
    SCRIPT_TRUST_UNASKED = 0,
    SCRIPT_TRUST_ALLOWED = 1,
    SCRIPT_TRUST_REFUSED = 2
};

// The scene unit makes the frame 2 units high; pixels appear only in the project size. The
// document owns its styles and its top-level layers (each group its children); the depth list,
// the selected-layers list and the selected layer only point at layers.
class KavoDoc {
public:
    // The file format version this program writes.
    static constexpr int32_t kFileVersion = 32;

    KavoDoc();
    // A new document read from the stream; callers test fReadError and the stream's error text.
    explicit KavoDoc(QV_IoStream& stream);
    ~KavoDoc();
    KavoDoc(const KavoDoc&) = delete;
    KavoDoc& operator=(const KavoDoc&) = delete;

    // What a new document holds.
    void Init();

    // Reads a document into this new one. False after a failure, which also sets fReadError
    // and leaves its text in the stream (the first failure's text, when the stream held none).
    bool ReadDocument(QV_IoStream& stream);
    // Writes the whole document as it stands at frame 0, in the current format, and returns 0.
    // A comment, when given, is written at the top with the time of writing. Writing stops at
    // the first failed write: the stream's error flag tells.
    int32_t WriteDocument(QV_IoStream& stream, const char* comment);
    // The "layer_type" line and block of every top-level layer, in order. With more than one
    // thread the layers are formatted at once, each on its own text, and the bytes are the same.
    void WriteLayerBlocks(QV_IoStream& stream, int32_t threads);
    // The threads the document writer formats layers on: the cores, at most 16.
    static int32_t LayerWriterThreads();
    // Writes the document to its path: 0, or -7 when the file could not be written whole, in
    // which case the file on disk is the one saved before and the document stays dirty.
    int32_t Save(const char* comment);
    // Writes the document to path the same way, through a file beside it, and changes nothing of
    // the document (its path, dirty flag and file version stay): 0, or -7.
    int32_t WriteFile(const char* path, const char* comment);
    // Writes the document into a new text of the memory stream as WriteDocument writes it, at the
    // file version; false when the stream cannot be had or a write failed.
    bool WriteToMemory(QV_MemStream& memory, const char* comment);
    // A new document read back from this one written into memory (WriteToMemory),
    // with this one's script trust and path; null when either step fails. Renders and saves of
    // copies leave the open document as it is.
    std::unique_ptr<KavoDoc> CopyThroughMemory(const char* comment);

    const QV_Path& Path() const { return fPath; }
    const QV_Path& Name() const { return fName; }
    // Also makes the file-name part the display name.
    void SetPath(const char* path);
    void SetDirty() { fDirty = true; }

    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    void SetShape(int32_t width, int32_t height);
    float AspectRatio() const;
    int32_t StartFrame() const { return fStartFrame; }
    void SetStartFrame(int32_t frame) { fStartFrame = frame; }
    int32_t EndFrame() const { return fEndFrame; }
    void SetEndFrame(int32_t frame) { fEndFrame = frame; }
    float Fps() const { return fFps; }
    void SetFps(float fps) { fFps = fps; }
    rgb_color BackCol() const { return fBackColor; }
    void SetBackCol(const rgb_color& color) { fBackColor = color; }
    int32_t NoiseGrain() const { return fNoiseGrain; }
    void SetNoiseGrain(int32_t grain) { fNoiseGrain = grain; }
    bool Allow3D() const { return fAllow3D; }
    void SetAllow3D(bool on) { fAllow3D = on; }
    float StereoSeparation() const { return fStereoSeparation; }
    void SetStereoSeparation(float separation) { fStereoSeparation = separation; }
    KavoRenderStyle& GlobalRenderStyle() { return fRenderStyle; }
    // Copies the depth-of-field preferences into the document.
    void ApplyDofDefaults();

    // Moves the camera, the styles' colours and every shown top-level layer to the frame.
    void SetCurFrame(int32_t frame);
    int32_t CurFrame() const { return fCurFrame; }
    // The last key of any top-level layer or camera channel; 0 for an empty document.
    int32_t AnimDuration();
    // The end frame, or the animation's length when no end is set.
    int32_t EffectiveEndFrame();
    void ClearAnimation();
    // "hh:mm:ss:ff" at the document's frame rate.
    void FrameToTimecode(int32_t frame, QV_String& text) const;
    // Reads h:m:s:f, m:s:f, s:f or f; -1 when nothing can be read.
    int32_t TimecodeToFrame(const char* text) const;

    // The camera's projection and placement at the frame.
    void GetCameraMatrix(int32_t frame, QV_Matrix& matrix);
    // The way the camera looks at the present frame.
    void GetCameraDirection(QV_Vector3& direction) const;
    // Chooses the slot of the editing view; a fifth view frees all four slots and takes slot 0.
    void SetCurrentView(int32_t viewID);
    // Turns the current view's own camera on (framing every layer) or off; never with 3D off.
    void SetOutsideView(bool on);
    bool GetOutsideView(QV_Vector3& center, float& tilt, float& pan, float& distance) const;
    bool IsOutsideViewEnabled() const { return fOutsideView[fCurView]; }
    void GetOutsideViewMatrix(QV_Matrix& matrix) const;

    int32_t CountStyles() const { return static_cast<int32_t>(fStyles.size()); }
    // Null outside the list, without a message.
    K_Style* Style(int32_t index) const;
    // The first style of exactly that name; null when none.
    K_Style* Style(const char* name) const;
    // The document owns the style from then on; its index.
    int32_t AddStyle(K_Style* style);
    // Takes the references to the style of every shape at or below the layer away. Without a
    // layer every top-level layer is walked and the style then leaves the list: the caller owns
    // it again.
    void RemoveStyle(K_Style* style, KavoLayer* layer = nullptr);
    // Takes a style that left the list while a script may still hold it; freed with the
    // document.
    void KeepRemovedStyle(K_Style* style) { fRemovedStyles.push_back(style); }
    // Every shape at any depth looks its inherited style names up again.
    void RelinkStyles(KavoLayer* layer = nullptr);
    // Renames the inherited style references of every shape at any depth, then relinks.
    void RenameStyle(const char* oldName, const char* newName, KavoLayer* layer = nullptr);
    bool IsStyleUsed(const K_Style* style, KavoLayer* layer = nullptr) const;

    int32_t CountLayers() const { return static_cast<int32_t>(fLayers.size()); }
    // A top-level layer; null with a message outside the list.
    KavoLayer* Layer(int32_t index) const;
    // An entry of the drawing order; null with a message outside the list.
    KavoLayer* LayerByDepth(int32_t index) const;
    // The first top-level layer of exactly that name; groups are not searched.
    KavoLayer* LayerByName(const char* name) const;
    // The layer is a top-level layer or lies, at any depth, under a group-type one.
    bool IsLayerValid(const KavoLayer* layer) const;
    // Index in the top-level list, or -1.
    int32_t LayerID(const KavoLayer* layer) const;
    // The layer's number in a depth-first walk from 0, each layer before its children;
    // -1 when it is not in the tree.
    int32_t LayerAbsoluteID(const KavoLayer* layer) const;
    // The layer with that number; null when none.
    KavoLayer* LayerByAbsoluteID(int32_t number) const;
    // Appends a top-level layer, which the document owns from then on, and brings it to the
    // present frame; false for a null layer.
    bool AddLayer(KavoLayer* layer);
    // Inserts before the neighbour (after it, with after); a neighbour that is not a top-level
    // layer gives index -1 (+1), and an index outside the list appends.
    void InsertLayer(KavoLayer* neighbour, KavoLayer* layer, bool after, bool rebuild);
    // The drawing order becomes the stored order, then DepthSort.
    void RebuildLayerList();
    // Rebuilds and sorts the drawing order of the document and of every group kind in it.
    void FullDepthSort(KavoLayer* group = nullptr);
    // Orders the top-level layers farthest first when depth sorting is on; camera-immune layers
    // keep their places.
    void DepthSort();

    // Leaves the old layer's action and enters the new one's only when their names differ;
    // nothing for null.
    void SetSelLayer(KavoLayer* layer);
    void ClearSecondarySelection(KavoLayer* group = nullptr);
    // Rebuilds the selected-layers list; its size from 2 on, else 1 with a selected layer, else 0.
    // With a group, appends the flagged layers below it to the list as it stands and answers -1.
    int32_t CountSelectedLayers(KavoLayer* group = nullptr);
    KavoLayer* GetSelectedLayer(int32_t index) const;
    // Each empties the list first and searches every depth; entries are KavoLayer pointers.
    void CountAudioLayers(QV_ArrayList& list);
    void CollectMovieLayers(QV_ArrayList& list);
    void Collect3DLayers(QV_ArrayList& list);
    // Some group kind runs physics at the frame without baked keys.
    bool HasActivePhysics(int32_t frame);
    void UseBakedPhysics(bool on);

    // The eye and the normalised direction depth is measured from: the outside view of the
    // current slot when it is on, else the camera.
    void GetEyeAndDirection(QV_Vector3& eye, QV_Vector3& direction) const;
    // Multiplies the camera part of a top-level layer's matrix; translation is the layer's,
    // read by the flat camera's parallax.
    void MultiplyCamera(int32_t frame, const QV_Vector3& translation, bool use3D, QV_Matrix& matrix);
    // The sort key of a layer's origin at the frame: its distance from the eye, or its depth
    // along the direction.
    static float DepthOf(KavoLayer* layer, int32_t frame, const QV_Vector3& eye, const QV_Vector3& direction,
                         bool distance);

    // Mode 1 writes a Wavefront OBJ scene, mode 2 a POV-Ray scene (a preamble with the camera
    // and a light, then the layers); every top-level layer writes its part with one shared record.
    // A failed write stops all further writing (the stream's error flag tells).
    void ExportScene(QV_IoStream& stream, int32_t mode);
    // The POV-Ray camera angle: the field of view (pi/3) / zoom, held within 0.25 to 160
    // degrees, in degrees, times the aspect ratio.
    static float PovCameraAngle(float zoom, float aspect);

    // Mixes the sound of frames start to end (both included) into a new 44.1 kHz, 2-channel,
    // 16-bit PCM WAV file. False, writing no file, without a sound layer or for an empty range;
    // false when the file cannot be made. At most 64 layers are heard.
    bool MixAudio(int32_t startFrame, int32_t endFrame, const char* path);

    // Results of the vector imports.
    enum {
        IMPORT_OK = 0,
        IMPORT_NO_ARTWORK = -5,
        IMPORT_CANNOT_OPEN = -6,
        IMPORT_UNREADABLE = -7
    };
    // Imports an EPS or Illustrator file into the selected vector layer, or into a new vector
    // layer when asked or when the selected layer is none: IMPORT_OK, IMPORT_CANNOT_OPEN, or
    // IMPORT_NO_ARTWORK when the file gave no points (the document stays as it was). The fill
    // colour (when given) colours the new shapes; normalise fits the points into 2 units. The
    // callback, when given, hears (true, 0) for a file that does not open, else (true, 1).
    int32_t ImportEPS(const char* path, bool newLayer, const rgb_color* fillColor, int32_t valueA, bool normalise,
                      ProgressCallback progress, int32_t valueB);
    // Imports an SVG file into a new vector layer, with the same results; a file under 8 bytes
    // is not read. Progress goes to the installed progress panel. A file that is not readable
    // as SVG (not well-formed, or too large) adds nothing, raises an alert with the reason and
    // answers IMPORT_UNREADABLE after closing the panel with (true, 0).
    int32_t ImportSVG(const char* path);

    // Asks every layer, then every style's effects, to copy its media into the folder, and
    // empties the gathering table, so each run starts afresh.
    void GatherMedia(const char* folder);
    // The name under which the source is stored in the folder: the one given before for the same
    // source in this run, else the source's own name, or base_2.ext, base_3.ext ... when a file
    // of that name exists in the folder or was given to another source in this run. The caller
    // copies the file.
    void GatherMediaFile(const char* folder, const char* source, QV_String& name);
    // base_n.ext of the source's name: the names the gathering tries when the name is taken.
    static QV_String NumberedMediaName(const QV_Path& source, int32_t n);
    // Copies the file at path into the folder's localised sub-folder under the name the
    // document's gathering gives it (without a document: its own name, numbered when a different
    // file holds it), and on success points path at "sub/name" relative to the folder. A path
    // that is empty, names nothing usable or cannot be copied stays as it was.
    static void GatherFileInto(KavoDoc* document, const QV_Path& folder, const char* subKey, QV_Path& path);

    // Undo keeps up to kUndoStates states, each the blocks of up to kUndoStateLayers layers and
    // the four camera channels, written into a memory stream. Callers store a state before they
    // change the document; PrepUndo with null forgets the history (the streams are kept).
    static constexpr int32_t kUndoStates = 32;
    static constexpr int32_t kUndoStateLayers = 256;
    void PrepUndo(KavoLayer* layer);
    // One state after the layer was put into the document (at any depth): undo takes it out
    // again, the history keeping it, and redo puts it back in its place.
    void PrepInsertUndo(KavoLayer* layer);
    // One state of the selected layers: the selected layer alone when one is selected, none
    // (the camera only) when none is, else the first kUndoStateLayers of the selection list.
    void PrepMultiUndo();
    // Each puts the state it reads back in place of the present one, which it keeps for the
    // other direction. A state with a layer that is no longer in the document is dropped,
    // with the states that depend on it, instead of read.
    void Undo();
    void Redo();
    bool IsUndoable() const { return fUndoLevel >= 1; }
    bool CanRedo() const;
    bool IsRedoable() const { return CanRedo(); }

    // Layer scripts run only with the preference KavoGlobals::AllowLayerScripts on and the user's
    // trust in this document. The first question goes to AskScriptTrust and its answer is kept.
    bool LayerScriptsAllowed();
    int32_t ScriptTrust() const { return fScriptTrust; }
    void SetScriptTrust(int32_t trust) { fScriptTrust = trust; }
    // A copy the program makes of a document (an export copy read back from memory) takes the
    // source's answer before it reads its layers; the file never carries it. A copy never asks:
    // an unanswered source gives a copy that refuses.
    void TakeScriptTrust(const KavoDoc& source);
    // The application shell installs its prompt here; until then, and whenever it is null, the
    // answer is no. Asked on the document's own thread.
    using ScriptTrustCheck = bool (*)(KavoDoc* doc);
    static ScriptTrustCheck AskScriptTrust;

    // The document a stream is writing: set by the document writer for the whole of its writing
    // and by a layer copy to the copy's document, null on other writes. Records that name layers
    // number them in it. Each stream carries its own, so writes on other threads never see it.
    static const KavoDoc* WritingDocument(const QV_IoStream& stream);
    static void SetWritingDocument(QV_IoStream& stream, const KavoDoc* document);

    AnimVec3 fCameraTrack;
    // The field of view is (pi/3) / zoom.
    AnimVal fCameraZoom;
    AnimVal fCameraRoll;
    // x turns about the X axis (tilt), y about the Y axis (pan).
    AnimVec2 fCameraPanTilt;
    int32_t fWidth;
    int32_t fHeight;
    // An end of 0 or less runs to the end of the animation.
    int32_t fStartFrame;
    int32_t fEndFrame;
    float fFps;
    rgb_color fBackColor;
    int32_t fNoiseGrain;
    bool fAllow3D;
    bool fDepthSort;
    bool fDistanceSort;
    bool fDofEnabled;
    float fDofDistance;
    float fDofRange;
    float fDofBlur;
    // 0 off, 1 red/cyan, 2 side by side, 3 side by side crossed.
    int32_t fStereoMode;
    // 0 or less means no stereo.
    float fStereoSeparation;
    bool fExtraSwfFrame;
    KavoRenderStyle fRenderStyle;
    QV_Path fSoundtrack;
    // Owned.
    std::vector<K_Style*> fStyles;
    // Owned: styles taken out of the list that scripts may still use (KeepRemovedStyle).
    std::vector<K_Style*> fRemovedStyles;
    // Owned; the first is the bottom of the stored order.
    std::vector<KavoLayer*> fLayers;
    bool fReadError;
    int32_t fFileVersion;
    bool fDirty;
    int32_t fCurFrame;
    QV_Path fPath;
    QV_Path fName;
    QV_String fCurrentTool;
    // The rest pose at frame 0 shows bone influence only while one of the bone tools is in use.
    bool BoneToolActive() const
    {
        return fCurrentTool == "QV_ManipulateBones" || fCurrentTool == "QV_OffsetBone"
            || fCurrentTool == "QV_BoneStrength";
    }
    // At any depth; not owned.
    KavoLayer* fSelLayer;
    // The top-level layers in drawing order; not owned.
    std::vector<KavoLayer*> fLayersByDepth;
    // Not owned.
    std::vector<KavoLayer*> fSelectedLayers;
    // 0 none, 1 left, 2 right.
    int32_t fStereoEye;
    int32_t fCurViewID;
    int32_t fCurView;
    int32_t fViewIDs[4];
    bool fOutsideView[4];
    float fOutsideTilt[4];
    float fOutsidePan[4];
    float fOutsideDistance[4];
    QV_Vector3 fOutsideCenter[4];
    // QV_String pointers in pairs (source path, gathered name), owned.
    QV_ArrayList fGatheredFiles;
    // SCRIPT_TRUST_*; kept by Init, since the answer is about where the document came from.
    int32_t fScriptTrust = SCRIPT_TRUST_UNASKED;
    // The number of stored states; the next one goes to that slot, and a redo state, when there
    // is one, lies there.
    int32_t fUndoLevel = 0;
    // The layers of each slot's state, the rest null; entry 0 is selected when the state is
    // read back. Not owned.
    KavoLayer* fUndoLayers[kUndoStates][kUndoStateLayers] = {};
    // Each entry's layer serial: a layer made after one of the state's was deleted may take
    // its address, and must not be read over.
    uint64_t fUndoSerials[kUndoStates][kUndoStateLayers] = {};
    // Owned; made on first use and kept for reuse until the document goes.
    std::unique_ptr<QV_MemStream> fUndoStreams[kUndoStates];
    // Owned; takes the present state while a state is read back, then trades places with it.
    std::unique_ptr<QV_MemStream> fRedoStream;
    // Each slot's insertion, when its state is one (PrepInsertUndo): the layer is entry 0. While
    // the insertion is undone the slot owns the layer and knows where it stood: its parent
    // group (null at the top level) with the parent's serial, and its index there.
    struct TakenOut {
        bool insertion = false;
        std::unique_ptr<KavoLayer> layer;
        KavoLayer* parent = nullptr;
        uint64_t parentSerial = 0;
        int32_t index = 0;
    };
    TakenOut fUndoTakenOut[kUndoStates];

private:
    void WriteStaticValues(QV_IoStream& stream);
    // kavodoc_export.cpp
    void WritePovPreamble(QV_IoStream& stream);
    // kavodoc_import.cpp
    MeshLayer* NewImportLayer(const char* path);
    void AddImportedLayer(MeshLayer* layer);
    // kavodoc_media.cpp
    void ClearGatheredFiles();
    bool IsGatheredName(const QV_String& name) const;
    // kavodoc_undo.cpp
    void StoreUndoState(KavoLayer* const* layers, int32_t count);
    void WriteUndoState(QV_IoStream& stream, int32_t slot);
    void ReadUndoState(int32_t slot);
    bool UndoStateIsValid(int32_t slot) const;
    bool UndoStateHoldsChildOf(int32_t slot, int32_t parentSlot) const;
    // The insertion of the slot undone and done again; false when the layer or its place is
    // gone.
    bool TakeOutInsertion(int32_t slot);
    bool PutBackInsertion(int32_t slot);
    void ClearUndoStates(int32_t fromSlot);
    void DropOldestUndoStates(int32_t count);
};
