// QV_ToolBar: a grid of up to 32 buttons cut out of pictures, one picture per look (normal,
// pressed, disabled, rollover); push, toggle and radio buttons, rollover reports and tool tips.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/widgets/qv_basewidget.h"
#include "framework/gui/widgets/buttons/qv_tooltip.h"

class QV_BaseImage;

// Kinds of tool bar cells; all radio cells of a bar form one group.
enum ToolBarCellType {
    TB_PUSH = 0,
    TB_RADIO = 1,
    TB_TOGGLE = 2,
};

// The owner sets the grid (fColumns, fRows, fCellWidth, fCellHeight) and each cell's message,
// type and tool tip after construction. Cell n lies in column n mod fColumns and row
// n / fColumns; only cells below 32 and below fColumns x fRows exist. A cell with message 0 is
// a gap: it cannot be pressed and shows neither rollover nor tool tip.
//
// A cell acts on the release inside the cell that was pressed; with fActOnPress, radio and
// toggle cells act on the press instead. Acting sends the cell's message (SendWhat).
class QV_ToolBar : public QV_BaseWidget {
public:
    static constexpr int32_t kMaxCells = 32;

    // The pictures are not owned; the normal one gives the bar its size, the others may be null.
    QV_ToolBar(QV_BaseImage* normal, QV_BaseImage* pressed, QV_BaseImage* disabled, QV_BaseImage* rollover);
    ~QV_ToolBar() override;

    // The normal picture's size.
    QV_Point PreferredSize() override;
    // Each goes on to the parent first, as for any view.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    // Copies each cell from the picture of its state; the pictures carry the whole look.
    void Draw(QV_Graphics& graphics) override;

    // Every cell with that message takes the flag.
    void SetButtonEnabled(int32_t message, bool enabled);
    void DisableAll();
    // Radio cells only: selected exactly when their message is the given one.
    void SetSelected(int32_t message);
    bool HasEnabledSelection() const;
    // Selects the first enabled radio cell and sends its message; false when there is none.
    bool SelectFirstEnabled();

    // The number of cells that exist.
    int32_t CountCells() const;
    // The cell's rectangle in the bar (inclusive corners); empty (right < left) for a cell of no
    // width.
    QV_Rect CellRect(int32_t cell) const;
    // The first cell holding the point whose message is not 0; -1 when none.
    int32_t CellAt(int32_t x, int32_t y) const;

    QV_BaseImage* fNormalImage;
    QV_BaseImage* fPressedImage;
    QV_BaseImage* fDisabledImage;
    // Null: no rollover look and no rollover reports.
    QV_BaseImage* fRolloverImage;
    QV_ToolTip fToolTip;
    // Receives a message of fRolloverWhat with the integer "rollover_msg" of the cell under
    // the pointer, and one without it when the pointer leaves every cell. Not owned.
    QV_Handler* fRolloverTarget;
    int32_t fRolloverWhat;
    bool fActOnPress;
    int32_t fColumns;
    int32_t fRows;
    int32_t fCellWidth;
    int32_t fCellHeight;
    // The pressed cell, the cell under the pointer while pressed, the cell in the rollover
    // look; -1 for none.
    int32_t fPressed;
    int32_t fHover;
    int32_t fRollover;
    int32_t fMessages[kMaxCells];
    QV_String fToolTips[kMaxCells];
    int32_t fTypes[kMaxCells];
    bool fSelectedFlags[kMaxCells];
    bool fEnabledFlags[kMaxCells];

private:
    // Selects or flips the cell, shows it, lets a radio cell deselect the others and sends
    // the cell's message.
    void Act(int32_t cell);
    // The picture a cell shows in its present state; may be null.
    QV_BaseImage* PictureFor(int32_t cell) const;
    void ReportRollover(int32_t cell);
};
