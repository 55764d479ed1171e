// ToolWnd: beginner mode's description area, its scroll bar, the Video button and the tutorial
// address it opens.
#include "app/palettes/toolwnd.h"

#include <cstring>

#include "app/application/kavo.h"
#include "app/mainwindow/kavownd.h"
#include "framework/core/application/alert.h"
#include "framework/core/application/shellopen.h"
#include "framework/core/text/localize.h"
#include "framework/core/text/percentencoding.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "framework/gui/widgets/buttons/qv_toolbar.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/scriptinterface.h"
#include "scripting/kavo/scriptmanager.h"

namespace {

constexpr int32_t kTextInset = 4;
// The description's width and height are measured this much inside the area.
constexpr int32_t kMeasureMargin = 3;
// Beyond the text, the scroll range leaves this much room below its last line.
constexpr int32_t kScrollSlack = 31;

struct VideoCode {
    const char* tableName;
    const char* code;
};

// Names are matched exactly, including case. A tool missing from this table gets an empty code.
const VideoCode kVideoCodes[] = {
    { "QV_CreateShape", "CSHAPE" },     { "QV_DeleteEdge", "DELEDGE" },      { "QV_Freehand", "FREEHAND" },
    { "QV_ManipulateBones", "MBONES" }, { "QV_PaintBucket", "PAINT" },       { "QV_PanW", "PAN" },
    { "QV_RotateLayer", "RLAYER" },     { "QV_RotatePoints", "RPOINTS" },    { "QV_ScaleLayer", "SLAYER" },
    { "QV_ScalePoints", "SPOINTS" },    { "QV_SelectPoints", "SELECTP" },    { "QV_SelectShape", "SELECTS" },
    { "QV_Shape", "DRAWS" },            { "QV_TranslateLayer", "TLAYER" },   { "QV_TranslatePoints", "TPOINTS" },
    { "QV_AddPoint", "ADDPOINT" },
};

// The number is an index into all tool scripts, the numbering that ButtonMessage gives the buttons
// in beginner mode. Null covers a missing script manager as well as a number out of range.
ToolScript* ToolOfAll(int32_t number)
{
    Kavo* application = TheKavo();
    ScriptManager* scripts = application ? application->scriptManager : nullptr;
    if (!scripts || number < 0 || number >= scripts->fToolScripts.CountItems())
        return nullptr;
    return static_cast<ToolScript*>(scripts->fToolScripts.ItemAt(number));
}

} // namespace

const char* ToolWnd::TutorialCode(const char* tableName)
{
    for (const VideoCode& entry : kVideoCodes) {
        // A null name matches nothing and ends in the empty string. The result points at constant
        // text, so the caller must not free it.
        if (tableName && std::strcmp(entry.tableName, tableName) == 0)
            return entry.code;
    }
    return "";
}

QV_String ToolWnd::TutorialAddress(const QV_String& base, const QV_String& productCode, const QV_String& version,
                                   const QV_String& locale, const QV_String& tableName)
{
    // The base comes from the settings: only a web address is ever handed to the browser.
    if (base.IsEmpty() || !IsWebAddress(base.Buffer()))
        return QV_String();
    // The parts are appended with "&", so the base must already contain the start of a query.
    // Product code K1, version 2, locale FR and table name QV_PanW add
    // "&p=K1&v=2&o=W&l=EN&vid=PAN". The two free texts are percent-encoded; the locale and video
    // code come from fixed sets.
    QV_String address = base;
    address.Append("&p=");
    address.Append(PercentEncoded(productCode.Buffer()).c_str());
    address.Append("&v=");
    address.Append(PercentEncoded(version.Buffer()).c_str());
    address.Append("&o=W&l=");
    address.Append(locale == "DE" ? "DE" : "EN");
    address.Append("&vid=");
    address.Append(TutorialCode(tableName.Buffer()));
    // The finished address is checked once more, and an empty result makes OpenTutorialVideo show
    // its alert instead of starting the browser.
    return IsWebAddress(address.Buffer()) ? address : QV_String();
}

