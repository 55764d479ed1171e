// The export windows' shared output steps.
#include "app/exportwindows/exportoutput.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/application/tempwavfile.h"
#include "app/exportwindows/outputformats.h"
#include "framework/core/application/qv_locker.h"
#include "framework/core/application/threadtrampoline.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/media/moviefiles/qv_moviewriter.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "platform/swf/swf_movie.h"
#include "platform/swf/swf_soundstream.h"
#include "platform/system/platform_file.h"

namespace {

// The three side limits here are inclusive: a side of exactly the limit is left alone, and only a
// longer one is scaled or refused.
constexpr int32_t kQuickTimeLongestSide = 4000;
constexpr int32_t kSwfLongestSide = 1024;
constexpr int32_t kExtraSmoothLongestSide = 2048;
constexpr int32_t kSwfCompression = 9;

// side * limit / longest, single precision, half away from zero.
int32_t Scaled(int32_t side, int32_t limit, int32_t longest)
{
    // For example, a side of 1080 with limit 1024 and longest side 1920 gives 576. Callers pass a
    // longest side above the limit, so the divisor is never zero.
    const float factor = static_cast<float>(limit) / static_cast<float>(longest);
    return static_cast<int32_t>(std::round(static_cast<float>(side) * factor));
}

// Every particle layer of the list and below its group-type layers.
void GiveFullParticleCounts(const std::vector<KavoLayer*>& layers)
{
    for (KavoLayer* layer : layers) {
        // The cast below depends on this test. Particle layers are reached through it too, as they
        // are handled as groups with layers of their own.
        if (!layer || !layer->IsGroupType())
            continue;
        auto* group = static_cast<GroupLayer*>(layer);
        if (layer->LayerType() == LT_PARTICLE) {
            auto* particles = static_cast<ParticleLayer*>(layer);
            particles->SetNumParticles(particles->GetNumParticles(), particles->GetNumParticles());
            particles->FinalizeSettings();
            particles->SetCurFrame(0);
        }
        GiveFullParticleCounts(group->fLayers);
    }
}

// The first MP3 audio layer that starts with the movie, when the movie starts at the
// document's own start.
AudioLayer* SwfSoundLayer(KavoDoc& document, int32_t startFrame)
{
    // The sound stream is later opened from the file's path alone, with no start position, so it
    // can only line up when the export begins where the document does.
    if (document.StartFrame() != startFrame)
        return nullptr;
    QV_ArrayList layers;
    document.CountAudioLayers(layers);
    for (int32_t i = 0; i < layers.CountItems(); ++i) {
        auto* layer = static_cast<KavoLayer*>(layers.ItemAt(i));
        if (layer->LayerType() != LT_AUDIO)
            continue;
        auto* audio = static_cast<AudioLayer*>(layer);
        // With a start frame of 1 the layer's offset must be 0; with a start frame of 5 it must be
        // -4. The sum is taken in 64 bits so that it cannot overflow.
        if (audio->AudioFile().GetMimeType() == "audio/mpeg" && int64_t(audio->TotalTimingOffset()) + startFrame == 1)
            return audio;
    }
    return nullptr;
}

} // namespace

ExportOutput ExportOutputOf(int32_t format)
{
    // Tested before the ranges below, so this code means layered files whatever its value is.
    // After it, codes from 0 up to the number of image formats are images, and the movie formats
    // are asked for only beyond those.
    if (format == FORMAT_PSD)
        return ExportOutput::kLayeredFiles;
    if (format < 0)
        return ExportOutput::kNothing;
    if (format < CountImageWriteFormats())
        return ExportOutput::kImages;
    if (IsAviFormat(format))
        return ExportOutput::kAvi;
    if (IsQuickTimeFormat(format))
        return ExportOutput::kQuickTime;
    if (format == FlashFormat())
        return ExportOutput::kSwf;
    return ExportOutput::kNothing;
}

bool IsMovieOutput(ExportOutput output)
{
    // SWF does not count, since its frames do not go through the movie writers.
    return output == ExportOutput::kAvi || output == ExportOutput::kQuickTime;
}

void FitMovieFrame(int32_t format, bool halfSize, int32_t& width, int32_t& height)
{
    // Halving comes first, so the later rules see the size that is really written: an AVI width of
    // 1290 becomes 645 and is then raised to 648. An odd side loses its half pixel.
    if (halfSize) {
        width /= 2;
        height /= 2;
    }
    const ExportOutput output = ExportOutputOf(format);
    if (output == ExportOutput::kAvi && width % 4 != 0)
        width += 4 - width % 4;
    if (output == ExportOutput::kQuickTime) {
        // The width is fitted first and the height test then sees the scaled height, so both sides
        // end within the limit. 5000 x 6000 becomes 4000 x 4800 and then 3333 x 4000.
        if (width > kQuickTimeLongestSide) {
            height = Scaled(height, kQuickTimeLongestSide, width);
            width = kQuickTimeLongestSide;
        }
        if (height > kQuickTimeLongestSide) {
            width = Scaled(width, kQuickTimeLongestSide, height);
            height = kQuickTimeLongestSide;
        }
    }
}

void FitSwfFrame(int32_t& width, int32_t& height)
{
    if (width <= kSwfLongestSide && height <= kSwfLongestSide)
        return;
    // Scaling by the longer side brings both within the limit in one step: 1920 x 1080 becomes
    // 1024 x 576.
    if (width >= height) {
        height = Scaled(height, kSwfLongestSide, width);
        width = kSwfLongestSide;
    } else {
        width = Scaled(width, kSwfLongestSide, height);
        height = kSwfLongestSide;
    }
}

