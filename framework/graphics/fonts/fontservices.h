// The process-wide font state: the FreeType library, the six font slots and the three interface fonts.
#pragma once

#include <cstdint>

#include "framework/graphics/forward.h"

struct FT_FaceRec_;

// The framework's FreeType step. Stopping while faces are still open defers releasing the
// library until the last of them is closed.
bool StartFreeType();
void StopFreeType();
bool FreeTypeStarted();

// Opening and closing faces go through the one library under its own lock. Null when the
// library is not started or the face does not open.
FT_FaceRec_* OpenFreeTypeFace(const char* path, int32_t faceIndex);
void CloseFreeTypeFace(FT_FaceRec_* face);

// Interface font roles; each points at one of the slots.
enum {
    FONT_ROLE_PLAIN = 0,
    FONT_ROLE_BOLD = 1,
    FONT_ROLE_ITALIC = 2,
    FONT_ROLE_COUNT = 3
};

// Slots 1 to 3 hold the plain, bold and italic fonts, 4 to 6 their large variants.
constexpr int32_t kFontSlotCount = 6;
constexpr int32_t kLargeSlotOffset = 3;

// The framework's fonts step: the slots get the built-in fonts 0 to 5 and the interface fonts
// point at slots 1 to 3. Stopping deletes the six slots' fonts.
bool CreateBuiltinFonts();
void DeleteFonts();

// Null outside 1 .. 6 or before the fonts step.
QV_Font* FontSlot(int32_t slot);
// Deletes the slot's font and keeps the new one (which the slot then owns).
void ReplaceFontSlot(int32_t slot, QV_Font* font);
// The font that a role points at; null before the fonts step.
QV_Font* InterfaceFont(int32_t role);
// The large interface font of a role (button labels, alert button widths, box titles, tab
// labels): the role's large slot; null before the fonts step.
QV_Font* LargeInterfaceFont(int32_t role);
void PointInterfaceFont(int32_t role, int32_t slot);

// Installs the FreeType and fonts steps of the framework and the application's choice of the
// interface fonts. Any program that links the font code has this done before main.
void InstallFontServices();
