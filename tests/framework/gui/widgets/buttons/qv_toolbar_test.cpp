// QV_ToolBar: cells cut from generated pictures whose every cell is a solid colour of its own in
// each look, so that a pixel tells which picture a cell was drawn from.
#include "tests/framework/gui/widgets/buttons/clickwidgettestsupport.h"

#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/widgets/buttons/qv_toolbar.h"

#include <memory>

using namespace clicktest;
using namespace windowtest;

namespace {

// The values from 0 up index fPictures and choose the colour in CellColor. The negative ones are
// answers of ShownLook only and must not be used as an index.
enum Look { NORMAL = 0, PRESSED = 1, DISABLED = 2, ROLLOVER = 3, UNDRAWN = -1, MIXED = -2 };
const int32_t kLookCount = 4;
// With 4 columns and 2 rows the grid is 40 x 20 pixels.
const int32_t kCell = 10;
const int32_t kColumns = 4;
const int32_t kRows = 2;
// Where the bar lies in the window's bottom layer.
const int32_t kBarLeft = 20;
// The bar covers x 20 to 59 and y 30 to 49 of the window, which makes (5, 5) a point outside it.
const int32_t kBarTop = 30;

// Red tells the look (40, 90, 140, 190) and green the cell (5 to 145 in steps of 20). The pressed
// look of cell 3 is (90, 65, 77). A further look or cell has to keep both sums below 256.
rgb_color CellColor(int32_t look, int32_t cell)
{
    return rgb_color { static_cast<uint8_t>(40 + look * 50), static_cast<uint8_t>(cell * 20 + 5), 77, 255 };
}

// A picture of the grid in one look; a picture wider or taller than the grid keeps its extra
// pixels in the look of the last column or row.
std::unique_ptr<QV_BaseImage> GridPicture(int32_t look, int32_t width = kColumns * kCell, int32_t height = kRows * kCell)
{
    auto picture = std::make_unique<QV_BaseImage>();
    picture->Allocate(width, height, 32);
    QV_PixelBuffer pixels;
    picture->GetPixelBuffer(pixels);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // In a picture 45 wide, x 42 gives 42 / 10 = 4, which is cut back to column 3, the
            // last one.
            const int32_t column = std::min(x / kCell, kColumns - 1);
            const int32_t row = std::min(y / kCell, kRows - 1);
            FillImageRect(pixels, CellColor(look, row * kColumns + column), x, y, x, y);
        }
    }
    return picture;
}

// Cells: 0 push 100, 1 toggle 101, 2 radio 102, 3 radio 103, 4 gap, 5 radio 105, 6 push 106,
// 7 toggle 107.
const int32_t kMessages[8] = { 100, 101, 102, 103, 0, 105, 106, 107 };
// Cells 2, 3 and 5 are the radio cells and act as one group, although a gap lies between them.
// Cell 4 has a type too, but its message of 0 counts for more.
const int32_t kTypes[8] = { TB_PUSH, TB_TOGGLE, TB_RADIO, TB_RADIO, TB_PUSH, TB_RADIO, TB_PUSH, TB_TOGGLE };

// SetUp paints one picture for each look, AddBar cuts a bar from them, and ShownLook turns the
// pixels of a cell back into the look they came from. A test can therefore compare the whole bar
// with a list of eight looks.
class ToolBars : public ClickWidgetTest {
protected:
    void SetUp() override
    {
        ClickWidgetTest::SetUp();
        for (int32_t look = 0; look < kLookCount; ++look)
            fPictures[look] = GridPicture(look);
    }

    // A bar of the grid on the bottom layer, its messages going to fSent.
    QV_ToolBar* AddBar(bool withRollover = true, bool withPressed = true)
    {
        // The pictures stay owned by the fixture and the bar gets raw pointers. Either of the
        // optional two may be null, to see what the bar does without it.
        QV_ToolBar* bar = new QV_ToolBar(fPictures[NORMAL].get(), withPressed ? fPictures[PRESSED].get() : nullptr,
                                         fPictures[DISABLED].get(), withRollover ? fPictures[ROLLOVER].get() : nullptr);
        // The constructor takes only the pictures. The grid, the messages and the types are fields
        // that have to be filled in before the bar is drawn or clicked.
        bar->fColumns = kColumns;
        bar->fRows = kRows;
        bar->fCellWidth = kCell;
        bar->fCellHeight = kCell;
        for (int32_t cell = 0; cell < 8; ++cell) {
            bar->fMessages[cell] = kMessages[cell];
            bar->fTypes[cell] = kTypes[cell];
        }
        bar->MoveTo(kBarLeft, kBarTop);
        bar->fTarget = &fSent;
        // A separate keeper, so that reports about the pointer do not mix with the clicks in
        // fSent.
        bar->fRolloverTarget = &fRollovers;
        fBottom->AddView(bar);
        fBottom->RenderViews();
        return bar;
    }