bool TooLargeForExtraSmooth(int32_t width, int32_t height)
{
    return width > kExtraSmoothLongestSide || height > kExtraSmoothLongestSide;
}

bool AllocateFilled(QV_BaseImage& image, int32_t width, int32_t height, const rgb_color& color)
{
    // Allocate answers 0 for success; after a failure the pixels are not touched.
    if (image.Allocate(width, height, 32) != 0)
        return false;
    QV_PixelBuffer pixels;
    image.GetPixelBuffer(pixels);
    FillImage(pixels, color);
    return true;
}

void PrepareSwfExport(KavoDoc& document, bool reducedParticles, QV_BaseImage& image)
{
    int32_t width = document.Width();
    int32_t height = document.Height();
    FitSwfFrame(width, height);
    // A document that already fits keeps its shape, and the image stays as the caller allocated
    // it.
    if (width != document.Width() || height != document.Height()) {
        document.SetShape(width, height);
        AllocateFilled(image, width, height, document.BackCol());
    }
    if (!reducedParticles)
        GiveFullParticleCounts(document.fLayers);
}

ExportTiming TimingOf(const KavoDoc& document, const RenderSettings& settings)
{
    // Both ends of the range count, so 1 to 100 is 100 frames. At half rate, 24 fps and 100 frames
    // become 12 fps and 50 frames, which keeps the playing time.
    ExportTiming timing { document.Fps(), settings.fEndFrame - settings.fStartFrame + 1 };
    if (settings.fHalfFrameRate) {
        timing.fps /= 2.0f;
        timing.frames /= 2;
    }
    return timing;
}

SWFMovie NewSwfMovie(KavoDoc& document, const RenderSettings& settings, const QV_BaseImage& frame,
                     SWFSoundStream& sound)
{
    SWFMovie movie = newSWFMovie();
    const ExportTiming timing = TimingOf(document, settings);
    SWFMovie_setRate(movie, timing.fps);
    SWFMovie_setDimension(movie, static_cast<float>(frame.Width()), static_cast<float>(frame.Height()));
    SWFMovie_setNumberOfFrames(movie, timing.frames);
    const rgb_color back = document.BackCol();
    SWFMovie_setBackground(movie, back.r, back.g, back.b);
    // Cleared before the search, so the caller never keeps an old handle when there is no fitting
    // layer.
    sound = nullptr;
    if (AudioLayer* audio = SwfSoundLayer(document, settings.fStartFrame)) {
        // When the file gives no stream, the movie is still made, without sound.
        sound = newSWFSoundStreamFromPath(audio->AudioFile().Buffer());
        if (sound)
            SWFMovie_setSoundStream(movie, sound);
    }
    return movie;
}

bool SaveSwfMovie(SWFMovie& movie, SWFSoundStream& sound, const QV_Path& path)
{
    bool written = false;
    // Both handles are set to null once destroyed, so a second call does nothing and answers
    // false. The movie goes before the sound because it was given that stream.
    if (movie) {
        written = SWFMovie_save(movie, path.Buffer(), kSwfCompression) >= 0;
        destroySWFMovie(movie);
        movie = nullptr;
    }
    if (sound) {
        destroySWFSoundStream(sound);
        sound = nullptr;
    }
    return written;
}

bool CloseMovieWithSoundtrack(QV_MovieWriter& writer, KavoDoc* document, int32_t first, int32_t last)
{
    // An empty path means there is no soundtrack to add, which does not count as a failure.
    const QV_String sound = WriteTempWavFile(document, first, last);
    bool written = true;
    if (!sound.IsEmpty()) {
        written = writer.AddAudioTrack(sound.Buffer());
        // The temporary file is removed whether or not the track was added, so AddAudioTrack must
        // be finished with it when it returns.
        Platform::RemoveFile(sound.Buffer());
    }
    // Close stands first in the condition so that the movie is closed even when the audio track
    // failed.
    return writer.Close() && written;
}

void StopWorkerThread(QV_Locker& stopMutex, ThreadHandle*& thread)
{
    if (!thread)
        return;
    // Holding the mutex is itself the stop signal: a worker that cannot get it in time ends. It
    // stays held until the thread has ended, because an earlier release could let the worker pass
    // its next test and carry on.
    stopMutex.Lock();
    WaitForThread(thread);
    thread = nullptr;
    stopMutex.Unlock();
}

bool ClampFrameField(QV_TextControl* field, int32_t minimum, int32_t maximum)
{
    // Beyond what the field's own reading holds.
    const int64_t value = std::strtoll(field->Value(), nullptr, 10);
    // Text without digits reads as 0. With a range of 1 to 1000000, 0 becomes 1 and 2000000
    // becomes 1000000; both are written back and answer false.
    const int32_t held = static_cast<int32_t>(std::clamp<int64_t>(value, minimum, maximum));
    if (held == value)
        return true;
    field->SetValue(held);
    field->Redraw(true);
    return false;
}

void CheckPreferredFormat(QV_PopupMenu* popup, int32_t base)
{
    QV_Menu* formats = popup->Menu();
    const int32_t preferred = base + KavoGlobals::PreferredFormat;
    // The first item is the fallback, replaced only when the preferred code is in the menu and
    // enabled.
    int32_t checked = formats->CodeAt(0);
    for (int32_t i = 0; i < formats->CountItems(); ++i) {
        if (formats->CodeAt(i) == preferred && formats->IsEnabledAt(i))
            checked = preferred;
    }
    formats->UncheckAll();
    formats->SetChecked(checked, true);
    popup->Redraw(true);
}
