// KavoRenderMgr: the end of a frame: stereo, finishing, the outputs and the next frame.
#include "lib_kavo/render/rendermanager.h"

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <string>

#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imageblendmodes.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/filters/imageeffects.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/imagefiles/qv_psdwriter.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/media/moviefiles/qv_aviwriter.h"
#include "framework/media/moviefiles/qv_qtwriter.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/draw/rendersettings.h"
#include "platform/swf/swf_movie.h"

namespace {

// Takes a rendered frame from the finished picture to its output and moves the job to the next
// frame. For stereo, the first eye's picture is set aside, the second is rendered into the same
// target, and the two are merged there. Finishing then edits the target in place, and OutputFrame
// sends it to just one kind of output: movie writers, Flash movie, layered file or numbered image,
// tested in that order. AdvanceFrame steps on or ends the job. Failures go through Fail, which
// keeps the first error and ends the job, so callers can simply return its result.
constexpr int kImageFileQuality = 95;

// The layered file's key of a blend mode.
const char* BlendKey(int32_t mode)
{
    // Indexed by the mode's value, so the order must follow the BM_ constants. Each key is four
    // characters, padded with a blank where needed; a mode outside the range is written as "norm".
    static const char* const keys[] = {"norm", "mul ", "scrn", "over", "lddg", "diff", "hue ", "sat ", "colr", "lum "};
    return (mode >= BM_NORMAL && mode <= BM_LUMINOSITY) ? keys[mode] : "norm";
}

// Rounds to the nearest step: 0.5 gives 127.5 and so 128.
uint8_t OpacityByte(float alpha)
{
    const double value = static_cast<double>(alpha) * 255.0;
    // Written as a negated test so that NaN ends here too, along with zero and negative values,
    // and never reaches the rounding.
    if (!(value > 0.0))
        return 0;
    if (value >= 255.0)
        return 255;
    return static_cast<uint8_t>(std::lround(value));
}

} // namespace

// Puts the number, padded to five digits, in front of the extension, or at the end when there is
// none: "out.png" with 7 becomes "out00007.png" and "out" becomes "out00007".
QV_Path KavoRenderMgr::NumberedPath(const QV_Path& pattern, int32_t number)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05d", static_cast<int>(number));
    std::string path = pattern.Buffer();
    // Only a dot of the file name counts: one in a folder name is no extension.
    const size_t separator = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        path.insert(dot, digits);
    else
        path += digits;
    return QV_Path(path.c_str());
}

// At half frame rate the distance from the first frame is halved, so the files are numbered
// without gaps: with a first frame of 10, frames 10, 12 and 14 become 10, 11 and 12.
int32_t KavoRenderMgr::OutputNumber() const
{
    if (!fSettings || !fSettings->fHalfFrameRate)
        return fFrame;
    // The difference is taken in 64 bits because two far apart 32-bit frame numbers could overflow
    // it.
    const int64_t first = fSettings->fFirstFrame;
    return static_cast<int32_t>(first + (int64_t(fFrame) - first) / 2);
}

bool KavoRenderMgr::OpenLayeredFile(const QV_PixelBuffer& target)
{
    RenderSettings& settings = *fSettings;
    if (settings.fOutputPath.IsEmpty())
        return true;
    // The path stays as given: '/' is the separator here.
    const QV_Path path = NumberedPath(settings.fOutputPath, OutputNumber());
    auto writer = std::make_unique<QV_PsdWriter>();
    const int result = writer->Open(path.Buffer());
    if (result != 0)
        return Fail(result);
    // The layers' pixels are the target's size, so the file is too.
    writer->WriteHeader(target.width, target.height);
    // The manager owns the writer; the settings get only a plain pointer to it, which has to be
    // cleared whenever the writer goes, as OutputFrame does.
    fPsdWriter = std::move(writer);
    settings.fPsdWriter = fPsdWriter.get();
    WriteLayerRecords();
    return true;
}

// Records go in the order the layers render in, so each record meets its own pixels.
void KavoRenderMgr::WriteLayerRecords()
{
    KavoDoc* doc = fSettings->fDocument;
    // The list and its position start afresh with each file. fPsdLayers holds exactly the layers
    // that got a record, in record order.
    fPsdLayers.clear();
    fPsdNext = 0;
    for (int32_t index = 0; index < DepthCount(); ++index) {
        KavoLayer* layer = doc->LayerByDepth(index);
        if (!IsRenderable(layer, true))
            continue;
        fPsdWriter->WriteLayerRecord(layer->Name(), BlendKey(layer->blendMode), OpacityByte(layer->fAlpha.Value()));
        fPsdLayers.push_back(layer);
    }
}

