// A layer that shows a picture, one layer of a Photoshop file, or a movie.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/streams/qv_path.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/graphics/imagefiles/qv_cachedimage.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/forward.h"

// One stored flood fill: x, y in layer units of the picture's rectangle (origin at its centre,
// y up); restore makes the region opaque again instead of clearing it.
struct MaskingPoint {
    QV_Vector2 position;
    int32_t tolerance = 0;
    bool restore = false;
};

// Derives from the audio layer so that a movie's own sound travels with it. The picture is
// shared through the image cache unless masking points, the toon effect or the tracing flag
// need a private copy; a movie frame is read on demand for the layer's frame.
//
// Frames: the layer frame f (document frame plus timing offset) shows movie frame
// round(rate * (f - 1) / document fps), see MovieFrame.
class ImageLayer : public AudioLayer {
public:
    static constexpr int32_t kMaxTrackingPoints = 3;
    // parentBone of a picture warped by its parent bone layer's skeleton.
    static constexpr int32_t kWarpedByBones = -3;

    ImageLayer();
    // Deletes the tracking points and the SWF objects.
    ~ImageLayer() override;

    int32_t LayerType() const override;
    // Clears actions, interpreted rate (-1), quantize (0), masking and tracking points first.
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The layer's own fields, read and written after the generic ones (KavoLayer::Fields), the
    // movie's sound among them in the audio layer's section.
    static const KavoFieldTable<ImageLayer>& OwnFields();
    // Frees the picture when its file grew since it was loaded.
    void RefreshMedia() override;
    // Export kind 3 writes a still picture as a Dojo image with its transform, the picture saved
    // as a PNG file beside a file stream; other kinds and movies write nothing.
    void ExportHTML5(QV_IoStream& stream, int32_t exportKind, QV_Message* values) override;
    // Moves to the frame, reads the movie frame it shows, and lets the tracking points follow.
    void SetCurFrame(int32_t frame) override;
    // The editing view: the outline, origin and tracking points in the overlay modes 2, 8 and 9;
    // the SWF clip in mode 5; else the picture as one textured quad, or a grid of triangles when
    // bent by bones or seen in perspective. A non-zero editing state is the quick-draw flag,
    // which forbids blended texturing.
    void Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
              KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings) override;
    int32_t CountRenderItems() override;
    // The picture through the framework's raster as a grid of triangles, supersampled into the
    // settings' spare image when anti-aliasing asks for it, then reduced, sharpened in scratch and
    // blended onto pixels.
    void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer& scratch,
                    int32_t item, RenderSettings* settings) override;
    // -1 for a still or a looping movie, else MovieDuration.
    int32_t LayerDuration() override;
    // The base test, and false for a picture warped by a parent bone layer.
    bool IsFlat() override;
    int32_t NumChannels() override;
    void GetChannelInfo(int32_t id, KavoLayerChannel& info) override;
    AnimChannel* Channel(int32_t id, int32_t sub, KavoDoc* doc) override;
    // The base's files, then the picture or movie into "Images" or "Movies".
    void GatherMedia(const char* folder) override;
    float PlaybackRate() override;

    // Stores the path, frees the picture, unsets the shape and loads at 32 bits: 0 or the
    // loader's error.
    int32_t SetSourceImage(const char* path);
    // The MIME category of the path is "video".
    bool IsMovieLayer() const;
    // The movie's length in document frames (0 for a still or an unopened movie).
    int32_t MovieDuration();
    // Loads the picture (or prepares the movie) at the depth unless it is there: 0 or an error.
    int32_t LoadSource(int32_t depth, KavoDoc* doc);
    // The movie frame the layer's current frame shows; may lie outside the movie when it does
    // not loop.
    int32_t MovieFrame();

    // Places the layer's clip in the context's SWF movie for the frame, building the clip from
    // the JPEG or PNG file on first use; flat layers with pixels only.
    void AddToSwf(KavoDoc* doc, XGraphics* graphics);
    // The clip placed by AddToSwf, or null before it is built.
    SWFMovieClip SwfClip() const { return fSwfClip; }

    // parentBone is kWarpedByBones and the parent bone layer's skeleton has a bone.
    bool IsWarped() const;
    // The document allows 3D and the context's current matrix (the layer's transform applied)
    // gives the picture's corners different depths.
    bool IsInPerspective(KavoDoc* doc, const QV_Graphics& graphics) const;
    // The skeleton that bends the picture's corners now: the parent bone layer's, but at
    // document frame 0 only while a bone tool is current. Null otherwise.
    K_Skeleton* BoneSource(KavoDoc* doc) const;
    // Cells per side of the grid the picture is drawn as, the layer's transform on the context:
    // 0 for the editing view's single quad, else 20; rendering 40 when warped or in perspective,
    // else 20.
    int32_t PictureGridCells(KavoDoc* doc, const QV_Graphics& graphics, bool rendering) const;
    // Supersampled pixels back to width x height in place: each pixel the per-channel mean of
    // its factor x factor block (factor 2 or 4). With area, only the pixels inside it (which
    // lies inside width x height).
    static void ReduceSupersampled(const QV_PixelBuffer& large, int32_t factor, int32_t width, int32_t height);
    static void ReduceSupersampled(const QV_PixelBuffer& large, int32_t factor, int32_t width, int32_t height,
                                   const QV_Rect& area);

    // Picture pixels (origin top left, y down) to layer units and back; the result is left
    // alone while the picture holds no pixels.
    void ImageToLayer(QV_Vector2 point, QV_Vector2& result) const;
    void LayerToImage(QV_Vector2 point, QV_Vector2& result) const;

    void ClearMaskingPoints();
    void AddMaskingPoint(QV_Vector2 position, int32_t tolerance, bool restore);
    // Refloods the last masking point from the unmasked copy with the new tolerance.
    void AdjustMaskingPointTolerance(int32_t tolerance);
    void FinalizeMaskingPoint();
    int32_t CountMaskingPoints() const { return static_cast<int32_t>(fMaskingPoints.size()); }
    const MaskingPoint& MaskingPointAt(int32_t index) const { return fMaskingPoints[index]; }

    // Null (and a message) for an index outside the points.
    TrackingPoint* GetTrackingPoint(int32_t index);
    // Null while the picture holds no pixels or three points exist.
    TrackingPoint* AddTrackingPoint(QV_Vector2 position, int32_t frame);
    void DeleteSelectedTrackingPoints();
    // Starts the point at the current frame with no frame limit but the movie's end; a point of
    // another layer is refused with a message.
    void StartTracking(TrackingPoint* point);
    int32_t CountTrackingPoints() const { return static_cast<int32_t>(fTrackingPoints.size()); }

    void SetToonEffect(bool on, int32_t minEdge, int32_t maxEdge, int32_t gray, int32_t black, int32_t saturation,
                       int32_t lightness, int32_t quantize);
    // on, then the seven values in SetToonEffect's order.
    void HasToonEffect(bool& on, int32_t& minEdge, int32_t& maxEdge, int32_t& gray, int32_t& black,
                       int32_t& saturation, int32_t& lightness, int32_t& quantize) const;
    // Applies the effect to the picture (kept for the toon dialog's preview as well).
    void ApplyToonEffect(QV_BaseImage& picture);
    void SetToonPreviewCache(bool on) { fToonPreviewCache = on; }
    // Frees the two kept filter results, so that the next toon pass builds them again.
    void FreeToonPreviewCache();

    const QV_Path& SourceImage() const { return imagePath; }
    int32_t PixelWidth() const;
    int32_t PixelHeight() const;
    float MovieFps() const;
    void SetMovieFps(float fps);
    bool MovieLooping() const { return fMovieLooping; }
    void SetMovieLooping(bool on) { fMovieLooping = on; }
    bool MovieReversed() const { return fReverseMovie; }
    // Reloads the sound from the audio file, reversed as the flag now says.
    void SetReverseMovie(bool on);
    bool AviHasAlpha() const { return fAviAlpha; }
    void SetAviAlpha(bool on) { fAviAlpha = on; }
    int32_t SamplingMode() const { return fSamplingMode; }
    void SetSamplingMode(int32_t mode) { fSamplingMode = mode; }
    float ShapeWidth() const { return fShapeWidth; }
    float ShapeHeight() const { return fShapeHeight; }
    void SetShape(float width, float height)
    {
        fShapeWidth = width;
        fShapeHeight = height;
    }
    const QV_Rect& PsdLayerBounds() const { return fPsdLayerBounds; }
    int32_t ImageFileSize() const { return fImageFileSize; }
    bool IsTracingImage() const { return fTracingImage; }
    void SetTracingImage(bool on) { fTracingImage = on; }
    // The pixels shown.
    QV_CachedImage& Picture() { return fPicture; }
    const QV_BaseImage& PreviousMovieFrame() const { return fPreviousFrame; }

    // The picture or movie file.
    QV_Path imagePath;

