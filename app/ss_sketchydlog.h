// SS_SketchyDlog: the editor of the sketchy edge.
#pragma once

#include "app/styledlog.h"
#include "lib_kavo/styles/ss_sketchy.h"

class QV_TextControl;

// The blur radius as whole pixels of the document's frame, 1 to 8. The effect has no
// channels, so the radius is copied as it is, in and out.
class SS_SketchyDlog : public StyleDlog {
public:
    static constexpr int32_t kMinPixels = 1;
    static constexpr int32_t kMaxPixels = 8;

    // effect is not owned; it receives the copy on OK.
    SS_SketchyDlog(SS_Sketchy* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth, QV_Wnd* parentWnd,
                   KavoDoc* document);

    // The rows of fFieldRows, then the radius field among them.
    void AddControls(QV_LayoutView* layout) override;
    void ApplyToStyle() override;

    // Not owned.
    SS_Sketchy* fEffect;
    SS_Sketchy fWorkCopy;
    // Owned by the layout; null until the views are built.
    QV_TextControl* fRadiusField = nullptr;
};
