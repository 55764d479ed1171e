// The FreeType library, the font slots and the interface fonts, with their framework steps.
#include "framework/graphics/fonts/fontservices.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_framework.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/fonts/systemfonts.h"

namespace {

// Guards the library, the count of open faces and the stop request. It is also held while faces
// open and close, because FreeType wants those calls on one library serialised.
std::mutex gLibraryMutex;
FT_Library gLibrary = nullptr;
int32_t gOpenFaces = 0;
bool gStopRequested = false;

QV_Font* gSlots[kFontSlotCount] = {};
int32_t gRoleSlots[FONT_ROLE_COUNT] = { 1, 2, 3 };

// Called with the library mutex held.
void ReleaseLibraryWhenIdle()
{
    // Reached from StopFreeType and from each closing face: with two faces open at the stop, the
    // first close leaves a count of 1 and the second releases the library.
    if (gLibrary && gStopRequested && gOpenFaces == 0) {
        FT_Done_FreeType(gLibrary);
        gLibrary = nullptr;
        gStopRequested = false;
    }
}

} // namespace

bool StartFreeType()
{
    std::lock_guard<std::mutex> lock(gLibraryMutex);
    // Starting again while faces still hold the library open cancels the pending stop, and the
    // same library carries on.
    gStopRequested = false;
    if (gLibrary)
        return true;
    return FT_Init_FreeType(&gLibrary) == 0;
}

void StopFreeType()
{
    std::lock_guard<std::mutex> lock(gLibraryMutex);
    gStopRequested = true;
    ReleaseLibraryWhenIdle();
}

bool FreeTypeStarted()
{
    std::lock_guard<std::mutex> lock(gLibraryMutex);
    return gLibrary && !gStopRequested;
}

FT_FaceRec_* OpenFreeTypeFace(const char* path, int32_t faceIndex)
{
    // FreeType reads the bits above the low 16 of a face index as a named instance and treats a
    // negative index as a mere probe, so just plain indices pass.
    if (!path || !*path || faceIndex < 0 || faceIndex > 0xFFFF)
        return nullptr;
    std::lock_guard<std::mutex> lock(gLibraryMutex);
    // With a stop pending no new face opens, so the count can only fall towards the release.
    if (!gLibrary || gStopRequested)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(gLibrary, path, faceIndex, &face) != 0)
        return nullptr;
    ++gOpenFaces;
    return face;
}

void CloseFreeTypeFace(FT_FaceRec_* face)
{
    if (!face)
        return;
    std::lock_guard<std::mutex> lock(gLibraryMutex);
    // The face goes before the count drops, since FT_Done_FreeType destroys the faces still open
    // along with the library.
    FT_Done_Face(face);
    --gOpenFaces;
    ReleaseLibraryWhenIdle();
}

bool CreateBuiltinFonts()
{
    for (int32_t slot = 1; slot <= kFontSlotCount; ++slot)
        ReplaceFontSlot(slot, QV_Font::CreateBuiltin(slot - 1));
    for (int32_t role = 0; role < FONT_ROLE_COUNT; ++role)
        gRoleSlots[role] = role + 1;
    return true;
}

void DeleteFonts()
{
    for (int32_t slot = 1; slot <= kFontSlotCount; ++slot)
        ReplaceFontSlot(slot, nullptr);
}

QV_Font* FontSlot(int32_t slot)
{
    return slot >= 1 && slot <= kFontSlotCount ? gSlots[slot - 1] : nullptr;
}

void ReplaceFontSlot(int32_t slot, QV_Font* font)
{
    if (slot < 1 || slot > kFontSlotCount) {
        // Ownership passes to this function even for a slot out of range, so the caller must not
        // use or delete the font afterwards.
        delete font;
        return;
    }
    // Pointers that FontSlot or InterfaceFont gave out for this slot dangle from here on.
    delete gSlots[slot - 1];
    gSlots[slot - 1] = font;
}

QV_Font* InterfaceFont(int32_t role)
{
    return role >= 0 && role < FONT_ROLE_COUNT ? FontSlot(gRoleSlots[role]) : nullptr;
}

QV_Font* LargeInterfaceFont(int32_t role)
{
    // Depends on the role alone, not on PointInterfaceFont: bold, role 1, gives slot 1 + 1 + 3 =
    // 5.
    return role >= 0 && role < FONT_ROLE_COUNT ? FontSlot(role + 1 + kLargeSlotOffset) : nullptr;
}

void PointInterfaceFont(int32_t role, int32_t slot)
{
    if (role >= 0 && role < FONT_ROLE_COUNT && slot >= 1 && slot <= kFontSlotCount)
        gRoleSlots[role] = slot;
}

namespace {

void StopFontLibraries()
{
    StopFreeType();
    ReleaseSystemFonts();
}

} // namespace

void InstallFontServices()
{
    SetFrameworkService(FRAMEWORK_FREETYPE, StartFreeType, StopFontLibraries);
    SetFrameworkService(FRAMEWORK_FONTS, CreateBuiltinFonts, DeleteFonts);
    QV_App::SetFontLoader(LoadInterfaceFonts);
}

namespace {

// Programs that link the font code get its framework steps before main runs.
const bool gFontServicesInstalled = (InstallFontServices(), true);

} // namespace
