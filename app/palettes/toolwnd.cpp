// ToolWnd: the tool bars built from the tool lists, their pictures, enabled states and selection.
#include "app/palettes/toolwnd.h"

#include <algorithm>
#include <cctype>

#include "app/application/kavo.h"
#include "app/mainlayer/mainlayer.h"
#include "app/mainwindow/kavownd.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "framework/gui/widgets/buttons/qv_toolbar.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "lib_kavo/kavoglobals.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/scriptinterface.h"
#include "scripting/kavo/scriptmanager.h"

namespace {

// Shared by the picture size, the cell positions and the bar's own fColumns. They must agree, or
// the bar would cut its cells out of the pictures at the wrong places.
constexpr int32_t kColumns = 4;
constexpr int32_t kCornerRadius = 3;
constexpr int32_t kFadeAmount = -192;
// Room above each bar for its caption, beyond the caption font's line height.
constexpr int32_t kCaptionRoom = 5;
// Kept short: the record only shows what came last.
constexpr size_t kMostRecorded = 64;
const rgb_color kSelectedFill = { 255, 255, 102, 255 };
const rgb_color kPlaceholderLine = { 255, 0, 0, 255 };
const rgb_color kPlaceholderText = { 0, 0, 0, 255 };

// An index outside the list gives null, so callers can pass a number computed from a message
// without checking it first. The cast is unchecked: the lists must hold nothing but ToolScript
// objects.
ToolScript* ToolIn(const QV_ArrayList& list, int32_t index)
{
    return index >= 0 && index < list.CountItems() ? static_cast<ToolScript*>(list.ItemAt(index)) : nullptr;
}

// 3600 + the index in to of the script at message - 3600 in from; unchanged when it has none.
int32_t MappedToolMessage(const QV_ArrayList& from, const QV_ArrayList& to, int32_t message)
{
    // The same script object is looked up in both lists. If the script at index 2 of from stands
    // at index 7 of to, message 3602 becomes 3607.
    const int32_t index = to.IndexOf(ToolIn(from, message - ToolWnd::kFirstToolMessage));
    return index >= 0 ? ToolWnd::kFirstToolMessage + index : message;
}

ScriptManager* Scripts()
{
    Kavo* application = TheKavo();
    return application ? application->scriptManager : nullptr;
}

// The tool's picture in the palette: the large one in beginner mode; null when it has none.
const QV_BaseImage* ToolPicture(const ToolScript* tool, bool beginner)
{
    // An icon with no width or no height counts as missing, which makes DrawCells paint the
    // placeholder.
    const QV_BaseImage& picture = beginner ? tool->fLargeIcon : tool->fIcon;
    return picture.Width() > 0 && picture.Height() > 0 ? &picture : nullptr;
}

// Aims the context at a whole picture, in pixels.
bool AimAt(QV_Graphics& graphics, const QV_BaseImage& image)
{
    QV_PixelBuffer pixels;
    // On false no drawing was begun and the caller must skip the picture; on true the caller owes
    // an EndDraw.
    if (image.GetPixelBuffer(pixels) != 0 || graphics.SetTarget(&pixels) != 0)
        return false;
    graphics.Reset();
    graphics.fViewMode = VIEW_PIXELS;
    graphics.BeginDraw();
    return true;
}

// The stand-in of a tool without a picture: a red cross and a question mark in the rectangle.
void DrawPlaceholder(QV_Graphics& graphics, const QV_Rect& inset)
{
    graphics.SetColor(kPlaceholderLine);
    graphics.DrawLine(float(inset.left), float(inset.top), float(inset.right), float(inset.bottom));
    graphics.DrawLine(float(inset.right), float(inset.top), float(inset.left), float(inset.bottom));
    graphics.fFont = LargeInterfaceFont(FONT_ROLE_PLAIN);
    graphics.SetColor(kPlaceholderText);
    graphics.DrawTextInRect("?", inset, QV_Graphics::TEXT_CENTERED, QV_Graphics::TEXT_CENTERED);
}

} // namespace