    // A cell's centre in window coordinates.
    static QV_Point Centre(int32_t cell)
    {
        // Cell 6 is in column 2 and row 1: x = 20 + 20 + 5 = 45 and y = 30 + 10 + 5 = 45.
        return QV_Point(kBarLeft + (cell % kColumns) * kCell + kCell / 2, kBarTop + (cell / kColumns) * kCell + kCell / 2);
    }
    void PressCell(int32_t cell) { Press(Centre(cell).x, Centre(cell).y); }
    void ReleaseCell(int32_t cell) { Release(Centre(cell).x, Centre(cell).y); }
    void MoveToCell(int32_t cell) { Move(Centre(cell).x, Centre(cell).y); }
    void ClickCell(int32_t cell) { Click(Centre(cell).x, Centre(cell).y); }

    // The look every pixel of the cell shows.
    int32_t ShownLook(int32_t cell) const
    {
        const QV_Point centre = Centre(cell);
        const rgb_color seen = Pixel(centre.x, centre.y);
        int32_t look = UNDRAWN;
        // The colours of one cell differ from look to look, so no more than one look can match.
        for (int32_t l = 0; l < kLookCount; ++l) {
            if (SameColor(seen, CellColor(l, cell)))
                look = l;
        }
        // No look matched. Background means that nothing was drawn there; any other colour fits no
        // picture of this cell, a neighbour's colour included.
        if (look == UNDRAWN && !SameColor(seen, InterfaceColor(IC_WINDOW_BACKGROUND)))
            return MIXED;
        // The centre has named the look, and now all 100 pixels from centre - 5 to centre + 4 have
        // to agree with it. A cell drawn in part or one pixel off comes out as MIXED.
        for (int32_t y = centre.y - kCell / 2; y < centre.y + kCell / 2; ++y) {
            for (int32_t x = centre.x - kCell / 2; x < centre.x + kCell / 2; ++x) {
                if (!SameColor(Pixel(x, y), seen))
                    return MIXED;
            }
        }
        return look;
    }
    std::vector<int32_t> Looks() const
    {
        std::vector<int32_t> looks;
        for (int32_t cell = 0; cell < 8; ++cell)
            looks.push_back(ShownLook(cell));
        return looks;
    }
    static std::vector<int32_t> AllNormalBut(int32_t cell, int32_t look)
    {
        // With NORMAL as the look, the list is normal throughout and the cell number makes no
        // difference.
        std::vector<int32_t> looks(8, NORMAL);
        looks[cell] = look;
        return looks;
    }

    std::unique_ptr<QV_BaseImage> fPictures[kLookCount];
    MessageKeeper fSent;
    MessageKeeper fRollovers;
};

} // namespace

