// The interface pictures: PNG files in the program's Resources folder, loaded once by name and
// kept for the rest of the run.
#pragma once

#include <cstdint>

#include "framework/graphics/forward.h"

// The picture "<Resources folder>/<name>.png", loaded on its first request; never null, and
// the same image for every later request of the same name (compared byte for byte). A picture
// that cannot be read, or a name that could leave the Resources folder (one holding a path
// separator or ".."), gives a 32 x 32 black square crossed by two red diagonals and one alert
// naming it; the square is kept under that name, so asking again shows no second alert.
// Safe from any thread: export workers build and render layers that ask for pictures.
QV_BaseImage* GetResourceImage(const char* name);

// The table's entries and room, which starts at 4 and doubles when full.
int32_t ResourceImageCount();
int32_t ResourceImageCapacity();
// Deletes every picture and empties the table back to its first room; pointers handed out
// before are then invalid, so this runs only when no other thread uses pictures (shut-down, tests).
void ReleaseResourceImages();