// The rectangle is just a starting size, replaced when LayoutTools calls ResetSize. The Video
// button is made in the initializer list because LayoutTools already asks for its parent and moves
// it.
ToolWnd::ToolWnd(KavoWnd* mainWindow, KavoDoc* document)
    : PalettePanel(Localize("/Windows/Tools/Title=Tools"), mainWindow, "ToolWnd", QV_Rect(32, 32, 132, 332))
    , fVideoButton(new QV_ShortButton(Localize("/Windows/Tools/Video=Video"), kVideoMessage))
{
    // The palette sizes itself to its tools.
    fRememberSize = false;
    SetDocument(document);
    LayoutTools();
}

ToolWnd::~ToolWnd()
{
    // The bars point at the pictures, and the Video button is owned here, not by the children.
    ClearToolImages();
    // Members are destroyed before the base class, so a button still attached here would leave the
    // base with a child that is already deleted.
    if (fVideoButton->Parent() == this)
        RemoveChild(fVideoButton.get());
}

QV_ToolBar* ToolWnd::ToolBarAt(int32_t index) const
{
    return index >= 0 && index < CountToolBars() ? fToolBars[index] : nullptr;
}

QV_BaseImage* ToolWnd::PictureAt(int32_t bar, int32_t look) const
{
    if (bar < 0 || bar >= CountToolBars() || look < 0 || look >= LOOK_COUNT)
        return nullptr;
    // Pictures lie bar by bar in one flat list, LOOK_COUNT to a bar: bar 2 with LOOK_DISABLED is
    // entry 2 * 4 + 2 = 10.
    return fPictures[bar * LOOK_COUNT + look].get();
}

QV_String ToolWnd::CaptionAt(int32_t bar) const
{
    return bar >= 0 && bar < CountToolBars() ? fCaptions[bar] : QV_String();
}

// Goes by fBeginner, the mode of the last layout, not by the global setting. If the setting
// changes, the lists and the existing buttons still match until LayoutTools runs again.
QV_ArrayList* ToolWnd::SourceList() const
{
    ScriptManager* scripts = Scripts();
    if (!scripts)
        return nullptr;
    return fBeginner ? &scripts->fBeginnerTools : &scripts->fShownTools;
}

ToolScript* ToolWnd::ActiveTool() const
{
    // The main window's pointer is checked against the live windows before it is dereferenced,
    // since the window may be gone while the palette still holds its address.
    if (!fMainWindow || !QV_Wnd::IsLiveWindow(fMainWindow) || !fMainWindow->mainLayer)
        return nullptr;
    return fMainWindow->mainLayer->fActiveTool;
}

QV_Font* ToolWnd::CaptionFont() const
{
    return fBeginner ? LargeInterfaceFont(FONT_ROLE_PLAIN) : FontSlot(FONT_ROLE_PLAIN + 1);
}

int32_t ToolWnd::BeginnerToShownToolMessage(int32_t message) const
{
    ScriptManager* scripts = Scripts();
    return scripts ? MappedToolMessage(scripts->fBeginnerTools, scripts->fToolScripts, message) : message;
}

int32_t ToolWnd::ShownToBeginnerToolMessage(int32_t message) const
{
    ScriptManager* scripts = Scripts();
    return scripts ? MappedToolMessage(scripts->fToolScripts, scripts->fBeginnerTools, message) : message;
}

// In beginner mode the position in the beginner list is translated to the position in all tool
// scripts, so a script's button carries a number ToolOfAll can look up. SelectTool makes the
// reverse step.
int32_t ToolWnd::ButtonMessage(int32_t index) const
{
    const int32_t message = kFirstToolMessage + index;
    return fBeginner ? BeginnerToShownToolMessage(message) : message;
}