TEST_F(ToolBars, CellsLieOnTheGridAndTakeTheOddPixelWhenThePictureIsWiderThanTheColumns)
{
    struct Case {
        const char* what;
        int32_t columns, rows, pictureWidth, pictureHeight, cell;
        QV_Rect rect;
    };
    // A picture wider than its columns adds one pixel to each cell's width but leaves the left
    // edges on multiples of 10. At 41 wide, cell 0 covers 0 to 10 and cell 1 begins at 10, so
    // neighbours share a column. Rows work the same way downwards.
    const Case cases[] = {
        { "fills the picture", 4, 2, 40, 20, 1, QV_Rect(10, 0, 19, 9) },
        { "second row", 4, 2, 40, 20, 6, QV_Rect(20, 10, 29, 19) },
        { "a column wider", 4, 2, 41, 20, 0, QV_Rect(0, 0, 10, 9) },
        { "a column wider, last column", 4, 2, 41, 20, 3, QV_Rect(30, 0, 40, 9) },
        { "several columns wider: one pixel only", 4, 2, 45, 20, 2, QV_Rect(20, 0, 30, 9) },
        { "a row taller", 4, 2, 40, 22, 5, QV_Rect(10, 10, 19, 20) },
        { "one column never grows", 1, 2, 45, 20, 1, QV_Rect(0, 10, 9, 19) },
        { "one row never grows", 4, 1, 40, 25, 2, QV_Rect(20, 0, 29, 9) },
    };
    for (const Case& c : cases) {
        std::unique_ptr<QV_BaseImage> picture = GridPicture(NORMAL, c.pictureWidth, c.pictureHeight);
        QV_ToolBar bar(picture.get(), nullptr, nullptr, nullptr);
        // The size is taken from the picture alone: the grid has not been set yet.
        EXPECT_EQ(bar.Size(), QV_Point(c.pictureWidth, c.pictureHeight)) << c.what;
        EXPECT_EQ(bar.PreferredSize(), QV_Point(c.pictureWidth, c.pictureHeight)) << c.what;
        bar.fColumns = c.columns;
        bar.fRows = c.rows;
        bar.fCellWidth = kCell;
        bar.fCellHeight = kCell;
        EXPECT_EQ(bar.CellRect(c.cell), c.rect) << c.what;
    }
}

TEST_F(ToolBars, ThePointFindsTheFirstCellHoldingItThatIsNoGap)
{
    std::unique_ptr<QV_BaseImage> picture = GridPicture(NORMAL, 41, 20);
    QV_ToolBar bar(picture.get(), nullptr, nullptr, nullptr);
    bar.fCellWidth = kCell;
    bar.fCellHeight = kCell;
    // The cell size is known, but there are no columns or rows, so no point can belong to a cell.
    EXPECT_EQ(bar.CellAt(5, 5), -1) << "no grid yet";
    bar.fColumns = kColumns;
    bar.fRows = kRows;
    // Needed for the search, because a cell without a message is a gap and is passed over.
    for (int32_t cell = 0; cell < 8; ++cell)
        bar.fMessages[cell] = kMessages[cell];
    struct Case {
        int32_t x, y, cell;
    };
    // The picture is 41 wide, so cells share columns. Point (10, 5) lies in cells 0 and 1 and goes
    // to the lower one, (11, 5) in cell 1 alone. At (10, 15) the lower one is the gap, so cell 5
    // gets it. The 41st column still belongs to cell 3.
    const Case cases[] = {
        { 0, 0, 0 }, { 10, 5, 0 }, { 11, 5, 1 }, { 39, 19, 7 }, { 40, 5, 3 },
        // Cell 4 is a gap: its pixels belong to no cell, the shared column to cell 5.
        { 5, 15, -1 }, { 10, 15, 5 },
        { -1, 5, -1 }, { 41, 5, -1 }, { 5, 20, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(bar.CellAt(c.x, c.y), c.cell) << c.x << "," << c.y;

    // No cell beyond the 32nd exists, whatever the grid.
    std::unique_ptr<QV_BaseImage> column = GridPicture(NORMAL, 1, 40);
    QV_ToolBar tall(column.get(), nullptr, nullptr, nullptr);
    tall.fColumns = 1;
    tall.fRows = 1000;
    tall.fCellWidth = 1;
    tall.fCellHeight = 1;
    // Every cell gets a message, so none of them is missed for being a gap.
    for (int32_t cell = 0; cell < QV_ToolBar::kMaxCells; ++cell)
        tall.fMessages[cell] = 200 + cell;
    EXPECT_EQ(tall.CountCells(), 32);
    EXPECT_EQ(tall.CellAt(0, 31), 31);
    EXPECT_EQ(tall.CellAt(0, 32), -1);
}

TEST_F(ToolBars, APushCellActsOnTheReleaseInsideThePressedCellOnly)
{
    QV_ToolBar* bar = AddBar();
    PressCell(0);
    EXPECT_EQ(Looks(), AllNormalBut(0, PRESSED));
    EXPECT_TRUE(fSent.fWhats.empty());
    ReleaseCell(0);
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t> { 100 });
    EXPECT_EQ(Looks(), AllNormalBut(0, NORMAL));
    // -1 stands for no cell being held.
    EXPECT_EQ(bar->fPressed, -1);
    Advance(1.0f);

    // Out of the cell, back in, and out again before the release.
    PressCell(6);
    // Cell 7 is a working button as well, but the press belongs to cell 6: neither of them may
    // look pressed or send now.
    MoveToCell(7);
    EXPECT_EQ(Looks(), AllNormalBut(6, NORMAL)) << "the pointer left the pressed cell";
    MoveToCell(6);
    EXPECT_EQ(Looks(), AllNormalBut(6, PRESSED));
    MoveToCell(7);
    ReleaseCell(7);
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t> { 100 }) << "nothing for a release on another cell";
    EXPECT_EQ(Looks(), AllNormalBut(6, NORMAL));
    Advance(1.0f);
    PressCell(6);
    // The pointer goes from cell 6 to (5, 5) without a move in between, so the release itself has
    // to notice that it is outside.
    Release(5, 5);
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t> { 100 }) << "nor outside the bar";
    EXPECT_EQ(Looks(), AllNormalBut(6, NORMAL));
}

