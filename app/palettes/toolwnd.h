// ToolWnd: the tools palette: the tool scripts as picture buttons grouped under captions, kept in
// step with the scripts' enabled states and the active tool, and in beginner mode a description
// of the tool under the pointer with a tutorial video for the active one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/palettes/palettepanel.h"
#include "framework/core/text/qv_string.h"

class QV_ArrayList;
class QV_BaseImage;
class QV_Font;
class QV_Graphics;
class QV_ScrollBar;
class QV_ShortButton;
class QV_ToolBar;
class ToolScript;

// Tool numbers: a button's message is 3600 + n, n the index of its script in the list of tools
// shown (in beginner mode every tool script). The buttons are laid out from the source list: the
// tools shown, or in beginner mode the beginner tools, whose buttons carry their script's number
// in the list of all tool scripts. Whether the palette is in beginner mode is fixed by each
// LayoutTools, so numbers and buttons always agree with one another.
class ToolWnd : public PalettePanel {
public:
    static constexpr int32_t kFirstToolMessage = 3600;
    static constexpr int32_t kLastToolMessage = 3799;
    static constexpr int32_t kRolloverMessage = 4401;
    static constexpr int32_t kVideoMessage = 4402;
    static constexpr int32_t kDescriptionScrollMessage = 4403;
    // The four looks of a tool bar, in the order of its pictures.
    enum { LOOK_NORMAL = 0, LOOK_SELECTED, LOOK_DISABLED, LOOK_HIGHLIGHTED, LOOK_COUNT };
    // The height of the description area beginner mode adds below the tool bars.
    static constexpr int32_t kDescriptionHeight = 128;

    // Builds the lists and the Video button, then lays the tools out.
    ToolWnd(KavoWnd* mainWindow, KavoDoc* document);
    ~ToolWnd() override;

    // 3600 to 3799 select the tool in every bar and go on to the main window; 4401 to 4403 are
    // the rollover, the Video button and the description's scroll bar; the rest goes on.
    void HandleMessage(QV_Message* message) override;
    // Off the tool bars the active tool is described again.
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void Render() override;

    // Rebuilds every tool bar from the script manager's lists and sizes the palette to them.
    void LayoutTools();
    // Enables each button by its script's IsEnabled; when the selected tool became disabled the
    // first enabled tool is selected and activated instead.
    void UpdateToolStates();
    // Beginner mode: describes tool script n of all tool scripts, the active tool for a negative
    // n; with invalidate the palette is copied to the screen.
    void DrawDescription(bool invalidate, int32_t toolNumber);
    // The description area under the last tool bar, in palette coordinates.
    QV_Rect DescriptionRect() const;

    // 3600 + j of the beginner list to 3600 + the script's index in all tool scripts, and back;
    // a number whose script is not in the other list stays unchanged.
    int32_t BeginnerToShownToolMessage(int32_t message) const;
    int32_t ShownToBeginnerToolMessage(int32_t message) const;

    // The tutorial address of a tool: the base address followed by the product code, version,
    // system, locale and the tool's video code. Empty when the base is no http or https address.
    static QV_String TutorialAddress(const QV_String& base, const QV_String& productCode, const QV_String& version,
                                     const QV_String& locale, const QV_String& tableName);
    // The tutorial video code of a tool script's table name; empty for a tool without one.
    static const char* TutorialCode(const char* tableName);

    bool InBeginnerMode() const { return fBeginner; }
    int32_t CellWidth() const { return fCellWidth; }
    int32_t CellHeight() const { return fCellHeight; }
    int32_t CountToolBars() const { return static_cast<int32_t>(fToolBars.size()); }
    QV_ToolBar* ToolBarAt(int32_t index) const;
    // One picture of a tool bar's four; null outside them.
    QV_BaseImage* PictureAt(int32_t bar, int32_t look) const;
    QV_String CaptionAt(int32_t bar) const;
    QV_ShortButton* VideoButton() const { return fVideoButton.get(); }
    // Null while the description fits.
    QV_ScrollBar* DescriptionScrollBar() const { return fScrollBar; }
    int32_t RolloverNumber() const { return fRolloverNumber; }
    // The script the description area shows and the text drawn for it; null and empty when
    // nothing is described.
    const ToolScript* DescribedTool() const { return fDescribedTool; }
    const QV_String& DescribedText() const { return fDescribedText; }

    // What reached it: the tool commands (the latest last, a short record) and how often it was
    // laid out.
    std::vector<int32_t> fToolCommands;
    int32_t fLayouts = 0;

private:
    // The tool bars leave the palette and are deleted, then their pictures and captions.
    void ClearToolImages();
    // The tools of the source list (beginner or shown); null without a script manager.
    QV_ArrayList* SourceList() const;
    // The main layer's active tool; null without one.
    ToolScript* ActiveTool() const;
    // Adds the tool bar of source entries [first, end) below the bars made so far.
    void AddToolBar(QV_ArrayList& source, int32_t first, int32_t end);
    // Paints one cell of each of the four pictures for entry tool at (x, y).
    void DrawCells(std::unique_ptr<QV_BaseImage>* pictures, const ToolScript* tool, int32_t x, int32_t y);
    // The message a button of source entry index carries.
    int32_t ButtonMessage(int32_t index) const;
    // Selects the tool in every bar when the number names a tool entry of the source list.
    void SelectTool(int32_t message);
    // After a tool was chosen in beginner mode: the scroll bar comes or goes with the length of
    // the active tool's description.
    void LayoutDescription();
    // The Video button is shown for the active tool (left alone in the "JA" locale).
    void ShowVideoButtonFor(const ToolScript* described);
    void OpenTutorialVideo();
    // The caption font: the large interface font in beginner mode, else the interface font at
    // its normal size.
    QV_Font* CaptionFont() const;

    bool fBeginner = false;
    int32_t fCellWidth = 25;
    int32_t fCellHeight = 21;
    // LOOK_COUNT pictures per tool bar (normal, selected, disabled, highlighted), owned; the bars
    // only point at them.
    std::vector<std::unique_ptr<QV_BaseImage>> fPictures;
    // One per tool bar: the group name of its first tool.
    std::vector<QV_String> fCaptions;
    // Child views of the palette, which deletes them.
    std::vector<QV_ToolBar*> fToolBars;
    int32_t fRolloverNumber = -100;
    // Owned here; a child of the palette only while beginner mode shows it.
    std::unique_ptr<QV_ShortButton> fVideoButton;
    // A child of the palette while it exists, deleted when it goes.
    QV_ScrollBar* fScrollBar = nullptr;
    // Not owned: compared only, never called, as the lists may be rebuilt meanwhile.
    const ToolScript* fDescribedTool = nullptr;
    QV_String fDescribedText;
};