void ToolWnd::ClearToolImages()
{
    // The bars go before the pictures because they hold plain pointers to them, and each leaves
    // the palette before its deletion so that no dead child stays behind.
    for (QV_ToolBar* bar : fToolBars) {
        RemoveChild(bar);
        delete bar;
    }
    fToolBars.clear();
    fPictures.clear();
    fCaptions.clear();
}

// Starts from nothing each time: old bars and scroll bar out, mode read, list cut into groups, one
// bar for each group, then the palette sized to the result. Pointers to bars or pictures taken
// before a call are invalid after it.
void ToolWnd::LayoutTools()
{
    ++fLayouts;
    ClearToolImages();
    // The description's scroll bar belongs to the area under the old bars.
    if (fScrollBar) {
        RemoveChild(fScrollBar);
        delete fScrollBar;
        fScrollBar = nullptr;
    }
    // Must come before the source list is fetched and the bars are built: SourceList,
    // ButtonMessage, CaptionFont and DrawCells all read fBeginner.
    fBeginner = KavoGlobals::BeginnerMode;
    if (fBeginner) {
        fTitle = Localize("/Windows/Tools/BeginnersModeTools=Beginner's Mode Tools");
        fCellWidth = 49;
        fCellHeight = 41;
    } else {
        fTitle = Localize("/Windows/Tools/Title=Tools");
        fCellWidth = 25;
        fCellHeight = 21;
        if (fVideoButton->Parent() == this)
            RemoveChild(fVideoButton.get());
    }
    if (QV_ArrayList* source = SourceList()) {
        // Groups are runs of consecutive entries with equal group names.
        const int32_t count = source->CountItems();
        // Labels A, A, B give the ranges [0, 2) and [2, 3). Equal labels that are not adjacent
        // stay apart, so A, B, A makes three bars.
        for (int32_t first = 0, end = 0; first < count; first = end) {
            end = first + 1;
            while (end < count && ToolIn(*source, end)->fGroupLabel == ToolIn(*source, first)->fGroupLabel)
                ++end;
            AddToolBar(*source, first, end);
        }
    }
    int32_t width = 32;
    int32_t height = 32;
    if (!fToolBars.empty()) {
        // The last bar's right edge serves for the whole palette because each bar is four cells
        // wide, however few tools it has. A right edge of 100 gives a width of 102, leaving column
        // 101 free as column 0 is on the left.
        const QV_Rect last = fToolBars.back()->Frame();
        width = last.right + 2;
        height = last.bottom + 2;
    }
    if (fBeginner)
        height += kDescriptionHeight;
    ResetSize(width, height);
    // Moved even while it is not a child, because DescriptionRect takes the bottom of the text
    // area from this button's frame. At width 198 a button 60 wide starts at 134 and leaves four
    // pixels free on its right.
    fVideoButton->MoveTo(width - 5 - fVideoButton->Width() + 1, height - 5 - fVideoButton->Height() + 1);
}

