// Forward declarations of the 2D graphics classes, for headers that only pass them along.
#pragma once

struct QV_PixelBuffer;
class QV_BaseImage;
class QV_PlatformImage;
class QV_BlitTarget;
class QV_Palette;
class QV_Graphics;
struct QV_Kernel;
class QV_Font;
class QV_GlyphAdvanceCache;
class QV_Raster;
class QV_Raster3D;
class QV_LineDrawer;
class QV_CurveStroker;
class QV_EdgeTable;
class QV_ShapeFiller;
class QV_ShapeRasterizer;
class QV_CoverageSpans;
class QV_FloodFill;
struct QV_PaintState;
class QV_ShapeSink;
struct QV_GlyphBitmap;
