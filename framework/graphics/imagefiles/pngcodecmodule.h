// Codec module 1: PNG.
#pragma once

#include "framework/graphics/imagefiles/imagecodecmodule.h"

// Read type 0 "image/png" ("png"); write format 0 "PNG" ("png").
ImageCodecModule MakePngCodecModule();
