// AboutScripts: the dialog that lists every installed tool and menu script with its name,
// version, creator and description, grouped as the tools palette and the script menus group them.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/text/qv_string.h"
#include "framework/gui/dialogs/qv_dialog.h"
#include "framework/gui/qv_view.h"

class QV_BaseImage;
class QV_Graphics;
class QV_ScrollingView;
class QV_Wnd;

// Keeps nothing of its own: every walk reads the script manager's tool list (spacers skipped)
// and menu scripts. The view is as high as the lines its walk gives, so no group is cut off.
class AboutScriptsView : public QV_View {
public:
    enum LineKind { LINE_HEADING = 0, LINE_SEPARATOR, LINE_NAME, LINE_CREATOR, LINE_DESCRIPTION };
    // One band of the view, top to bottom.
    struct Line {
        int32_t kind;
        int32_t top;
        int32_t height;
        // The heading, the group label (empty for a plain separator line), the name, the
        // creator or the description.
        QV_String text;
        // The version beside the name.
        QV_String version;
        // Not owned; null without one (and always for menu scripts).
        const QV_BaseImage* icon;
    };

    explicit AboutScriptsView(int32_t width);

    void Render() override;
    // Draws the whole view with (0, 0) at its top-left corner.
    void Paint(QV_Graphics& graphics);

    // The lines the script manager's lists give now; none without a manager.
    static std::vector<Line> Lines();
    // The height of all those lines together.
    static int32_t ContentHeight();
};

class AboutScripts : public QV_Dialog {
public:
    explicit AboutScripts(QV_Wnd* owner);

    QV_ScrollingView* ScrollingView() const { return fScroller; }
    AboutScriptsView* ListView() const { return fView; }

private:
    // Views of the dialog, which deletes them.
    QV_ScrollingView* fScroller = nullptr;
    AboutScriptsView* fView = nullptr;
};
