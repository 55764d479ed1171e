// The output format code of exports and the full format list that format menus offer.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "lib_kavo/draw/rendersettings.h"

// With N the image formats that can be saved and Q 1 when QuickTime is available: codes
// 0 ... N - 1 are image sequences, N an AVI movie, N + 1 a QuickTime movie (only when Q is 1),
// N + 1 + Q a Flash movie, and FORMAT_PSD one layered Photoshop file per frame.
constexpr int32_t FORMAT_PSD = RenderSettings::kLayeredPsdFormat;

bool IsAviFormat(int32_t code);
bool IsQuickTimeFormat(int32_t code);
// The movie kind of a movie code (0 AVI, 1 QuickTime); -1 for any other code.
int32_t MovieKindOfFormat(int32_t code);
int32_t FlashFormat();

// The full list: the N image formats, "PSD", "AVI Movie", "QuickTime Movie" (only when Q is
// 1), then Flash. A menu item's code is the menu's base plus its index here.
int32_t CountFullFormats();
// Empty outside the list.
QV_String FullFormatName(int32_t index);
// An index below N is the code itself, N is FORMAT_PSD, a larger index i gives i - 1.
int32_t FormatOfFullIndex(int32_t index);

// For default file names: the image format's extension, "psd", the movie kind's, or "swf".
QV_String FormatExtension(int32_t code);