void ToolWnd::AddToolBar(QV_ArrayList& source, int32_t first, int32_t end)
{
    const int32_t entries = end - first;
    // Rounds up, so five entries take (5 + 3) / 4 = 2 rows.
    const int32_t rows = (entries + kColumns - 1) / kColumns;
    std::unique_ptr<QV_BaseImage> pictures[LOOK_COUNT];
    for (auto& picture : pictures) {
        picture.reset(new QV_BaseImage);
        // Returning here adds no bar, pictures or caption, so the three lists stay in step; the
        // pictures allocated so far are freed by their pointers.
        if (picture->Allocate(kColumns * fCellWidth, rows * fCellHeight, 32) != 0)
            return;
        QV_PixelBuffer pixels;
        if (picture->GetPixelBuffer(pixels) == 0)
            FillImage(pixels, InterfaceColor(IC_WIDGET_FILL));
    }
    for (int32_t j = 0; j < entries; ++j) {
        const ToolScript* tool = ToolIn(source, first + j);
        // A spacer keeps its place in the grid but is left as plain background. Entry 6 goes to
        // column 2 of row 1, which is (50, 21) with the 25 by 21 cells of normal mode.
        if (!tool->fSpacer)
            DrawCells(pictures, tool, (j % kColumns) * fCellWidth, (j / kColumns) * fCellHeight);
    }

    auto* bar = new QV_ToolBar(pictures[LOOK_NORMAL].get(), pictures[LOOK_SELECTED].get(),
                               pictures[LOOK_DISABLED].get(), pictures[LOOK_HIGHLIGHTED].get());
    bar->fColumns = kColumns;
    bar->fRows = rows;
    bar->fCellWidth = pictures[LOOK_NORMAL]->Width() / kColumns;
    bar->fCellHeight = pictures[LOOK_NORMAL]->Height() / rows;
    bar->fActOnPress = true;
    // Bounded by kMaxCells as well, because j indexes the bar's per-cell tables.
    for (int32_t j = 0; j < entries && j < QV_ToolBar::kMaxCells; ++j) {
        const ToolScript* tool = ToolIn(source, first + j);
        if (tool->fSpacer)
            continue;
        // Tools are one selection across the palette; a one-shot button never stays selected.
        bar->fTypes[j] = tool->fButton ? TB_PUSH : TB_RADIO;
        bar->fMessages[j] = ButtonMessage(first + j);
        QV_String tip = tool->fLabel;
        // Zero or less means no shortcut to show. The limits also keep the value within what
        // toupper accepts; a key of 98 appends " (B)".
        if (tool->fShortcutKey > 0 && tool->fShortcutKey < 256) {
            tip.Append(" (");
            tip.AppendChar(static_cast<char>(std::toupper(tool->fShortcutKey)));
            tip.Append(")");
        }
        bar->fToolTips[j] = tip;
    }
    QV_Font* font = CaptionFont();
    // Each bar starts below the one before, leaving a line of caption text plus kCaptionRoom. With
    // a line height of 14, the first bar starts at 19, and one after a bar ending at 60 starts at
    // 61 + 14 + 5 = 80.
    const int32_t top = (fToolBars.empty() ? 0 : fToolBars.back()->Frame().bottom + 1) +
                        (font ? font->LineHeight() : 0) + kCaptionRoom;
    bar->MoveTo(1, top);
    bar->fRolloverTarget = this;
    bar->fRolloverWhat = kRolloverMessage;
    AddChild(bar);
    fToolBars.push_back(bar);
    fCaptions.push_back(ToolIn(source, first)->fGroupLabel);
    // Moving the pointers leaves the image objects where they are, so the addresses handed to the
    // bar above stay valid. Bars, captions and groups of pictures must be added together, as they
    // share one index.
    for (auto& picture : pictures)
        fPictures.push_back(std::move(picture));
}