protected:
    int32_t LoopingMovieFrames() override;

private:
    friend struct ImageLayerBlock;

    // Loads the still picture into the picture at 32 bits: 0 or LoadImageFile's error.
    int32_t LoadStill(QV_BaseImage& into, KavoDoc* doc);
    // Opens the movie and sizes the picture for its frames; false when the path is no movie.
    bool OpenMovie(int32_t depth, int32_t& result);
    // The shape from the picture's pixel size, when it is unset.
    void SetDefaultShape(const QV_BaseImage& picture, KavoDoc* doc);
    // Places the Photoshop layer where it lies on the Photoshop canvas when its bounds moved.
    void PlacePsdLayer(KavoDoc* doc);
    // The missing-picture stand-in at the depth.
    void ShowMissingPicture(int32_t depth, KavoDoc* doc);
    // Floods the picture from one point; a point outside it floods nothing.
    void FloodFromPoint(const MaskingPoint& point, QV_BaseImage& picture);
    // The path without a Photoshop layer suffix.
    QV_String FilePath() const;
    // The "*N*" suffix, or an empty text.
    QV_String LayerSuffix() const;
    bool NeedsPrivateCopy() const;
    void ReadMovieFrame();
    // Reads the movie frame into the picture unless it is the one shown.
    void ShowMovieFrame(int32_t movieFrame);
    // Shows the movie's frame for the layer frame; false while the movie is hidden (before its
    // start) or past its end. Always true for a still picture.
    bool RefreshMovie(KavoDoc* doc);
    void ClearTrackingPoints();
    // Bends layer points by the bone source: through the layer transform, the skeleton's
    // flexible binding and back. Without a skeleton points stay where they are.
    struct BoneWarp {
        K_Skeleton* skeleton = nullptr;
        QV_Matrix layer;
        QV_Matrix inverse;
        bool editing = true;
        QV_Vector2 Apply(const QV_Vector2& point) const;
    };
    BoneWarp MakeBoneWarp(KavoDoc* doc, bool editing);
    // The layer point of grid corner (u, v): u 0 .. 1 left to right, v 0 .. 1 top to bottom.
    QV_Vector2 GridCorner(float u, float v) const;
    // The overlay of the modes 2, 8 and 9, the layer's transform on the context.
    void DrawOverlay(XGraphics& graphics, int32_t mode, int32_t quality);
    void DrawTrackingPoint(XGraphics& graphics, const TrackingPoint& point, int32_t index);
    // The fill mode the picture draws with in the editing view; clears the mask first where
    // the masking mode asks for it.
    int32_t EditorFillMode(XGraphics& graphics, int32_t quality) const;
    void DrawPicture(KavoDoc* doc, XGraphics& graphics, int32_t quality, bool quickDraw);
    // The supersampled drawing in drawn back onto pixels: reduced, turned into straight colour,
    // sharpened into scratch and blended by its alpha, all inside area (pixels of the frame),
    // outside which the drawing left nothing within two pixels.
    static void FinishSupersampling(const QV_PixelBuffer& drawn, int32_t factor, const QV_PixelBuffer& pixels,
                                    const QV_PixelBuffer& scratch, const QV_Rect& area);
    // The bitmap, shape and clip; false while the bitmap cannot be made (tried again later).
    bool BuildSwfClip();
    void FreeSwfObjects();

    int32_t fImageFileSize = 0;
    QV_Movie fMovie;
    bool fIsMovie = false;
    bool fIsAvi = false;
    float fNativeFps = 0.0f;
    float fInterpretedFps = -1.0f;
    int32_t fLastMovieFrame = -1000000;
    bool fMovieLooping = false;
    bool fReverseMovie = false;
    bool fAviAlpha = false;
    bool fTracingImage = false;
    float fShapeWidth = -1.0f;
    float fShapeHeight = -1.0f;
    QV_Rect fPsdLayerBounds;
    QV_CachedImage fPicture;
    QV_BaseImage fPreviousFrame;
    bool fToonEffect = false;
    int32_t fToonMinEdge = 216;
    int32_t fToonMaxEdge = 220;
    int32_t fToonGray = 96;
    int32_t fToonBlack = 32;
    int32_t fToonSaturation = 60;
    int32_t fToonLightness = 0;
    int32_t fToonQuantize = 6;
    QV_BaseImage fToonEdges;
    QV_BaseImage fToonColorCache;
    QV_BaseImage fToonLineCache;
    bool fToonPreviewCache = false;
    int32_t fSamplingMode;
    std::vector<MaskingPoint> fMaskingPoints;
    int32_t fLastMaskingPoint = -1;
    QV_BaseImage fUnmaskedCopy;
    // Owned: the layer deletes its points.
    std::vector<TrackingPoint*> fTrackingPoints;
    // Owned, made once for SWF output and kept for later exports.
    SWFBitmap fSwfBitmap = nullptr;
    SWFShape fSwfShape = nullptr;
    SWFFill fSwfFill = nullptr;
    SWFMovieClip fSwfClip = nullptr;
    // The clip's size in pixels: the bitmap's, which is the file's even where the toon effect
    // shrank the picture.
    int32_t fSwfWidth = 0;
    int32_t fSwfHeight = 0;
};