// The copy is needed because the other eye is rendered into the same target; CombineEyes later
// reads the left eye from here and the right eye from the target.
bool KavoRenderMgr::KeepFirstEye()
{
    const QV_PixelBuffer target = BufferOf(*fSettings->fTarget);
    if (fFirstEyeImage.Allocate(target.width, target.height, 32) != 0)
        return false;
    CopyImageRect(target, BufferOf(fFirstEyeImage), 0, 0);
    return true;
}

// Merges both eyes into the target. Modes other than 1, 2 and 3 leave the target as it is, showing
// the right eye, and still count as success.
bool KavoRenderMgr::CombineEyes()
{
    const QV_PixelBuffer right = BufferOf(*fSettings->fTarget);
    const QV_PixelBuffer left = BufferOf(fFirstEyeImage);
    const int32_t mode = fSettings->fDocument->fStereoMode;
    if (mode == 1) {
        // Red from the left eye, green and blue from the right.
        for (int32_t y = 0; y < right.height; ++y) {
            uint8_t* out = right.Row(y);
            const uint8_t* in = left.Row(y);
            for (int32_t x = 0; x < right.width; ++x, out += 4, in += 4) {
                // Byte 2 of a pixel is red. Green and blue stay as the right eye left them, and
                // the result is made opaque.
                out[2] = in[2];
                out[3] = 255;
            }
        }
        return true;
    }
    if (mode != 2 && mode != 3)
        return true;
    // The halves are built in a separate image because the target is itself one of the two sources
    // and must stay whole until both are squeezed.
    if (fLayerImage.Width() < 1 && fLayerImage.Allocate(right.width, right.height, 32) != 0)
        return false;
    const QV_PixelBuffer work = BufferOf(fLayerImage);
    if (work.width < right.width || work.height < right.height)
        return false;
    const int32_t leftHalf = right.width / 2;
    // The right half takes the odd column: a width of 641 splits into 320 and 321. A width of 1
    // leaves no left half, hence the test before the first stretch.
    const int32_t rightHalf = right.width - leftHalf;
    // Mode 2 puts the left eye on the left, mode 3 swaps the two.
    const QV_PixelBuffer& onLeft = mode == 2 ? left : right;
    const QV_PixelBuffer& onRight = mode == 2 ? right : left;
    if (leftHalf > 0)
        StretchCopyImage(onLeft, work, 0, 0, leftHalf, right.height);
    StretchCopyImage(onRight, work, leftHalf, 0, rightHalf, right.height);
    // The work image can be larger than the target, so only its top-left part of the target's size
    // is copied back; the corner passed is the last pixel, not one past it.
    QV_PixelBuffer squeezed;
    PixelBufferRect(0, 0, right.width - 1, right.height - 1, false, work, squeezed);
    CopyImageRect(squeezed, right, 0, 0);
    // The work image is kept transparent between uses.
    FillImage(work, rgb_color{0, 0, 0, 0});
    return true;
}

// The order matters: the range limit comes last, so that the noise cannot push colours out of it
// again.
void KavoRenderMgr::FinishFrame()
{
    const QV_PixelBuffer target = BufferOf(*fSettings->fTarget);
    if (fSettings->fNonPremultiplied)
        UnpremultiplyImage(target);
    if (fSettings->fDocument->fNoiseGrain > 0)
        AddImageNoise(target, fSettings->fDocument->fNoiseGrain);
    if (fSettings->fNtscSafe)
        ApplyNtscSafeColors();
}

void KavoRenderMgr::ApplyNtscSafeColors()
{
    if (!fSettings || !fSettings->fTarget)
        return;
    QV_PixelBuffer target;
    // The loop below steps four bytes per pixel, so other depths are left alone.
    if (fSettings->fTarget->GetPixelBuffer(target) != 0 || target.depth != 32)
        return;
    // A table of the 256 results saves the arithmetic per pixel. It squeezes 0 to 255 into 16 to
    // 235: 0 becomes 16, 128 becomes 126 and 255 becomes 235. Alpha is not changed.
    uint8_t safe[256];
    for (int value = 0; value < 256; ++value)
        safe[value] = static_cast<uint8_t>(std::lround(16.0 + 219.0 * value / 255.0));
    for (int32_t y = 0; y < target.height; ++y) {
        uint8_t* pixel = target.Row(y);
        for (int32_t x = 0; x < target.width; ++x, pixel += 4) {
            pixel[0] = safe[pixel[0]];
            pixel[1] = safe[pixel[1]];
            pixel[2] = safe[pixel[2]];
        }
    }
}