TEST_F(ToolBars, ToggleAndRadioCellsSelectWhenClicked)
{
    QV_ToolBar* bar = AddBar();
    ClickCell(1);
    EXPECT_TRUE(bar->fSelectedFlags[1]);
    EXPECT_EQ(ShownLook(1), PRESSED) << "a selected toggle shows the pressed picture";
    ClickCell(1);
    EXPECT_FALSE(bar->fSelectedFlags[1]);
    // Switching off is reported as well, with the same code.
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { 101, 101 }));

    ClickCell(2);
    ClickCell(5);
    EXPECT_FALSE(bar->fSelectedFlags[2]) << "the other radio cells are deselected";
    EXPECT_TRUE(bar->fSelectedFlags[5]);
    // Cell 2 lost its selection without a message; only the clicked cells report.
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { 101, 101, 102, 105 }));
    EXPECT_EQ(Looks(), AllNormalBut(5, PRESSED));
}

TEST_F(ToolBars, PressingASelectedRadioCellOrADisabledCellDoesNothing)
{
    QV_ToolBar* bar = AddBar();
    // The setters take a cell's message and not its index: 102 is cell 2 and 106 is cell 6.
    bar->SetSelected(102);
    bar->SetButtonEnabled(106, false);
    // Cell 2 shows the pressed picture and cell 6 the disabled one. The snapshot has to stay the
    // same through press and release.
    const std::vector<int32_t> before = Looks();
    for (int32_t cell : { 2, 6 }) {
        PressCell(cell);
        // The press was turned away at once, so the release that follows has no cell to act on.
        EXPECT_EQ(bar->fPressed, -1) << cell;
        EXPECT_EQ(Looks(), before) << cell;
        ReleaseCell(cell);
        EXPECT_EQ(Looks(), before) << cell;
        Advance(1.0f);
    }
    EXPECT_TRUE(fSent.fWhats.empty());

    // A disabled bar ignores presses on every cell.
    bar->Enable(false);
    ClickCell(0);
    EXPECT_TRUE(fSent.fWhats.empty());
}

TEST_F(ToolBars, ActingOnThePressFlipsToggleAndRadioCellsAtOnceWhilePushCellsStillWaitForTheRelease)
{
    QV_ToolBar* bar = AddBar();
    bar->fActOnPress = true;
    PressCell(1);
    EXPECT_TRUE(bar->fSelectedFlags[1]);
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t> { 101 });
    // The cell has done its work on the press and is not held, which is why the release cannot
    // flip it back.
    EXPECT_EQ(bar->fPressed, -1);
    ReleaseCell(1);
    EXPECT_TRUE(bar->fSelectedFlags[1]) << "the release does nothing more";
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t> { 101 });
    Advance(1.0f);

    PressCell(3);
    EXPECT_TRUE(bar->fSelectedFlags[3]);
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { 101, 103 }));
    ReleaseCell(3);
    Advance(1.0f);

    PressCell(0);
    // Still the two codes from before: the push cell only looks pressed until it is released.
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { 101, 103 }));
    EXPECT_EQ(ShownLook(0), PRESSED);
    ReleaseCell(0);
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { 101, 103, 100 }));
}

