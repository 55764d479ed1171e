// AboutWnd: the borderless window of the splash and the About box, sized to its picture.
#pragma once

#include <cstdint>

#include "framework/gui/qv_wnd.h"

class AboutLayer;

class AboutWnd : public QV_Wnd {
public:
    // Kind 4, titled with the application's name, owned by owner, sized to the picture
    // "velmo_splash.<locale>" and centred on the screen, with its AboutLayer on it.
    AboutWnd(QV_Wnd* owner, int32_t timeoutSeconds);

    // Owned by the window, like every layer on it.
    AboutLayer* Layer() const { return fAboutLayer; }

private:
    AboutLayer* fAboutLayer;
};