bool KavoRenderMgr::WriteMovieFrame(RenderMovieWriters& writers, const QV_PixelBuffer& frame, bool flip)
{
    if (flip)
        FlipImageVertical(frame);
    // Both writers get the frame even if the first one fails; a single failure makes the result
    // false.
    bool written = true;
    if (writers.fAvi && !writers.fAvi->AddFrame(frame))
        written = false;
    if (writers.fQuickTime && !writers.fQuickTime->AddFrame(frame))
        written = false;
    // Flipping a second time restores the caller's picture, which was turned over in place.
    if (flip)
        FlipImageVertical(frame);
    return written;
}

bool KavoRenderMgr::OutputFrame()
{
    RenderSettings& settings = *fSettings;
    const QV_PixelBuffer target = BufferOf(*settings.fTarget);
    if (settings.fMovieWriters)
        return WriteMovieFrame(*settings.fMovieWriters, target, fFlipForMovie) || Fail(kMovieWriteFailed);
    if (settings.fSwfMovie) {
        SWFMovie_nextFrame(settings.fSwfMovie);
        // The items placed for this frame are taken off the movie after it is shown, so the next
        // frame starts without them and numbers its depths from 0.
        QV_ArrayList& items = fGraphics.fSwfItems;
        for (int32_t index = 0; index < items.CountItems(); ++index)
            SWFMovie_remove(settings.fSwfMovie, static_cast<SWFDisplayItem>(items.ItemAt(index)));
        items.fCount = 0;
        fGraphics.fSwfDepth = 0;
        if (!HasNextFrame() && settings.fDocument->fExtraSwfFrame)
            SWFMovie_nextFrame(settings.fSwfMovie);
        return true;
    }
    if (fPsdWriter) {
        // The result is kept while the writer and both references to it are cleared, so nothing
        // points at a finished file when Fail ends the job.
        const int result = fPsdWriter->Finish();
        fPsdWriter.reset();
        settings.fPsdWriter = nullptr;
        fPsdLayers.clear();
        return result == 0 || Fail(result);
    }
    if (settings.fOutputPath.IsEmpty() || settings.fFormat == RenderSettings::kLayeredPsdFormat)
        return true;
    const QV_Path path = NumberedPath(settings.fOutputPath, OutputNumber());
    const int result = SaveImageFile(*settings.fTarget, path.Buffer(), settings.fFormat, kImageFileQuality);
    if (result != 0)
        return Fail(result);
    // The array holds one byte per frame counted from its base: with a base of 100, frame 103 sets
    // byte 3. The mark comes after a successful save, and frames outside the array are skipped.
    const int64_t byte = int64_t(fFrame) - fFramesDoneBase;
    if (fFramesDone && byte >= 0 && byte < fFramesDoneCount)
        fFramesDone[byte] = 1;
    return true;
}

// The distance to this manager's next frame, in 64 bits. A step of 2 with 3 workers gives 6; a
// worker count below 1 counts as one.
int64_t KavoRenderMgr::Stride() const
{
    return int64_t(fSettings->fFrameStep) * std::max(fSettings->fWorkerCount, 1);
}

// The end frame is included. From 0 to 10 with a stride of 6, frame 6 follows 0, but 12 is past
// the end and the job stops. A range whose end is not after its start has no next frame.
bool KavoRenderMgr::HasNextFrame() const
{
    const RenderSettings& settings = *fSettings;
    return settings.fEndFrame > settings.fStartFrame && fFrame < settings.fEndFrame
        && int64_t(fFrame) + Stride() <= settings.fEndFrame;
}

bool KavoRenderMgr::AdvanceFrame()
{
    if (HasNextFrame()) {
        // The cast cannot lose anything, because HasNextFrame has shown that the sum is at most
        // the end frame.
        fFrame = static_cast<int32_t>(fFrame + Stride());
        fNewFrame = true;
        return true;
    }
    EndJob();
    return false;
}

bool KavoRenderMgr::Fail(int32_t error)
{
    // A later error does not replace the first, which is the one that stopped the job.
    if (fError == kNoError)
        fError = error;
    EndJob();
    return false;
}

void KavoRenderMgr::EndJob()
{
    // Set before the settings are tested, so the job counts as done even without any.
    fJobDone = true;
    if (!fSettings)
        return;
    fSettings->fAuxGraphics.reset();
    DropLayeredFile();
}