TEST_F(ToolBars, AGapIsNoButtonNoRolloverAndNoTip)
{
    QV_ToolBar* bar = AddBar();
    // The gap gets a text on purpose. If no timer runs now, the reason is the gap and not an empty
    // tip.
    bar->fToolTips[4] = "Nothing";
    MoveToCell(4);
    EXPECT_TRUE(fRollovers.fWhats.empty());
    EXPECT_EQ(fWindow->CountTimers(), 0) << "no tool tip waits";
    ClickCell(4);
    EXPECT_TRUE(fSent.fWhats.empty());
    EXPECT_EQ(ShownLook(4), NORMAL) << "its picture is still drawn";
}

TEST_F(ToolBars, RolloverReportsTheCellOnceAndTheLeavingOnceButNotWhileACellIsPressed)
{
    QV_ToolBar* bar = AddBar();
    bar->fRolloverWhat = 555;
    MoveToCell(2);
    EXPECT_EQ(fRollovers.fWhats, std::vector<int32_t> { 555 });
    // fWhats holds the code that all reports share, fRollovers the message of the cell that was
    // pointed at.
    EXPECT_EQ(fRollovers.fRollovers, std::vector<int32_t> { 102 });
    EXPECT_EQ(Looks(), AllNormalBut(2, ROLLOVER));
    Move(Centre(2).x + 2, Centre(2).y + 1);
    EXPECT_EQ(fRollovers.fWhats.size(), 1u) << "the same cell again";
    // The gap counts as leaving: the report has the same code but names no cell.
    MoveToCell(4);
    EXPECT_EQ(fRollovers.fWhats, (std::vector<int32_t> { 555, 555 }));
    EXPECT_EQ(fRollovers.fRollovers, (std::vector<int32_t> { 102, MessageKeeper::kNone }));
    EXPECT_EQ(Looks(), AllNormalBut(2, NORMAL));
    // Leaving the bar from the gap is no second leaving, because no cell was reported in between.
    Move(5, 5);
    EXPECT_EQ(fRollovers.fWhats.size(), 2u) << "left once";

    MoveToCell(0);
    PressCell(0);
    MoveToCell(1);
    MoveToCell(3);
    // Two from before and one for cell 0. The moves to cells 1 and 3 happened while cell 0 was
    // held.
    EXPECT_EQ(fRollovers.fWhats.size(), 3u) << "only the move before the press reported";
    ReleaseCell(3);

    // A disabled cell under the pointer shows the disabled picture.
    bar->SetButtonEnabled(106, false);
    MoveToCell(6);
    // Disabled comes before rollover when both apply.
    EXPECT_EQ(ShownLook(6), DISABLED);
}

TEST_F(ToolBars, WithoutARolloverPictureNothingIsReported)
{
    AddBar(false);
    MoveToCell(2);
    MoveToCell(4);
    // The rollover target is set by AddBar as usual, so the silence is due to the missing picture.
    EXPECT_TRUE(fRollovers.fWhats.empty());
    EXPECT_EQ(Looks(), std::vector<int32_t>(8, NORMAL));
}

