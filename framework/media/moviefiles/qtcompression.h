// QuickTime compression settings: codecs by four-character code, quality steps, the remembered
// choice, the settings keys and the chooser hook.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"

class QV_Wnd;

// A four-character code as QuickTime packs it: the first character in the high byte.
constexpr uint32_t QtFourCharCode(const char (&code)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8 | static_cast<uint8_t>(code[3]);
}

// Codec quality values, from minimum to lossless.
constexpr int32_t kQtQualityMin = 0;
constexpr int32_t kQtQualityLow = 256;
constexpr int32_t kQtQualityNormal = 512;
constexpr int32_t kQtQualityHigh = 768;
constexpr int32_t kQtQualityMax = 1023;
constexpr int32_t kQtQualityLossless = 1024;

struct QtCompressionSettings {
    // Spatial: codec, colour depth (24, or 32 with alpha for codecs that keep it), quality.
    uint32_t codec = QtFourCharCode("mp4v");
    int32_t depth = 24;
    int32_t quality = kQtQualityHigh;
    // Temporal: quality between frames, frames per second in 16.16 fixed point, and a key
    // frame every keyFrameRate frames (0: the codec's choice).
    int32_t temporalQuality = kQtQualityHigh;
    int32_t frameRate = 0;
    int32_t keyFrameRate = 1;
    // Bytes per second; 0 sets no limit.
    int32_t dataRate = 0;
};

// The settings of the last dialog, applied before the next one; held tells whether a dialog
// has run in this run.
extern QtCompressionSettings SavedQtSettings;
extern bool SavedQtSettingsHeld;

// Step 0 ... 5 of a quality value: 0, 256, 512, 768, 1023, 1024; a value not in that list
// is step 2.
int32_t QtQualityStep(int32_t quality);
// The quality value of a step; -1 for a step outside 0 ... 5.
int32_t QtQualityOfStep(int32_t step);

// A codec the dialog offers: the name shown, its code and the movie library's encoder, fed
// pixelFormat at 24 bits and alphaFormat at 32 (codecs without alpha give the same or none).
struct QtCodec {
    const char* name;
    uint32_t code;
    const char* encoder;
    const char* pixelFormat;
    const char* alphaFormat;
};

// The codecs in the dialog's order, Animation first; those whose encoder this machine's movie
// library lacks are left out of the count.
int32_t CountQtCodecs();
// Null for an index out of range.
const QtCodec* QtCodecAt(int32_t index);
// The index of the codec with that code; -1 when none.
int32_t FindQtCodec(uint32_t code);
// Whether the codec keeps alpha, so that it may be chosen at 32 bits.
bool QtCodecKeepsAlpha(const QtCodec& codec);

// The movie library's encoder and input format for a codec at a depth; false for codecs
// this writer cannot make.
bool QtCodecEncoder(uint32_t codec, int32_t depth, const char*& encoder, const char*& pixelFormat);

// The settings record the keys "qtCodec", "qtDepth" and "qtQuality" live in: the application's
// per-user settings; null without an application.
QV_Message* QtSettingsRecord();
// Settings from the keys: codec mp4v, depth 24 and quality defaultQuality where a key is
// missing (or, for the quality, names no step).
QtCompressionSettings ReadQtSettingsKeys(int32_t defaultQuality);
void StoreQtSettingsKeys(const QtCompressionSettings& settings);

// Shows the compression settings for a sequence, starting from settings; true with the
// settings chosen, false when cancelled. Until the window layer installs its dialog the
// chooser answers at once with the settings it was given.
using QtCompressionChooser = bool (*)(QtCompressionSettings& settings, QV_Wnd* parent);
// Null restores the chooser that answers at once.
void SetQtCompressionChooser(QtCompressionChooser chooser);
bool ShowQtCompressionChooser(QtCompressionSettings& settings, QV_Wnd* parent);

// H.264 keeps no temporal quality and no fixed key-frame rate.
void ApplyQtCodecRules(QtCompressionSettings& settings);

// The dialog in advance (export windows): starts from the remembered settings, else the keys
// at quality step 2, at 24 frames per second; stores the choice in the keys and as the
// remembered settings. False without QuickTime or when cancelled.
bool ChooseQuickTimeCompressor(QV_Wnd* parent = nullptr);
