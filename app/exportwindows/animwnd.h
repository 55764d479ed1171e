// AnimWnd: the export progress window with its worker.
#pragma once

#include <memory>

#include "app/exportwindows/closablewnd.h"
#include "lib_kavo/draw/rendersettings.h"

class AnimWnd : public ClosableWnd {
public:
    // Takes the settings, which the dialog filled; the document is not owned. The worker and
    // its view come with the export windows' work: until then the window exports nothing.
    AnimWnd(RenderSettings* settings, KavoDoc* document, KavoWnd* owner, const QV_Rect& clientRect);

    const QV_Rect& PlacedRect() const { return fRect; }
    RenderSettings* Settings() const { return fSettings.get(); }

private:
    std::unique_ptr<RenderSettings> fSettings;
    QV_Rect fRect;
};
