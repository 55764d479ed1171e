// The document's global render style: how fills, lines and layers are drawn in rendered frames.
#pragma once

#include <cstdint>

enum {
    RS_FILL_NORMAL = 0,
    RS_FILL_NONE = 1,
    RS_FILL_BACKGROUND = 2,
    RS_FILL_BACKGROUND_SHOWTHROUGH = 3,
    RS_FILL_CRAYON = 4,
    RS_FILL_HATCHED = 5,
    RS_FILL_PEN = 6,
    RS_FILL_CHALK = 7
};

enum {
    RS_LINE_NORMAL = 0,
    RS_LINE_NONE = 1,
    RS_LINE_BLACK = 2,
    RS_LINE_SKETCHY = 3,
    RS_LINE_CRAYON = 4,
    RS_LINE_PEN = 5,
    RS_LINE_CHALK = 6
};

enum {
    RS_LAYER_NORMAL = 0,
    RS_LAYER_HEAVY_OUTLINE = 1,
    RS_LAYER_CUTOUT = 2
};

struct KavoRenderStyle {
    int32_t fFillStyle = RS_FILL_NORMAL;
    int32_t fLineStyle = RS_LINE_NORMAL;
    int32_t fLayerStyle = RS_LAYER_NORMAL;
    bool fApplyToAll = true;
};
