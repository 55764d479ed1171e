// A view for script dialogs that shows a sample text in a named font.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/graphics/forward.h"
#include "framework/gui/qv_view.h"

class QV_FontPreview : public QV_View {
public:
    // A new font of the name, which the caller deletes, or null when none has that name: the
    // program's list of installed fonts (FindFont of the font list) unless replaced.
    using FontFinder = QV_Font* (*)(const char* name);
    static FontFinder FindFont;

    // The size is kept within 0 to 32767 pixels each way.
    QV_FontPreview(int32_t width, int32_t height);
    ~QV_FontPreview() override;

    // Stored only; nothing is drawn until Refresh or the next render. Null empties the text.
    void SetPreviewText(const char* text);
    void SetFontName(const char* name);
    // Draws at once, then lets the window show it.
    void Refresh() override;
    void Render() override;

    // Both empty at first.
    QV_String fText;
    QV_String fFontName;

private:
    // The text centred in the fill colour of new shapes, on white when that colour is dark and
    // black otherwise, inside an outline; nothing while the view shows nowhere.
    void Draw();
};

// The size a script asks for a preview, kept where the frame's arithmetic cannot overflow.
int32_t ScriptPreviewExtent(int32_t extent);
