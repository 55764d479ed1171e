// The table of image codec modules: registration, write formats and the process-wide format values.
#pragma once

#include "framework/core/text/qv_string.h"
#include "framework/graphics/imagefiles/forward.h"

// Filled as the program loads, and again on first use after it was emptied (by any of the
// calls below, from any thread, once) or at framework start-up (the image codecs service);
// emptied at shut-down; read-only in between, so
// readers and writers may run on any thread. A program needs no set-up call to read or write.
// Fills the table from the registered modules, emptying it first. Always true.
bool RegisterImageCodecs();
// Empties the table; the next use fills it again.
void UnregisterImageCodecs();
// Fills the table unless it is filled; the format numbers below are set from then on.
void EnsureImageCodecs();

int CountImageCodecModules();
// Null when index is not a registered module.
const ImageCodecModule* ImageCodecModuleAt(int index);

// Write formats are numbered across the modules in table order: 0 JPEG, 1 BMP, 2 Targa, 3 PNG.
int CountImageWriteFormats();
// Empty texts when format is not a write format.
const char* ImageWriteFormatName(int format);
const char* ImageWriteFormatExtension(int format);

// The module and its own index for a read MIME type (compared byte for byte) or a global write
// format number; false when there is none.
bool FindImageReader(const char* mimeType, const ImageCodecModule** module, int* k);
bool FindImageWriter(int format, const ImageCodecModule** module, int* k);

// The global numbers of the formats whose extension is exactly "jpg", "bmp", "tga" and "png";
// -1 before registration (EnsureImageCodecs sets them).
extern int JpegFormatIndex;
extern int BmpFormatIndex;
extern int TargaFormatIndex;
extern int PngFormatIndex;
// The pseudo format of layered Photoshop output, outside the table.
extern int PsdFormatIndex;
// "*.jpg;*.bmp;*.gif;*.tga;*.png;*.jpeg": every read type's extension, then "*.jpeg".
extern QV_String ImageFileFilter;

// Installs the codec table and the image cache into the framework's start and stop steps.
void InstallImageCodecsService();
