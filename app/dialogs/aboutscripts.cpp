// AboutScripts: the list's walk over the script manager, its drawing, and the dialog around it.
#include "app/dialogs/aboutscripts.h"

#include "app/application/kavo.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/scriptmanager.h"

namespace {

constexpr int32_t kSpacing = 8;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
constexpr int32_t kSeparatorInset = 8;

int32_t LineHeightOf(QV_Font* font)
{
    // Without a font the height is 0, and lines of that kind take no room.
    return font ? font->LineHeight() : 0;
}

// A text line: the current interface text font's height.
int32_t TextLineHeight()
{
    return LineHeightOf(InterfaceFont(FONT_ROLE_PLAIN));
}

// A section heading: the large set's second font's height.
int32_t HeadingHeight()
{
    return LineHeightOf(LargeInterfaceFont(FONT_ROLE_BOLD));
}

// Appends lines one below the other.
class LineWalk {
public:
    void Add(int32_t kind, int32_t height, const QV_String& text, const QV_String& version = QV_String(),
             const QV_BaseImage* icon = nullptr)
    {
        // Each line starts where the previous one ended: heights of 20, 14 and 14 give tops of 0,
        // 20 and 34. ContentHeight relies on there being no gaps.
        fLines.push_back({ kind, fTop, height, text, version, icon });
        fTop += height;
    }

    // A separator line whenever the group changes, then the script's three lines.
    void AddScript(const Script& script, const QV_String& group, const QV_BaseImage* icon)
    {
        const int32_t line = TextLineHeight();
        // Compares with the previous script's group only, so a group that comes back after another
        // one gets a second separator. As fGroup starts empty, scripts without a group directly
        // under a heading get none, while one that follows a labelled group gets a separator
        // without text.
        if (group != fGroup) {
            fGroup = group;
            Add(AboutScriptsView::LINE_SEPARATOR, line, group);
        }
        Add(AboutScriptsView::LINE_NAME, line, script.fName, script.fVersion, icon);
        Add(AboutScriptsView::LINE_CREATOR, line, script.fCreator);
        Add(AboutScriptsView::LINE_DESCRIPTION, line, script.fDescription);
    }

    // Each section starts outside any group.
    void AddHeading(const char* text)
    {
        Add(AboutScriptsView::LINE_HEADING, HeadingHeight(), QV_String(text));
        // Without this, a first menu script whose label equals that of the last tool group would
        // get no separator.
        fGroup = QV_String();
    }

    std::vector<AboutScriptsView::Line> fLines;
    // The top of the next line, and so also the height of everything added so far.
    int32_t fTop = 0;
    QV_String fGroup;
};

void DrawHeading(QV_Graphics& graphics, const AboutScriptsView::Line& line, int32_t right)
{
    // Rectangles here include their last row and column, hence the - 1 at the bottom; right is
    // already the last column.
    const QV_Rect band(0, line.top, right, line.top + line.height - 1);
    graphics.SetColor(InterfaceColor(IC_SELECTION));
    graphics.FillRect(band.left, band.top, band.right, band.bottom);
    graphics.fFont = LargeInterfaceFont(FONT_ROLE_BOLD);
    graphics.SetColor(InterfaceColor(IC_SELECTED_TEXT));
    graphics.DrawTextInRect(line.text.Buffer(), band, QV_Graphics::TEXT_CENTERED, QV_Graphics::TEXT_CENTERED);
}

void DrawSeparator(QV_Graphics& graphics, const AboutScriptsView::Line& line, int32_t right)
{
    // The rule is two pixels thick: for a top of 40 and a height of 14 it fills rows 46 and 47.
    const int32_t middle = line.top + line.height / 2;
    graphics.SetColor(InterfaceColor(IC_SELECTION));
    graphics.FillRect(kSeparatorInset, middle - 1, right - kSeparatorInset, middle);
    QV_Font* font = InterfaceFont(FONT_ROLE_BOLD);
    // A separator without a label is just the rule.
    if (line.text.IsEmpty() || !font)
        return;
    // The spaces only widen the box that is cleared behind the label. The label itself is centred
    // without them, which leaves a small gap to the rule on both sides.
    QV_String padded = line.text;
    padded.Append("  ");
    const int32_t width = font->TextWidth(padded.Buffer());
    // right + 1 is the view's width: with right at 499 and a box 100 wide, the box covers columns
    // 200 to 299.
    const int32_t left = (right + 1 - width) / 2;
    const QV_Rect box(left, line.top, left + width - 1, line.top + line.height - 1);
    // Painting the background over the rule interrupts it for the label, so this has to come after
    // the rule and before the text.
    graphics.SetColor(InterfaceColor(IC_WINDOW_BACKGROUND));
    graphics.FillRect(box.left, box.top, box.right, box.bottom);
    graphics.fFont = font;
    graphics.SetColor(InterfaceColor(IC_SELECTED_TEXT));
    graphics.DrawTextInRect(line.text.Buffer(), box, QV_Graphics::TEXT_CENTERED, QV_Graphics::TEXT_CENTERED);
}

void DrawName(QV_Graphics& graphics, const AboutScriptsView::Line& line, int32_t right)
{
    int32_t left = 0;
    QV_PixelBuffer icon;
    // The name moves right by the icon's width only if the icon's pixels can be had; otherwise it
    // starts at the left edge.
    if (line.icon && line.icon->GetPixelBuffer(icon) == 0) {
        graphics.DrawImageAlpha(icon, 0.0f, float(line.top), false);
        left = icon.width;
    }
    const int32_t bottom = line.top + line.height - 1;
    QV_Font* nameFont = InterfaceFont(FONT_ROLE_BOLD);
    graphics.SetColor(InterfaceColor(IC_TEXT));
    graphics.fFont = nameFont;
    graphics.DrawTextInRect(line.text.Buffer(), QV_Rect(left, line.top, right, bottom), QV_Graphics::TEXT_LEFT,
                            QV_Graphics::TEXT_CENTERED);
    // The tab is measured but never drawn. It makes the gap between name and version, and is
    // measured in the bold font because the name is drawn in it.
    QV_String named = line.text;
    named.Append("\t");
    const int32_t versionLeft = left + (nameFont ? nameFont->TextWidth(named.Buffer()) : 0);
    graphics.fFont = InterfaceFont(FONT_ROLE_PLAIN);
    graphics.DrawTextInRect(line.version.Buffer(), QV_Rect(versionLeft, line.top, right, bottom),
                            QV_Graphics::TEXT_LEFT, QV_Graphics::TEXT_CENTERED);
}

void DrawIndented(QV_Graphics& graphics, const AboutScriptsView::Line& line, int32_t right)
{
    graphics.SetColor(InterfaceColor(IC_TEXT));
    graphics.fFont = InterfaceFont(FONT_ROLE_PLAIN);
    // Indented by two text lines, so the indent grows with the font: 28 pixels for a line height
    // of 14.
    const QV_Rect rect(2 * TextLineHeight(), line.top, right, line.top + line.height - 1);
    graphics.DrawTextInRect(line.text.Buffer(), rect, QV_Graphics::TEXT_LEFT, QV_Graphics::TEXT_CENTERED);
}

} // namespace

