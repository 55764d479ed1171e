// SS_Texture2: an image or movie texture placed by the shape's effect handles.
#pragma once

#include "framework/core/streams/qv_path.h"
#include "framework/graphics/imagefiles/qv_cachedimage.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "lib_kavo/styles/k_shapestyle.h"

class SS_Texture2 : public K_ShapeStyle {
public:
    SS_Texture2();
    ~SS_Texture2() override;

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The record's values in order; the channels' numbers are their entries.
    static const KavoFieldTable<SS_Texture2>& Fields();
    // Lays the texture, or the movie frame of the layer's time, through a grid over the shape's
    // bounds that follows the layer's bones. The final render merges it over the shape (cells
    // every 6 pixels); the editor's live drawing only where the target is drawn (every 16).
    void Render(XGraphics* graphics, QV_PixelBuffer* image, QV_Rect rect, QV_BoundingBox bounds,
                QV_PixelBuffer* scratch, KavoDoc* document, KavoLayer* layer, float scale, K_Shape* shape,
                bool finalRender) override;
    bool IsPositionDependent() const override;
    bool HasEditorPreview() const override;
    // Copies the file into the folder's "Movies" or "Images" and points the path at the copy.
    void GatherMedia(KavoDoc* document, const QV_Path& folder) override;

    // Gives fImage the pixels of fPath unless it has them: a "video" file opens as a movie and
    // fImage takes the movie's size, anything else loads as an image through the image cache.
    // False when there is nothing to draw.
    bool LoadMedia();
    // Lets go of the pixels and of any open movie, so the next drawing loads the path afresh.
    void ReleaseMedia();

    // Grid cells across a span of pixels: one per 6 pixels, at most 500, in a final render; one
    // per 16, at most 100, in the editor's drawing; never fewer than 1.
    static int32_t GridCells(int32_t pixels, bool finalRender);
    // The movie frame shown at a frame of the layer's time: the movie's rate over the document's
    // times that frame, rounded, held within the movie. Frame 0 when the document's rate is not
    // above 0; -1 when the movie has no frames.
    static int32_t MovieFrameAt(float frame, float movieRate, int32_t movieFrames, float documentRate);

    QV_Path fPath;
    // 0 tile, otherwise show once.
    int32_t fFillMode;
    // The decoded image, or the movie frame fMovieFrame.
    QV_CachedImage fImage;
    bool fIsMovie;
    // -1 while no frame was read into fImage.
    int32_t fMovieFrame;
    QV_Movie fMovie;

private:
    // Reads the frame of the document's time into fImage when it is not there yet; false when
    // the movie has no frame to show.
    bool ShowMovieFrame(KavoDoc* document, KavoLayer* layer);
};
