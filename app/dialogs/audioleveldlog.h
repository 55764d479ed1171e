// AudioLevelDlog: the volume of the selected audio layer, keyed at the layer's frame.
#pragma once

#include "framework/gui/dialogs/qv_dialog.h"

class AudioLayer;
class KavoDoc;
class QV_TextControl;
class QV_Wnd;

// The edited layer is the document's selected layer when the values are exchanged; a layer of
// another kind leaves the dialog without effect.
class AudioLevelDlog : public QV_Dialog {
public:
    static constexpr float kLowestLevel = 0.0f;
    static constexpr float kHighestLevel = 1000.0f;
    static constexpr float kWheelStep = 0.1f;

    // The document is not owned.
    AudioLevelDlog(KavoDoc* document, QV_Wnd* owner);

    // false: the field shows the level channel's current value, selected and focused; true:
    // one undo step, the document marked changed and the field's value keyed at the layer's
    // current frame.
    void UpdateWidgets(bool toValues) override;
    // A level outside 0 .. 1000 is replaced by the nearer bound and refused once.
    bool OnValidate() override;

    QV_TextControl* LevelField() const { return fLevel; }

private:
    AudioLayer* Layer() const;

    KavoDoc* fDocument;
    QV_TextControl* fLevel = nullptr;
};
