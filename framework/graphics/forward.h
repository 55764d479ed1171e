// Forward declarations of the 2D graphics classes, for headers that only pass them along.
#pragma once

struct QV_PixelBuffer;
class QV_BaseImage;
class QV_PlatformImage;
class QV_Palette;
class QV_Graphics;