void ToolWnd::OpenTutorialVideo()
{
    // Uses the active tool, not the one last described, which agrees with ShowVideoButtonFor
    // showing the button just for the active tool.
    const ToolScript* tool = ActiveTool();
    Kavo* application = TheKavo();
    if (!tool || !application)
        return;
    QV_String base;
    QV_String productCode;
    application->fAppSettings.GetStringCopy("HelpVideoAddress", base);
    application->fAppSettings.GetStringCopy("ProductCode", productCode);
    const QV_String address =
        TutorialAddress(base, productCode, application->fVersion, QV_String(CurrentLocale()), tool->fTableName);
    if (address.IsEmpty()) {
        Alert(fMainWindow, ALERT_INFORMATION,
              Localize("/Windows/Main/NoWebAddress=This page is not available in this installation."), nullptr, nullptr,
              Localize("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    OpenUrlInBrowser(address.Buffer());
}

QV_Rect ToolWnd::DescriptionRect() const
{
    const int32_t top = fToolBars.empty() ? 1 : fToolBars.back()->Frame().bottom + 2;
    // The bottom comes from the Video button's frame even while the button is hidden, so
    // LayoutTools must have placed it first. The area becomes narrower as soon as a scroll bar
    // exists.
    QV_Rect area(1, top, Width() - 2, fVideoButton->Frame().top - 4);
    if (fScrollBar)
        area.right -= fScrollBar->Width();
    return area;
}

void ToolWnd::LayoutDescription()
{
    const ToolScript* tool = ActiveTool();
    const QV_Rect area = DescriptionRect();
    QV_Font* font = FontSlot(FONT_ROLE_PLAIN + 1);
    QV_Graphics measure;
    measure.fFont = font;
    const char* text = tool ? tool->fBeginnerDescription.Buffer() : "";
    // Used here as the height of the text when wrapped to the given width. If a scroll bar is
    // already there, area excludes it and the text is measured at the width beside it.
    const int32_t textHeight = measure.TextWidthFit(text, area.right - area.left - kMeasureMargin);
    if (textHeight > area.bottom - area.top - kMeasureMargin) {
        if (!fScrollBar) {
            fScrollBar = new QV_ScrollBar(true, area.bottom - area.top + 1, kDescriptionScrollMessage,
                                          FOLLOW_LEFT | FOLLOW_TOP);
            // The area was computed before the bar existed, so the bar takes over its right edge:
            // with area.right 196 and a bar 16 wide it covers 181 to 196.
            fScrollBar->MoveTo(area.right - fScrollBar->Width() + 1, area.top);
            AddChild(fScrollBar);
        }
        const int32_t lineHeight = font ? font->LineHeight() : 0;
        // With an area from 100 to 180, a line height of 14 and text 120 high, the maximum is 100
        // + 14 + 120 - 180 + 31 = 85.
        fScrollBar->SetMaximum(area.top + lineHeight + textHeight - area.bottom + kScrollSlack);
        // A newly chosen tool's text starts at its top, not where the previous one was scrolled
        // to.
        fScrollBar->SetValue(0);
    } else if (fScrollBar) {
        RemoveChild(fScrollBar);
        delete fScrollBar;
        fScrollBar = nullptr;
    }
    Render();
    Invalidate();
    DrawDescription(true, -1);
}

void ToolWnd::DrawDescription(bool invalidate, int32_t toolNumber)
{
    // Returning here leaves the rollover number and the described tool and text as they were.
    if (!fBeginner || fToolBars.empty())
        return;
    fRolloverNumber = toolNumber;
    // A number that names no script gives null, and the area is then cleared without any text.
    ToolScript* tool = toolNumber < 0 ? ActiveTool() : ToolOfAll(toolNumber);
    fDescribedTool = tool;
    fDescribedText = QV_String();
    if (tool) {
        ScriptInterface scripting(fDocument, nullptr);
        // Without a document the script is not asked and the tool counts as disabled, so its
        // disabled description is shown.
        const bool enabled = fDocument && tool->IsEnabled(&scripting);
        fDescribedText = enabled ? tool->fBeginnerDescription : tool->fBeginnerDisabledDescription;
    }
    const QV_Rect area = DescriptionRect();
    if (QV_Graphics* graphics = PrepareGraphics()) {
        graphics->SetColor(InterfaceColor(IC_WIDGET_FILL));
        // Reaches beyond the text area and paints over the scroll bar and the Video button, which
        // is why both are drawn again further down.
        graphics->FillRect(area.left, area.top, Width() - 2, Height() - 2);
        if (tool) {
            const QV_Rect text(area.left + kTextInset, area.top + kTextInset, area.right - kTextInset,
                               area.bottom - kTextInset);
            QV_Rect shown = text;
            if (fScrollBar) {
                // The text moves while the clip stays: at a scroll value of 20 a rectangle from
                // 104 to 176 moves to 84 to 156, and lines above 104 are cut off.
                shown.top -= fScrollBar->fValue;
                shown.bottom -= fScrollBar->fValue;
            }
            graphics->fFont = FontSlot(FONT_ROLE_PLAIN + 1);
            graphics->SetColor(InterfaceColor(IC_TEXT));
            graphics->SetClipRect(text.left, text.top, text.right, text.bottom);
            graphics->DrawTextInRect(fDescribedText.Buffer(), shown, QV_Graphics::TEXT_WRAPPED, QV_Graphics::TEXT_TOP);
            graphics->ResetClipRect();
        }
    }
    ShowVideoButtonFor(tool);
    if (fScrollBar)
        fScrollBar->Render();
    if (invalidate)
        Invalidate();
}

void ToolWnd::ShowVideoButtonFor(const ToolScript* described)
{
    // In this locale the button is neither added nor removed here.
    if (QV_String(CurrentLocale()) == "JA")
        return;
    QV_ShortButton* button = fVideoButton.get();
    // Pointing at a tool other than the active one hides the button, because a click would open
    // the active tool's video.
    if (described && described == ActiveTool()) {
        if (button->Parent() != this)
            AddChild(button);
        button->Render();
    } else if (button->Parent() == this) {
        RemoveChild(button);
    }
}
