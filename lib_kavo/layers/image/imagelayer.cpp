// ImageLayer: construction, accessors, the channel table, movie timing and frame update.
#include "lib_kavo/layers/image/imagelayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/core/application/rangeerror.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imagecopy.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/image/trackingpoint.h"

namespace {

// Ids 0 and 1 are answered by this layer. Larger ids go to the audio layer less this number, so id
// 2 is its channel 0. kOwnTable is indexed by the id, so a new row here shifts the ids of the
// audio channels.
constexpr int32_t kOwnChannels = 2;

struct OwnChannel {
    int32_t channelID;
    const char* icon;
    const char* name;
};

const OwnChannel kOwnTable[kOwnChannels] = {
    {10090, "channel_tracking_point", "/Animation/Channels/MotionTracking=Motion Tracking"},
    {10091, "channel_tracking_point_sel", "/Animation/Channels/SelectedTrackingPoint=Selected Tracking Point"},
};

// Rounded half away from zero and held to 32 bits; rates from documents can be anything.
int64_t RoundAway(double value)
{
    // NaN is the one value unequal to itself. It has to leave here, because clamp would pass it on
    // and llround gives no defined result for it.
    if (!(value == value))
        return 0;
    // Clamping comes before rounding, so the result fits in 32 bits and MovieDuration can narrow
    // it without loss. Halves move outwards: 2.5 gives 3 and -2.5 gives -3.
    return std::llround(std::clamp(value, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

} // namespace

ImageLayer::ImageLayer() : fSamplingMode(KavoGlobals::ImageSamplingMode)
{
    // Pictures are not panned by their place, and are warped by a parent bone layer.
    fSpatialPositioning = false;
    parentBone = kWarpedByBones;
}

ImageLayer::~ImageLayer()
{
    // The vector holds plain pointers, so its own destructor would not delete the points.
    ClearTrackingPoints();
    FreeSwfObjects();
}

int32_t ImageLayer::LayerType() const
{
    return LT_IMAGE;
}

bool ImageLayer::IsMovieLayer() const
{
    return imagePath.MimeCategory() == "video";
}

int32_t ImageLayer::PixelWidth() const
{
    return fPicture.Width() > 0 ? fPicture.Width() : -1;
}

int32_t ImageLayer::PixelHeight() const
{
    return fPicture.Height() > 0 ? fPicture.Height() : -1;
}

float ImageLayer::MovieFps() const
{
    if (!fIsMovie)
        return 0.0f;
    // An interpreted rate counts only when positive; its initial -1 means the movie's native rate.
    return fInterpretedFps > 0.0f ? fInterpretedFps : fNativeFps;
}

void ImageLayer::SetMovieFps(float fps)
{
    if (fIsMovie)
        fInterpretedFps = fps;
}

void ImageLayer::SetReverseMovie(bool on)
{
    fReverseMovie = on;
    // The path is copied so that the text passed on stays valid even if the call replaces
    // fAudioFile.
    const QV_Path path(fAudioFile);
    SetAudioFile(path.Buffer(), on);
}

float ImageLayer::PlaybackRate()
{
    // Native 24 fps interpreted as 12 gives 0.5, half speed. Both rates must be positive, which
    // also keeps the division from a zero divisor.
    if (fIsMovie && fInterpretedFps > 0.0f && fNativeFps > 0.0f)
        return fInterpretedFps / fNativeFps;
    return 1.0f;
}

int32_t ImageLayer::MovieDuration()
{
    if (!fIsMovie)
        return 0;
    int32_t frames = fMovie.FrameCount();
    KavoDoc* doc = Document();
    float rate = fInterpretedFps > 0.0f ? fInterpretedFps : fNativeFps;
    // Without a document or a usable rate, one movie frame counts as one document frame.
    if (!doc || rate <= 0.0f)
        return frames;
    // 48 frames at 24 fps in a 30 fps document last 48 * 30 / 24 = 60 document frames. The cast
    // makes the product a double, so a long movie cannot overflow an integer.
    return static_cast<int32_t>(RoundAway(static_cast<double>(frames) * doc->Fps() / rate));
}

int32_t ImageLayer::LayerDuration()
{
    // This asks the path, not fIsMovie, so a video that is not open gives MovieDuration's 0 rather
    // than the -1 of a still.
    if (!IsMovieLayer() || fMovieLooping)
        return -1;
    return MovieDuration();
}

int32_t ImageLayer::LoopingMovieFrames()
{
    return fIsMovie && fMovieLooping ? MovieDuration() : 0;
}

int32_t ImageLayer::CountRenderItems()
{
    return 1;
}

bool ImageLayer::IsFlat()
{
    if (!KavoLayer::IsFlat())
        return false;
    return !(parentBone == kWarpedByBones && Parent() && Parent()->IsBoneType());
}

int32_t ImageLayer::MovieFrame()
{
    KavoDoc* doc = Document();
    int32_t frame = CurFrame();
    // Layer frames count from 1 and movie frames from 0, hence the minus one. Leaving here also
    // keeps a document rate of zero out of the division below.
    if (!doc || !fIsMovie || doc->Fps() <= 0.0f)
        return frame - 1;
    double seconds = (static_cast<double>(frame) - 1.0) / doc->Fps();
    float rate = fInterpretedFps > 0.0f ? fInterpretedFps : fNativeFps;
    // With a 24 fps document and a 12 fps movie, layer frame 13 is 12 / 24 = 0.5 seconds in and
    // shows movie frame 6.
    int64_t movieFrame = RoundAway(rate * seconds);
    // An empty movie counts as one frame, so that the division and the remainder below never have
    // a zero divisor.
    int64_t count = fMovie.FrameCount() > 0 ? fMovie.FrameCount() : 1;
    // Document frame 0 lies one frame before the movie's start and would give a negative time.
    // Without an offset it shows the first frame played instead, which is the last one when
    // reversed.
    bool atStart = doc->CurFrame() == 0 && TotalTimingOffset() == 0;
    if (fReverseMovie) {
        movieFrame = count - movieFrame - 1;
        // Adds the smallest number of whole loops that brings the frame back to 0 or above. With
        // 10 frames, -3 takes (3 + 9) / 10 = 1 loop and becomes 7; -11 takes 2 and becomes 9.
        if (fMovieLooping && movieFrame < 0)
            movieFrame += ((-movieFrame + count - 1) / count) * count;
        if (atStart)
            movieFrame = count - 1;
    } else {
        // Negative frames are not wrapped, so even a looping movie stays hidden before its start.
        if (fMovieLooping && movieFrame > 0)
            movieFrame %= count;
        if (atStart)
            movieFrame = 0;
    }
    // Far outside the movie stays outside it, which is all drawing asks.
    if (movieFrame > INT32_MAX)
        return INT32_MAX;
    if (movieFrame < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(movieFrame);
}

void ImageLayer::ShowMovieFrame(int32_t movieFrame)
{
    QV_PixelBuffer pixels;
    // Without pixels the remembered frame number is left alone, so a later call for the same frame
    // tries again.
    if (movieFrame == fLastMovieFrame || fPicture.GetPixelBuffer(pixels) != 0)
        return;
    // The outgoing frame must be saved before ReadFrame overwrites the picture, since tracking
    // compares the two. If the allocation fails, only the copy is skipped.
    if (!fTrackingPoints.empty() && fPreviousFrame.Allocate(pixels.width, pixels.height, pixels.depth) == 0) {
        QV_PixelBuffer previous;
        fPreviousFrame.GetPixelBuffer(previous);
        CopyImageRect(pixels, previous, 0, 0);
    }
    fLastMovieFrame = movieFrame;
    // A negative frame reads frame 0, while fLastMovieFrame keeps the number asked for.
    fMovie.ReadFrame(pixels, movieFrame > 0 ? movieFrame : 0);
    if (fIsAvi && !fAviAlpha)
        SetImageAlpha(pixels, 255);
    if (fToonEffect)
        ApplyToonEffect(fPicture);
}

bool ImageLayer::RefreshMovie(KavoDoc* doc)
{
    if (!fIsMovie)
        return true;
    const int32_t movieFrame = MovieFrame();
    // No document counts as frame 0. There a negative movie frame is still shown, read as frame 0
    // by ShowMovieFrame.
    const bool atStart = (doc ? doc->fCurFrame : 0) == 0 && TimingOffset() == 0;
    if ((movieFrame < 0 && !atStart) || movieFrame >= fMovie.FrameCount())
        return false;
    ShowMovieFrame(movieFrame);
    return true;
}

void ImageLayer::ReadMovieFrame()
{
    if (fPicture.Width() <= 0)
        return;
    ShowMovieFrame(MovieFrame());
    // The previous frame has a size only once ShowMovieFrame has saved one, so the first frame
    // read has nothing to track against. Past the movie's end the points are not tracked.
    if (fPreviousFrame.Width() > 0 && fLastMovieFrame < fMovie.FrameCount()) {
        for (TrackingPoint* point : fTrackingPoints)
            point->Track(CurFrame(), fPicture, fPreviousFrame);
    }
}

void ImageLayer::SetCurFrame(int32_t frame)
{
    // The base goes first because MovieFrame and the points read CurFrame. The points' channels
    // move to the frame after tracking, and the script runs last, with picture and points already
    // up to date.
    AudioLayer::SetCurFrame(frame);
    if (fIsMovie && fPicture.Width() > 0)
        ReadMovieFrame();
    for (TrackingPoint* point : fTrackingPoints)
        point->fAnimPos.SetCurFrame(CurFrame());
    RunLayerScript();
}

void ImageLayer::ImageToLayer(QV_Vector2 point, QV_Vector2& result) const
{
    float width = static_cast<float>(fPicture.Width());
    float height = static_cast<float>(fPicture.Height());
    if (width <= 0.0f || height <= 0.0f)
        return;
    // In a 200 x 100 picture shaped 2 by 1, pixel (200, 0) becomes (1, 0.5): the top right corner,
    // with y turned upwards. LayerToImage takes it back to (200, 0).
    result.x = (point.x - width / 2) / (width / 2) * fShapeWidth / 2;
    result.y = -(point.y - height / 2) / (height / 2) * fShapeHeight / 2;
}

void ImageLayer::LayerToImage(QV_Vector2 point, QV_Vector2& result) const
{
    float width = static_cast<float>(fPicture.Width());
    float height = static_cast<float>(fPicture.Height());
    if (width <= 0.0f || height <= 0.0f)
        return;
    result.x = width / 2 + (point.x / (fShapeWidth / 2)) * width / 2;
    result.y = height / 2 - (point.y / (fShapeHeight / 2)) * height / 2;
}

int32_t ImageLayer::NumChannels()
{
    return kOwnChannels + AudioLayer::NumChannels();
}

void ImageLayer::GetChannelInfo(int32_t id, KavoLayerChannel& info)
{
    if (id >= kOwnChannels) {
        AudioLayer::GetChannelInfo(id - kOwnChannels, info);
        return;
    }
    info.Reset();
    if (id < 0)
        return;
    const OwnChannel& entry = kOwnTable[id];
    info.Describe(entry.channelID, entry.icon, entry.name);
    // Channel 0 has a sub-channel for each point, channel 1 for each selected point. Channel must
    // number them the same way.
    if (id == 0) {
        info.subChannelCount = CountTrackingPoints();
        info.displayFlagD = false;
        return;
    }
    int32_t selected = 0;
    for (TrackingPoint* point : fTrackingPoints)
        selected += point->fSelected ? 1 : 0;
    info.subChannelCount = selected;
    info.selectionBased = true;
}

AnimChannel* ImageLayer::Channel(int32_t id, int32_t sub, KavoDoc* doc)
{
    if (id >= kOwnChannels)
        return AudioLayer::Channel(id - kOwnChannels, sub, doc);
    if (id < 0 || sub < 0)
        return nullptr;
    if (id == 0)
        return sub < CountTrackingPoints() ? &fTrackingPoints[sub]->fAnimPos : nullptr;
    for (TrackingPoint* point : fTrackingPoints) {
        // sub counts down on selected points only, as the test stops early for the others. With
        // points 0 and 2 selected, sub 1 drops to 0 at point 0 and matches at point 2.
        if (point->fSelected && sub-- == 0)
            return &point->fAnimPos;
    }
    return nullptr;
}

TrackingPoint* ImageLayer::GetTrackingPoint(int32_t index)
{
    if (index < 0 || index >= CountTrackingPoints())
        return RangeError("ImageLayer:GetTrackingPoint", nullptr);
    return fTrackingPoints[index];
}

TrackingPoint* ImageLayer::AddTrackingPoint(QV_Vector2 position, int32_t frame)
{
    if (fPicture.Width() <= 0 || CountTrackingPoints() >= kMaxTrackingPoints)
        return nullptr;
    int32_t layerFrame = OffsetFrame(frame, TotalTimingOffset());
    auto* point = new TrackingPoint(layerFrame);
    fTrackingPoints.push_back(point);
    if (fIsMovie)
        point->fLastFrame = fMovie.FrameCount();
    // The same position is keyed at the start frame and at frame 0. SetCurFrame follows both,
    // leaving the channel at the start frame.
    point->fAnimPos.SetValue(layerFrame, position);
    point->fAnimPos.SetKeyInterp(layerFrame, INTERP_LINEAR, -1.0f, -1.0f);
    point->fAnimPos.SetValue(0, position);
    point->fAnimPos.SetCurFrame(layerFrame);
    QV_String name(Localize("/Layers/ImageLayer/TrackPoint=TrackPoint "));
    // The point is already in the list, so the first one is numbered 1.
    name.AppendInt(CountTrackingPoints());
    point->SetName(name.Buffer());
    point->StartTracking(layerFrame);
    return point;
}

void ImageLayer::DeleteSelectedTrackingPoints()
{
    // Going backwards, an erase moves only points that have already been checked.
    for (int32_t i = CountTrackingPoints() - 1; i >= 0; i--) {
        if (fTrackingPoints[i]->fSelected) {
            delete fTrackingPoints[i];
            fTrackingPoints.erase(fTrackingPoints.begin() + i);
        }
    }
}

void ImageLayer::StartTracking(TrackingPoint* point)
{
    if (!point || fPicture.Width() <= 0)
        return;
    // Another layer's point would follow this layer's picture.
    if (std::find(fTrackingPoints.begin(), fTrackingPoints.end(), point) == fTrackingPoints.end())
        return RangeError("ImageLayer:StartTracking");
    point->StartTracking(CurFrame());
    // Comes after StartTracking so that the limit is counted from the new start frame.
    point->fLastFrame = point->StartFrame() + 1000000;
}

void ImageLayer::ClearTrackingPoints()
{
    for (TrackingPoint* point : fTrackingPoints)
        delete point;
    fTrackingPoints.clear();
}
