// The QuickTime compression choice: codec table, quality steps, settings keys and remembered settings.
#include "framework/media/moviefiles/qtcompression.h"

#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/records/qv_message.h"
#include "platform/media/platform_moviewriter.h"

#include <cstring>
#include <vector>

// Translates a compression choice between QuickTime codes and quality values, the movie library's
// encoder names, and the integers kept in the user settings. ChooseQuickTimeCompressor ties these
// together: it starts from the remembered settings or the keys, runs the replaceable chooser,
// applies the codec rules, and then writes both the keys and the remembered copy. The codecs
// counted and indexed are those this machine can encode, whereas QtCodecEncoder searches the whole
// table.
QtCompressionSettings SavedQtSettings;
bool SavedQtSettingsHeld = false;

namespace {

// A value's position here is the step stored under "qtQuality", so reordering the list would
// change the meaning of settings already saved.
const int32_t kQualitySteps[] = { kQtQualityMin, kQtQualityLow, kQtQualityNormal,
                                  kQtQualityHigh, kQtQualityMax, kQtQualityLossless };

const QtCodec kCodecs[] = {
    { "Animation", QtFourCharCode("rle "), "qtrle", "rgb24", "argb" },
    { "Photo-JPEG", QtFourCharCode("jpeg"), "mjpeg", "", "" },
    { "PNG", QtFourCharCode("png "), "png", "rgb24", "rgba" },
    { "H.264", QtFourCharCode("avc1"), "libx264", "", "" },
    { "MPEG-4 Video", QtFourCharCode("mp4v"), "mpeg4", "", "" },
    { "None", QtFourCharCode("raw "), "rawvideo", "rgb24", "argb" },
    { "Cinepak", QtFourCharCode("cvid"), "cinepak", "", "" },
    { "Video", QtFourCharCode("rpza"), "rpza", "", "" },
    { "Sorenson Video", QtFourCharCode("SVQ1"), "svq1", "", "" },
};

// The entries whose encoder the movie library has, found once.
const std::vector<const QtCodec*>& Available()
{
    static const std::vector<const QtCodec*> available = [] {
        std::vector<const QtCodec*> list;
        for (const QtCodec& codec : kCodecs) {
            if (Platform::ContainerTakesEncoder("mov", codec.encoder))
                list.push_back(&codec);
        }
        return list;
    }();
    return available;
}

bool AnswerAtOnce(QtCompressionSettings&, QV_Wnd*)
{
    return true;
}

QtCompressionChooser gChooser = AnswerAtOnce;

} // namespace

int32_t QtQualityStep(int32_t quality)
{
    for (int32_t step = 0; step < 6; ++step) {
        if (kQualitySteps[step] == quality)
            return step;
    }
    // Unlisted values fall back to normal: 600 is stored as step 2 and reads back as 512.
    return 2;
}

int32_t QtQualityOfStep(int32_t step)
{
    return step >= 0 && step < 6 ? kQualitySteps[step] : -1;
}

bool QtCodecEncoder(uint32_t codec, int32_t depth, const char*& encoder, const char*& pixelFormat)
{
    // A code found here may still lack its encoder on this machine. When none matches, both
    // outputs keep their old contents.
    for (const QtCodec& entry : kCodecs) {
        if (entry.code == codec) {
            encoder = entry.encoder;
            pixelFormat = depth == 32 ? entry.alphaFormat : entry.pixelFormat;
            return true;
        }
    }
    return false;
}

int32_t CountQtCodecs()
{
    return static_cast<int32_t>(Available().size());
}

const QtCodec* QtCodecAt(int32_t index)
{
    if (index < 0 || index >= CountQtCodecs())
        return nullptr;
    return Available()[index];
}

int32_t FindQtCodec(uint32_t code)
{
    for (int32_t i = 0; i < CountQtCodecs(); ++i) {
        if (Available()[i]->code == code)
            return i;
    }
    return -1;
}

bool QtCodecKeepsAlpha(const QtCodec& codec)
{
    // Animation passes, with "argb" against "rgb24"; Photo-JPEG fails on its empty alpha format.
    return *codec.alphaFormat && std::strcmp(codec.alphaFormat, codec.pixelFormat) != 0;
}

QV_Message* QtSettingsRecord()
{
    return gApp ? &gApp->fUserSettings : nullptr;
}

QtCompressionSettings ReadQtSettingsKeys(int32_t defaultQuality)
{
    QtCompressionSettings settings;
    settings.quality = defaultQuality;
    QV_Message* record = QtSettingsRecord();
    if (!record)
        return settings;
    int32_t value;
    if (record->FindInt("qtCodec", value))
        settings.codec = static_cast<uint32_t>(value);
    if (record->FindInt("qtDepth", value))
        settings.depth = value;
    // A step outside 0 to 5 maps to -1 and leaves the default in place; codec and depth are taken
    // as stored, without a check.
    if (record->FindInt("qtQuality", value) && QtQualityOfStep(value) >= 0)
        settings.quality = QtQualityOfStep(value);
    // Temporal quality has no key of its own, so it follows the spatial one and must be set after
    // that is read.
    settings.temporalQuality = settings.quality;
    return settings;
}

void StoreQtSettingsKeys(const QtCompressionSettings& settings)
{
    QV_Message* record = QtSettingsRecord();
    if (!record)
        return;
    // The unsigned code is stored as a signed integer and cast back in ReadQtSettingsKeys, which
    // keeps its bits.
    record->Set("qtCodec", static_cast<int32_t>(settings.codec));
    record->Set("qtDepth", settings.depth);
    record->Set("qtQuality", QtQualityStep(settings.quality));
}

void SetQtCompressionChooser(QtCompressionChooser chooser)
{
    gChooser = chooser ? chooser : AnswerAtOnce;
}

bool ShowQtCompressionChooser(QtCompressionSettings& settings, QV_Wnd* parent)
{
    return gChooser(settings, parent);
}

void ApplyQtCodecRules(QtCompressionSettings& settings)
{
    if (settings.codec == QtFourCharCode("avc1")) {
        settings.temporalQuality = 0;
        settings.keyFrameRate = 0;
    }
}

bool ChooseQuickTimeCompressor(QV_Wnd* parent)
{
    if (!QuickTimeAvailable)
        return false;
    QtCompressionSettings settings = SavedQtSettingsHeld ? SavedQtSettings : ReadQtSettingsKeys(kQtQualityNormal);
    // In 16.16 fixed point this is 1572864. Rate and data limit are reset even on remembered
    // settings, but before the chooser runs, so it can still change them.
    settings.frameRate = 24 << 16;
    settings.dataRate = 0;
    if (!ShowQtCompressionChooser(settings, parent))
        return false;
    // The rules come after the chooser so that they also cover a codec picked there. A cancelled
    // choice has already returned, leaving keys and remembered settings as they were.
    ApplyQtCodecRules(settings);
    StoreQtSettingsKeys(settings);
    SavedQtSettings = settings;
    SavedQtSettingsHeld = true;
    return true;
}
