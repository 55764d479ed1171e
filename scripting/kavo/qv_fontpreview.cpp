// The font preview view.
#include "scripting/kavo/qv_fontpreview.h"

#include <algorithm>

#include "scripting/kavo/kavomodulefunctions.h"

int32_t ScriptPreviewExtent(int32_t extent)
{
    return std::clamp<int32_t>(extent, 0, 32767);
}

QV_FontPreview::QV_FontPreview(int32_t width, int32_t height)
{
    SetSize(ScriptPreviewExtent(width), ScriptPreviewExtent(height));
}

QV_FontPreview::~QV_FontPreview()
{
    ForgetScriptPreview(this);
}
