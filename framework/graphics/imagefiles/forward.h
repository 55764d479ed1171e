// Forward declarations of the image file classes, for headers that only pass them along.
#pragma once

struct ImageCodecModule;
struct PsdImage;
struct PsdLayerRecord;
class QV_CachedImage;
class QV_ImageCache;
class QV_PsdFile;
class QV_PsdWriter;