void ToolWnd::DrawCells(std::unique_ptr<QV_BaseImage>* pictures, const ToolScript* tool, int32_t x, int32_t y)
{
    const QV_BaseImage* picture = ToolPicture(tool, fBeginner);
    QV_PixelBuffer pixels;
    // Pixels that cannot be reached are treated like a missing icon, so the tool still gets a
    // visible cell.
    if (picture && picture->GetPixelBuffer(pixels) != 0)
        picture = nullptr;
    // Edges are inclusive. A 25 by 21 cell at (0, 0) spans 0 to 24 and 0 to 20, and its inset runs
    // from 6 to 18 and from 6 to 14.
    const int32_t right = x + fCellWidth - 1;
    const int32_t bottom = y + fCellHeight - 1;
    const QV_Rect inset(x + 6, y + 6, x + fCellWidth - 7, y + fCellHeight - 7);
    QV_Graphics graphics;
    for (int32_t look = 0; look < LOOK_COUNT; ++look) {
        if (!AimAt(graphics, *pictures[look]))
            continue;
        // The background of a selected or highlighted cell is painted before the tool's picture,
        // which would otherwise be covered.
        if (look == LOOK_SELECTED) {
            graphics.DrawBevelBox(kCornerRadius, false, kSelectedFill, kSelectedFill, x, y, right, bottom);
            graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
            graphics.FrameRoundRect(kCornerRadius, x, y, right, bottom);
        } else if (look == LOOK_HIGHLIGHTED) {
            graphics.SetColor(InterfaceColor(IC_WIDGET_HIGHLIGHT));
            graphics.FillRoundRect(kCornerRadius, x, y, right, bottom);
            graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
            graphics.FrameRoundRect(kCornerRadius, x, y, right, bottom);
        }
        if (!picture) {
            // The selected look sits a pixel lower and further right, as if pressed.
            const int32_t shift = look == LOOK_SELECTED ? 1 : 0;
            DrawPlaceholder(graphics, QV_Rect(inset.left + shift, inset.top + shift, inset.right + shift,
                                              inset.bottom + shift));
        } else if (look == LOOK_DISABLED) {
            graphics.DrawImageFaded(pixels, float(x), float(y), kFadeAmount);
        } else {
            graphics.DrawImageAlpha(pixels, float(x), float(y), false);
        }
        graphics.EndDraw();
    }
    graphics.SetTarget(nullptr);
}

// Sets the enabled state of the buttons first and looks at a bar's selection only when its last
// button is done, since an earlier look would judge it by old states. A selection that is still
// enabled is left alone.
void ToolWnd::UpdateToolStates()
{
    if (!fDocument) {
        for (QV_ToolBar* bar : fToolBars)
            bar->DisableAll();
        return;
    }
    QV_ArrayList* source = SourceList();
    if (!source || fToolBars.empty())
        return;
    ScriptInterface scripting(fDocument, nullptr);
    // The walk follows the bars the way LayoutTools cut the list into groups.
    size_t current = 0;
    bool enabledSelection = false;
    const int32_t count = source->CountItems();
    for (int32_t i = 0; i < count && current < fToolBars.size(); ++i) {
        ToolScript* tool = ToolIn(*source, i);
        // The same label comparison as in LayoutTools, so a change of label means the next bar.
        // The finished bar's selection is noted before current moves on.
        if (i > 0 && tool->fGroupLabel != ToolIn(*source, i - 1)->fGroupLabel) {
            enabledSelection = enabledSelection || fToolBars[current]->HasEnabledSelection();
            if (++current == fToolBars.size())
                break;
        }
        if (tool->fSpacer)
            continue;
        // The button is addressed by its message, not by its position, because in beginner mode
        // the two numbers differ.
        fToolBars[current]->SetButtonEnabled(ButtonMessage(i), tool->IsEnabled(&scripting));
    }
    // The last bar counts as well: its selection is as good as any other's.
    if (current < fToolBars.size())
        enabledSelection = enabledSelection || fToolBars[current]->HasEnabledSelection();
    if (enabledSelection)
        return;
    // The bar that selects sends the button's message, which activates its tool.
    for (size_t b = 0; b < fToolBars.size(); ++b) {
        // Stops at the first bar that finds an enabled button, so no second tool is activated from
        // a later bar.
        if (fToolBars[b]->SelectFirstEnabled())
            break;
    }
}

void ToolWnd::SelectTool(int32_t message)
{
    QV_ArrayList* source = SourceList();
    if (!source)
        return;
    // The message counts in the numbering the buttons carry, so in beginner mode it is turned back
    // into a position in the beginner list. A number outside the list yields null and changes
    // nothing.
    const ToolScript* tool =
        ToolIn(*source, (fBeginner ? ShownToBeginnerToolMessage(message) : message) - kFirstToolMessage);
    // A spacer has no button to select, and a one-shot button never stays selected.
    if (!tool || tool->fSpacer || tool->fButton)
        return;
    for (QV_ToolBar* bar : fToolBars)
        bar->SetSelected(message);
}

