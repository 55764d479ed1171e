// AnimDlog: the export dialog: the settings of an animation export, run modally.
#pragma once

#include <cstdint>

class KavoDoc;
class QV_Wnd;
class RenderSettings;

class AnimDlog {
public:
    // Neither the document nor the settings are owned.
    AnimDlog(KavoDoc* document, RenderSettings* settings, QV_Wnd* owner);
    // MSG_OK (-1006) when the export should start. The dialog comes with the export windows'
    // work; until then it answers Cancel, unless answered.
    int32_t DoModal();

    // The document the dialog was last opened for; it keeps its choices while that stays open.
    static KavoDoc* LastDocument();
    // The main window forgets it when the document closes.
    static void ForgetDocument();
};
