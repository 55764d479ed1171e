// The program's list of installed TrueType fonts, filled once per run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/forward.h"

// With the setting "FontDir" that folder's .ttf and .ttc files in folder order; otherwise every
// such file fontconfig knows, in path order. Each file is listed by its first face's name when
// FreeType opens it. The first call fills the list; later ones return at once, even when the
// fonts changed since.
void FillFontList();

int32_t FontListCount();
// The display name (family and style) and the file name without its folder of entry i; ""
// outside the list.
const char* FontListName(int32_t i);
const char* FontListFile(int32_t i);

// Fills the list if needed and appends its display names to names, in the list's order.
void FontListNames(std::vector<std::string>& names);

// A new font of the listed file whose display name is exactly name (case counts), opened at
// its first face; the caller deletes it. Null when no entry has the name or the file no longer
// opens.
QV_Font* FindFont(const char* name);