void ToolWnd::HandleMessage(QV_Message* message)
{
    if (!message) {
        PalettePanel::HandleMessage(message);
        return;
    }
    const int32_t what = message->fWhat;
    if (what >= kFirstToolMessage && what <= kLastToolMessage) {
        // Dropping the oldest entry before adding keeps the record at 64 entries or fewer.
        if (fToolCommands.size() >= kMostRecorded)
            fToolCommands.erase(fToolCommands.begin());
        fToolCommands.push_back(what);
        SelectTool(what);
        // Taken before the message goes on, because afterwards this object may be gone. IsLive
        // must then be asked before any member is read, which the order of the && ensures.
        const uint64_t serial = Serial();
        PalettePanel::HandleMessage(message);
        // A one-shot button's script runs meanwhile and may take the palette with it.
        if (IsLive(this, serial) && fBeginner)
            LayoutDescription();
        return;
    }
    switch (what) {
    case kRolloverMessage: {
        int32_t rollover = 0;
        // Message 3605 describes script 5. Without the field the number is negative, which
        // DrawDescription takes as a request for the active tool.
        const int32_t number = message->FindInt("rollover_msg", rollover) ? rollover - kFirstToolMessage : -3601;
        DrawDescription(true, number);
        return;
    }
    case kVideoMessage:
        OpenTutorialVideo();
        return;
    case kDescriptionScrollMessage:
        DrawDescription(true, -1);
        return;
    default:
        PalettePanel::HandleMessage(message);
        return;
    }
}

void ToolWnd::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    const QV_Point point(x, y);
    const bool onBar = std::any_of(fToolBars.begin(), fToolBars.end(),
                                   [&point](const QV_ToolBar* bar) { return bar->Frame().Contains(point); });
    // The message is sent with no tool number, so the rollover case in HandleMessage falls back to
    // the active tool.
    if (!onBar && fRolloverNumber != -1)
        SendWhat(kRolloverMessage);
    PalettePanel::MouseMoved(x, y, modifiers, event);
}

void ToolWnd::Render()
{
    if (QV_Graphics* graphics = PrepareGraphics()) {
        const int32_t right = Width() - 1;
        graphics->SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
        // The whole palette is first filled with the outline colour; what the strips, bars and
        // description leave uncovered shows as the dividing lines.
        graphics->FillRect(0, 0, right, Height() - 1);
        QV_Font* font = CaptionFont();
        const int32_t lineHeight = font ? font->LineHeight() : 0;
        graphics->fFont = font;
        for (size_t b = 0; b < fToolBars.size(); ++b) {
            // Fits the room AddToolBar left: for a bar at 80 and a line height of 14 the strip
            // runs from 62 to 78, one pixel clear of the bar below and of a bar ending at 60
            // above.
            const int32_t stripBottom = fToolBars[b]->Frame().top - 2;
            const QV_Rect strip(0, stripBottom - lineHeight - 2, right, stripBottom);
            graphics->SetColor(InterfaceColor(IC_WINDOW_BACKGROUND));
            graphics->FillRect(strip.left, strip.top, strip.right, strip.bottom);
            graphics->SetColor(InterfaceColor(IC_TEXT));
            graphics->DrawTextInRect(fCaptions[b].Buffer(), QV_Rect(4, strip.top, right, strip.bottom),
                                     QV_Graphics::TEXT_LEFT, QV_Graphics::TEXT_CENTERED);
            graphics->SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
            graphics->FrameRect(strip.left, strip.top, strip.right, strip.bottom);
        }
    }
    // Goes back to the active tool's description and does not invalidate, as this is already part
    // of drawing. Outside beginner mode the call returns at once.
    DrawDescription(false, -1);
    PalettePanel::Render();
}
