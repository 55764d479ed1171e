// A view for script dialogs that shows a sample text in a named font.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/qv_view.h"

class QV_FontPreview : public QV_View {
public:
    // The size is kept within 0 to 32767 pixels each way.
    QV_FontPreview(int32_t width, int32_t height);
    ~QV_FontPreview() override;

    // Both empty at first.
    QV_String fText;
    QV_String fFontName;
};

// The size a script asks for a preview, kept where the frame's arithmetic cannot overflow.
int32_t ScriptPreviewExtent(int32_t extent);
