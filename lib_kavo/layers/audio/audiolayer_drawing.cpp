// AudioLayer: the editing view's marker and picture, the sound stream of SWF output, and its one
// render item, which draws nothing.
#include "lib_kavo/layers/audio/audiolayer.h"

#include <cstdint>

#include "framework/core/values/qv_point.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"
#include "platform/swf/swf_movie.h"
#include "platform/swf/swf_soundstream.h"

namespace {

// The picture centred on a target pixel, blended by its alpha and clipped to the context's clip;
// it adds its own coverage, so it shows on a transparent target too.
void CompositeCentred(XGraphics& graphics, const QV_BaseImage& picture, const QV_Point& pixel)
{
    QV_PixelBuffer source;
    if (picture.GetPixelBuffer(source) != 0 || !source.pixels || !graphics.HasTarget())
        return;
    const int64_t left = int64_t(pixel.x) - source.width / 2 - graphics.fClipRect.left;
    const int64_t top = int64_t(pixel.y) - source.height / 2 - graphics.fClipRect.top;
    if (left < INT32_MIN || left > INT32_MAX || top < INT32_MIN || top > INT32_MAX)
        return;
    CompositeImage(source, graphics.fClipBuffer, static_cast<int32_t>(left), static_cast<int32_t>(top), true);
}

} // namespace

void AudioLayer::Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer&, int32_t* drawMode,
                      KavoLayer* currentLayer, int32_t*, RenderSettings* settings)
{
    SyncCurFrame(doc);
    const int32_t mode = drawMode ? *drawMode : 0;
    if (mode == 8 || mode == 9)
        return;
    RunLayerScript();
    if (!graphics)
        return;
    QV_Graphics::StateSaver saved(*graphics);
    QV_Matrix matrix;
    GetLayerTransform(LocalFrame(), matrix, doc);
    graphics->ApplyMatrix(matrix);
    if (mode == 2 && currentLayer == this) {
        if (IsSelectedForEditing(graphics->fDrawing.QualityFlags())) {
            const bool smoothing = graphics->fSmoothing;
            graphics->SetColor(KavoGlobals::InacCol);
            graphics->SetSmoothing(true);
            DrawOriginMarker(graphics, origin.x, origin.y);
            graphics->SetSmoothing(smoothing);
        }
        QV_Point pixel;
        if (fLayerPicture && graphics->WorldToScreen(origin, pixel))
            CompositeCentred(*graphics, *fLayerPicture, pixel);
    } else if (mode == 5) {
        DrawSwfSound(graphics, settings);
    }
}

// Starting at layer frame 1 alone would lose the sound of an export that begins later, or of a
// layer whose timing offset carries frame 1 before the export: the first frame at or after 1
// starts it, skipping the sound that lies before the frame's audio time.
void AudioLayer::DrawSwfSound(XGraphics* graphics, RenderSettings* settings)
{
    SWFMovie movie = settings ? settings->fSwfMovie : graphics->fSwfMovie;
    if (!movie || curFrame < 1 || movie == fSwfStreamMovie)
        return;
    // Once per movie, so a file that gives no stream is not read again every frame.
    fSwfStreamMovie = movie;
    if (fAudioFile.GetMimeType() != "audio/mpeg")
        return;
    if (!fSwfStream)
        fSwfStream = newSWFSoundStreamFromPath(fAudioFile.Buffer());
    if (!fSwfStream)
        return;
    SWFMovie_setSoundStreamAt(movie, fSwfStream, FrameToAudioTime(LocalFrame(), SecondsPerFrame()));
}

void AudioLayer::RenderItem(KavoDoc* doc, XGraphics*, const QV_PixelBuffer&, const QV_PixelBuffer&, int32_t,
                            RenderSettings*)
{
    SyncCurFrame(doc);
}
