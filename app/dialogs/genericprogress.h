// GenericProgress: a progress panel put on a window as a layer while a long operation runs.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/qv_layer.h"

class QV_Wnd;

class GenericProgress : public QV_Layer {
public:
    // Centred on the window, which it is added to; it becomes the panel SetProgress moves.
    GenericProgress(const char* title, QV_Wnd* window);
    ~GenericProgress() override;

    void RenderViews() override;

    // The progress callback of the vector imports: moves the bar of the current panel; done
    // takes the panel off its window and deletes it. Lets one waiting window message through.
    static void SetProgress(bool done, float fraction);
    // The panel SetProgress moves; null when none is shown.
    static GenericProgress* Current();

    const QV_String& Title() const { return fTitle; }
    float Fraction() const { return fFraction; }

private:
    QV_String fTitle;
    float fFraction = 0.0f;
    QV_Wnd* fWindow;
};
