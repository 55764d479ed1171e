// The system's font files: the fonts folder, opening a system font by file name, choosing the interface fonts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/forward.h"
#include "framework/core/streams/qv_path.h"
#include "framework/graphics/forward.h"

// The application's per-user setting "FontDir" when it has one; else the first font folder that
// fontconfig knows; else "/usr/share/fonts". A null application has no settings.
QV_Path FontFolder(const QV_App* app);

// Opens a face of a font file named like a Windows font file. With "FontDir" set only that
// folder is looked in. Otherwise fontconfig finds a system file of that name, or, for the two
// interface fonts the program asks for ("tahoma.ttf" and "msgothic.ttc"), a stand-in face: a
// sans-serif face, and for the second one a sans-serif face that covers the locale's CJK
// script, whose own face index then replaces the one asked for. Null when nothing opens; the
// caller deletes the font.
QV_Font* OpenSystemFont(const QV_App* app, const char* fileName, int32_t faceIndex);

// Every TrueType file (".ttf") and collection (".ttc") that fontconfig knows, each path once, in
// path order. Empty when fontconfig has no configuration.
std::vector<std::string> SystemTrueTypeFiles();

// Lets go of fontconfig's configuration, which the next search loads again. Part of the
// framework's FreeType stop step.
void ReleaseSystemFonts();

// The application's choice of interface fonts by locale and the "UseLargeFonts" setting; roles
// whose file does not open keep the built-in fonts. Installed as the application's font loader.
void LoadInterfaceFonts(QV_App* app);