AboutScriptsView::AboutScriptsView(int32_t width)
    : QV_View(kFollow)
{
    // The height comes from a walk over the scripts at this moment, so the view is at full size
    // before a scroller measures it.
    SetSize(width, ContentHeight());
}

std::vector<AboutScriptsView::Line> AboutScriptsView::Lines()
{
    Kavo* application = TheKavo();
    // Without an application or a manager both loops end at once, and only the two headings are
    // returned.
    ScriptManager* scripts = application ? application->scriptManager : nullptr;
    LineWalk walk;
    walk.AddHeading(Localize("/Dialogs/AboutScripts/ToolScripts=Tool Scripts"));
    for (int32_t i = 0; scripts && i < scripts->fToolScripts.CountItems(); ++i) {
        const auto* tool = static_cast<const ToolScript*>(scripts->fToolScripts.ItemAt(i));
        // Spacers are entries of the tool list without a script to describe.
        if (tool->fSpacer)
            continue;
        // An icon without a size is passed as null. Otherwise the line points at the icon inside
        // the tool's own record, so the lines must not outlive the script manager's tools.
        const bool hasIcon = tool->fIcon.Width() > 0 && tool->fIcon.Height() > 0;
        walk.AddScript(*tool, tool->fGroupLabel, hasIcon ? &tool->fIcon : nullptr);
    }
    walk.AddHeading(Localize("/Dialogs/AboutScripts/MenuScripts=Menu Scripts"));
    for (int32_t i = 0; scripts && i < scripts->fMenuScripts.CountItems(); ++i) {
        const auto* menu = static_cast<const MenuScript*>(scripts->fMenuScripts.ItemAt(i));
        walk.AddScript(*menu, menu->fCategoryLabel, nullptr);
    }
    return walk.fLines;
}

int32_t AboutScriptsView::ContentHeight()
{
    const std::vector<Line> lines = Lines();
    // Lines are stacked without gaps, so the bottom of the last one is the height of all.
    return lines.empty() ? 0 : lines.back().top + lines.back().height;
}

void AboutScriptsView::Render()
{
    if (QV_Graphics* graphics = PrepareGraphics())
        Paint(*graphics);
}

void AboutScriptsView::Paint(QV_Graphics& graphics)
{
    const int32_t right = Width() - 1;
    graphics.SetColor(InterfaceColor(IC_WINDOW_BACKGROUND));
    graphics.FillRect(0, 0, right, Height() - 1);
    // The walk is repeated for every paint, so names, groups and line heights follow the current
    // scripts and interface fonts.
    for (const Line& line : Lines()) {
        switch (line.kind) {
        case LINE_HEADING:
            DrawHeading(graphics, line, right);
            break;
        case LINE_SEPARATOR:
            DrawSeparator(graphics, line, right);
            break;
        case LINE_NAME:
            DrawName(graphics, line, right);
            break;
        // The creator and description lines share one look.
        default:
            DrawIndented(graphics, line, right);
            break;
        }
    }
}

AboutScripts::AboutScripts(QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/AboutScripts/Title=Installed Scripts"), owner)
{
    auto* layout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);
    fScroller = new QV_ScrollingView(700, 300, kFollow);
    // The list is made as wide as the viewport rather than the scroller, whose frame and bars take
    // part of the 700 pixels. The bounds are inclusive, hence the + 1 below.
    const QV_Rect content = fScroller->ViewportBounds();
    fView = new AboutScriptsView(content.right - content.left + 1);
    // The scroller needs the list twice, as the content it scrolls and as a child of its viewport.
    // The bars are updated after both, when the content and its height are known.
    fScroller->fContent = fView;
    fScroller->fViewport->AddChild(fView);
    fScroller->UpdateScrollBars();
    layout->AddChild(fScroller, QV_View::ALIGN_LEFT);
    layout->PushH(QV_View::ALIGN_RIGHT, kSpacing);
    auto* ok = new QV_Button(Localize("/Strings/OK=OK"), MSG_OK, 64, true, kFollow);
    layout->AddChild(ok, QV_View::ALIGN_LEFT);
    layout->Pop();
    // The dialog only shows things, so one button serves both as the default and as the cancel
    // button.
    fDefaultButton = ok;
    fCancelButton = ok;
    AddView(layout);
}