TEST_F(ToolBars, EachCellIsCopiedFromThePictureOfItsStateAndAMissingPictureLeavesItUndrawn)
{
    QV_ToolBar* bar = AddBar(true, false);
    bar->SetSelected(103);
    bar->SetButtonEnabled(100, false);
    // Cell 3 shows the background. It does not fall back to the normal picture, so a bar with
    // radio or toggle cells needs a pressed one.
    EXPECT_EQ(Looks(), (std::vector<int32_t> { DISABLED, NORMAL, NORMAL, UNDRAWN, NORMAL, NORMAL, NORMAL, NORMAL }))
        << "a selected radio cell has no pressed picture to show";
    bar->fPressedImage = fPictures[PRESSED].get();
    bar->SetSelected(103);
    bar->SetButtonEnabled(107, false);
    // Written straight into the field, which draws nothing by itself, hence the Redraw below. Cell
    // 7 is then both selected and disabled, and the disabled picture wins.
    bar->fSelectedFlags[7] = true;
    bar->Redraw(true);
    EXPECT_EQ(Looks(), (std::vector<int32_t> { DISABLED, NORMAL, NORMAL, PRESSED, NORMAL, NORMAL, NORMAL, DISABLED }));

    // The pictures carry the whole look, their transparency included.
    QV_PixelBuffer normal;
    fPictures[NORMAL]->GetPixelBuffer(normal);
    // Makes cell 1 of the normal picture fully transparent: columns 10 to 19, rows 0 to 9. After
    // the redraw the background has to show there, so the pixels drawn earlier may not stay
    // behind.
    FillImageRect(normal, rgb_color { 0, 0, 0, 0 }, 10, 0, 19, 9);
    bar->Redraw(true);
    EXPECT_EQ(ShownLook(1), UNDRAWN);
    EXPECT_EQ(viewtest::PixelAt(fWindow->ClientImage(), Centre(1).x, Centre(1).y),
              viewtest::Packed(InterfaceColor(IC_WINDOW_BACKGROUND)))
        << "what the window shows follows";
}

TEST_F(ToolBars, SettersChangeFlagsAndSelectFirstEnabledSendsTheMessage)
{
    QV_ToolBar* bar = AddBar();
    bar->SetSelected(101);
    EXPECT_FALSE(bar->fSelectedFlags[1]) << "toggle cells are not radio cells";
    // Selects the toggle directly, since SetSelected passes over cells that are not radio cells.
    bar->fSelectedFlags[7] = true;
    bar->SetSelected(105);
    EXPECT_TRUE(bar->fSelectedFlags[5]);
    EXPECT_TRUE(bar->fSelectedFlags[7]) << "and SetSelected leaves them alone";
    EXPECT_FALSE(bar->fSelectedFlags[2]);
    EXPECT_TRUE(bar->HasEnabledSelection());

    bar->SetButtonEnabled(105, false);
    bar->SetButtonEnabled(107, false);
    // Cells 5 and 7 were the only selected ones. Their flags are still set, but a disabled cell
    // does not count as a selection.
    EXPECT_FALSE(bar->HasEnabledSelection());
    EXPECT_TRUE(fSent.fWhats.empty()) << "setters are silent";

    bar->SetButtonEnabled(102, false);
    EXPECT_TRUE(bar->SelectFirstEnabled());
    // Cells 0 and 1 are enabled but are a push and a toggle cell, and radio cell 2 has just been
    // disabled, so cell 3 is the first that qualifies. Cell 5 gives up its selection even though
    // it is disabled.
    EXPECT_TRUE(bar->fSelectedFlags[3]);
    EXPECT_FALSE(bar->fSelectedFlags[5]);
    // Unlike the setters, this call reports its choice as a click would.
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t> { 103 });
    EXPECT_EQ(ShownLook(3), PRESSED);

    bar->DisableAll();
    // All eight, the gap included, since its picture is drawn like the others.
    EXPECT_EQ(Looks(), std::vector<int32_t>(8, DISABLED));
    // With no enabled radio cell left it returns false and sends nothing.
    EXPECT_FALSE(bar->SelectFirstEnabled());
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t> { 103 });
}

TEST_F(ToolBars, PointingAtACellWithATipShowsItAfterTheDelay)
{
    QV_ToolBar* bar = AddBar();
    bar->fToolTips[3] = "Select";
    MoveToCell(2);
    Tick(1.0f);
    EXPECT_FALSE(bar->fToolTip.fShown) << "no text, no tip";
    MoveToCell(3);
    // The wait for this tip starts with the move to cell 3; the second spent over cell 2 had no
    // text to show.
    Tick(QV_ToolTip::kShowDelay);
    EXPECT_TRUE(bar->fToolTip.fShown);
    EXPECT_EQ(bar->fToolTip.fText, "Select");
    EXPECT_EQ(fWindow->TopLayer(), &bar->fToolTip);
    // Cell 3 has its centre at (55, 35) in the window and at (35, 5) in the bar, so the two kinds
    // of coordinates cannot be confused.
    EXPECT_EQ(bar->fToolTip.fAnchorX, Centre(3).x) << "in window coordinates";
    EXPECT_EQ(bar->fToolTip.fAnchorY, Centre(3).y);
}
