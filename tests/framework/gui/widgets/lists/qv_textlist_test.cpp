// QV_TextList: adding, sorting and removing lines with the selection following its index,
// presses, keys and the wheel, scrolling the selection into view, the bar's range and steps,
// and the look of the lines.
#include "tests/framework/gui/widgets/lists/listboxtestsupport.h"

#include "framework/core/text/qv_string.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "framework/gui/widgets/lists/qv_textlist.h"
#include "framework/gui/widgets/widgetmetrics.h"

#include <string>
#include <vector>

using namespace clicktest;
using namespace listboxtest;
using namespace viewtest;
using namespace widgettest;

namespace {

const int32_t kListMessage = 4242;
// Where the list sits in the bottom layer (window coordinates).
const int32_t kListX = 10;
// ClickList adds this offset because it goes through the window. Calls made directly on the list,
// such as MouseDown and MouseWheel, take the list's own coordinates.
const int32_t kListY = 20;

// Each test gets its own recorder, whose fWhats holds the messages that the list sent to its
// target. An empty fWhats is how the tests prove that a change was silent.
class TextLists : public ListBoxTest {
protected:
    // A list 120 x 100 on the bottom layer with the lines, reporting to fRecorder.
    QV_TextList* MakeList(const std::vector<std::string>& lines, int32_t height = 100)
    {
        QV_TextList* list = new QV_TextList(kListMessage);
        list->MoveTo(kListX, kListY);
        list->SetSize(120, height);
        // The target is set before any line is added, so a message sent by adding would be
        // recorded and would fail the tests that expect silence.
        list->fTarget = &fRecorder;
        fBottom->AddView(list);
        for (const std::string& line : lines)
            list->AddItem(line.c_str(), false);
        return list;
    }
    static std::vector<std::string> Numbered(int32_t count)
    {
        std::vector<std::string> lines;
        for (int32_t i = 0; i < count; ++i)
            lines.push_back("line " + std::to_string(i));
        return lines;
    }
    // Copies the labels into plain strings, so a whole list can be compared at once.
    static std::vector<std::string> Lines(const QV_TextList& list)
    {
        std::vector<std::string> lines;
        for (int32_t i = 0; i < list.CountItems(); ++i)
            lines.push_back(list.ItemAt(i)->Buffer());
        return lines;
    }
    static std::string Selected(const QV_TextList& list)
    {
        const QV_String* line = list.ItemAt(list.fSelected);
        return line ? line->Buffer() : "<none>";
    }
    // A press and release at a point of the list, through the window.
    void ClickList(int32_t x, int32_t y) { Click(kListX + x, kListY + y); }

    Recorder fRecorder;
};

} // namespace

TEST_F(TextLists, StartEmptyAtTheDefaultSizeWithADisabledBarAtTheRightEdge)
{
    QV_TextList list(kListMessage);
    const int32_t h = list.LineHeight();
    // Fixed numbers in later tests, such as the range of 228, hold for a line height of 16. This
    // check shows at once when the height has changed.
    ASSERT_EQ(h, 16);
    EXPECT_EQ(list.Size(), QV_Point(32, 32));
    EXPECT_EQ(list.FollowFlags(), QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
    EXPECT_EQ(list.fSelected, -1);
    EXPECT_EQ(list.fScroll, 0);
    EXPECT_EQ(list.CountItems(), 0);
    EXPECT_TRUE(list.fCachesBackground);
    EXPECT_TRUE(list.AcceptsFocus());
    // Asserted rather than expected, because the next line reads child 0.
    ASSERT_EQ(list.CountChildren(), 1);
    EXPECT_EQ(list.ChildAt(0), list.fScrollBar);
    const int32_t w = StandardScrollBarWidth();
    EXPECT_EQ(list.fScrollBar->Frame(), QV_Rect(32 - w, 0, 31, 31));
    EXPECT_TRUE(list.fScrollBar->fVertical);
    EXPECT_EQ(list.fScrollBar->fMessage, kVerticalScrollChanged);
    EXPECT_EQ(list.fScrollBar->FollowFlags(), QV_View::FOLLOW_TOP | QV_View::FOLLOW_RIGHT | QV_View::FOLLOW_BOTTOM);
    EXPECT_EQ(list.fScrollBar->fArrowStep, h);
    // A page is the height less one line, here 32 - 16 = 16, so one line stays in view from page
    // to page.
    EXPECT_EQ(list.fScrollBar->fPageStep, 32 - h);
    EXPECT_FALSE(list.fScrollBar->IsEnabled());
}

TEST_F(TextLists, TheFirstLineAddedIsSelectedAndAddingSendsNothing)
{
    QV_TextList* list = MakeList({});
    list->AddItem("first", true);
    EXPECT_EQ(list->fSelected, 0);
    list->AddItem("second", true);
    // This line sorts before "first" and goes in at index 0. The selection remains 0 and so now
    // stands on a different line, without any message.
    list->AddItemAlphabetically("a line that sorts first", true);
    EXPECT_EQ(list->fSelected, 0) << "the index stays, whatever now stands there";
    // A null label is accepted and stored as an empty line.
    list->AddItem(nullptr, false);
    EXPECT_EQ(Lines(*list), (std::vector<std::string> { "a line that sorts first", "first", "second", "" }));
    EXPECT_TRUE(fRecorder.fWhats.empty());
}

// The new line goes in at its sorted place and the rest keep their order. Upper case comes before
// lower case, since 'B' is 0x42 and 'a' is 0x61. The byte 0xC3 must count as 195, above 'z' at
// 122; read as a signed char it would be negative and sort first.
TEST_F(TextLists, AlphabeticalInsertionFollowsByteOrderAndTheSelectionKeepsItsIndex)
{
    struct Case {
        std::vector<std::string> lines;
        const char* added;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { { "a", "c" }, "b", { "a", "b", "c" } },
        { { "a", "c" }, "B", { "B", "a", "c" } },
        { { "a", "c" }, "d", { "a", "c", "d" } },
        { { "a", "b" }, "b", { "a", "b", "b" } },
        { {}, "x", { "x" } },
        // Bytes compare unsigned: a UTF-8 letter sorts after every ASCII one.
        { { "z" }, "\xc3\xa9t\xc3\xa9", { "z", "\xc3\xa9t\xc3\xa9" } },
        { { "ab", "b" }, "a", { "a", "ab", "b" } },
    };
    for (const Case& c : cases) {
        QV_TextList list(kListMessage);
        for (const std::string& line : c.lines)
            list.AddItem(line.c_str(), false);
        list.AddItemAlphabetically(c.added, false);
        EXPECT_EQ(Lines(list), c.expected) << c.added;
    }

    QV_TextList* list = MakeList({ "a", "c" });
    // Index 1 is "c" here. Inserting "b" pushes "c" to index 2, and the selection stays at 1, so
    // it now names "b".
    list->SetSelItem(1, false);
    list->AddItemAlphabetically("b", true);
    EXPECT_EQ(list->fSelected, 1);
    EXPECT_EQ(Selected(*list), "b");
    EXPECT_TRUE(fRecorder.fWhats.empty());
}

TEST_F(TextLists, RemovingALineMovesTheSelectionByItsRule)
{
    struct Case {
        const char* what;
        int32_t selected;
        int32_t removed;
        int32_t expectedIndex;
        const char* expectedLine;
        int32_t count;
    };
    const Case cases[] = {
        { "the selected line, not the last", 1, 1, 1, "c", 3 },
        { "a line above the selection", 2, 0, 1, "c", 3 },
        { "a line below the selection", 1, 3, 1, "b", 3 },
        { "the selected last line", 3, 3, 2, "c", 3 },
        { "a line above the selected last line", 3, 1, 2, "d", 3 },
        { "the selected first line", 0, 0, 0, "b", 3 },
        { "an index below the list", 1, -1, 1, "b", 4 },
        { "an index past the list", 1, 4, 1, "b", 4 },
    };
    for (const Case& c : cases) {
        QV_TextList list(kListMessage);
        for (const char* line : { "a", "b", "c", "d" })
            list.AddItem(line, false);
        list.SetSelItem(c.selected, false);
        list.RemoveItem(c.removed, true);
        EXPECT_EQ(list.fSelected, c.expectedIndex) << c.what;
        EXPECT_EQ(Selected(list), c.expectedLine) << c.what;
        EXPECT_EQ(list.CountItems(), c.count) << c.what;
    }

    // Removing the only line leaves no line to select, so the index goes back to -1, the state in
    // which the next line added is selected.
    QV_TextList only(kListMessage);
    only.AddItem("alone", false);
    only.RemoveItem(0, false);
    EXPECT_EQ(only.fSelected, -1);
    EXPECT_EQ(only.CountItems(), 0);
    only.AddItem("again", false);
    EXPECT_EQ(only.fSelected, 0) << "the next line added is selected again";
}

TEST_F(TextLists, RemovingLinesLeavesTheBarsRangeAndSendsNothing)
{
    QV_TextList* list = MakeList(Numbered(20));
    ASSERT_EQ(list->fScrollBar->fMaximum, 228);
    // Five lines would measure 5 * 16 - 92 = -12, too short to scroll. The bar nevertheless keeps
    // its old 228 and stays enabled, because removing does not measure.
    for (int32_t i = 0; i < 15; ++i)
        list->RemoveItem(0, true);
    EXPECT_EQ(list->CountItems(), 5);
    EXPECT_EQ(list->fScrollBar->fMaximum, 228);
    EXPECT_TRUE(list->fScrollBar->IsEnabled());
    EXPECT_TRUE(fRecorder.fWhats.empty());
    // The next addition measures the range again.
    list->AddItem("more", false);
    // Six lines are 96 pixels, so the range is 4. The 92 is the list's bottom edge 99 less 7.
    EXPECT_EQ(list->fScrollBar->fMaximum, 6 * 16 - 92);
}

TEST_F(TextLists, APressSelectsTheLineUnderItAndSendsEvenWhenAlreadySelected)
{
    QV_TextList* list = MakeList({ "a", "b", "c" });
    const int32_t h = list->LineHeight();
    // Line 1 spans 4 + h .. 4 + 2h - 1.
    ClickList(20, 4 + h);
    EXPECT_EQ(list->fSelected, 1);
    ClickList(20, 4 + 2 * h - 1);
    EXPECT_EQ(list->fSelected, 1);
    EXPECT_EQ(fRecorder.fWhats, (std::vector<int32_t> { kListMessage, kListMessage }));
    EXPECT_TRUE(list->IsFocused()) << "a press gives the list the keys";

    fRecorder.fWhats.clear();
    ClickList(20, 1);
    EXPECT_EQ(list->fSelected, 0) << "above the first line selects the first";
    EXPECT_EQ(fRecorder.fWhats.size(), 1u);

    fRecorder.fWhats.clear();
    // Row 52 is the first one below the three lines and row 99 the list's last. Neither belongs to
    // a line, so the selection stays and nothing is sent.
    ClickList(20, 4 + 3 * h);
    ClickList(20, 99);
    EXPECT_EQ(list->fSelected, 0) << "below the last line nothing happens";
    EXPECT_TRUE(fRecorder.fWhats.empty());
}

TEST_F(TextLists, PressesOverTheBarColumnOrOnADisabledListAreNotTheLists)
{
    QV_TextList* list = MakeList({ "a", "b", "c" });
    const int32_t h = list->LineHeight();
    const int32_t barLeft = 120 - StandardScrollBarWidth();
    list->MouseDown(barLeft - 1, 4 + h, 1, 0, nullptr);
    EXPECT_EQ(list->fSelected, 1) << "the last column before the bar is the list's";
    fRecorder.fWhats.clear();
    list->MouseDown(barLeft, 4 + 2 * h, 1, 0, nullptr);
    ClickList(barLeft + 2, 4 + 2 * h);
    EXPECT_EQ(list->fSelected, 1);
    EXPECT_TRUE(fRecorder.fWhats.empty());

    list->Enable(false);
    ClickList(20, 4 + 2 * h);
    list->KeyDown(KEY_DOWN, 0);
    EXPECT_EQ(list->fSelected, 1) << "a disabled list takes neither presses nor keys";
    EXPECT_TRUE(fRecorder.fWhats.empty());
}

TEST_F(TextLists, SettersNeverSend)
{
    QV_TextList* list = MakeList(Numbered(20));
    list->SetSelItem(12, true);
    EXPECT_TRUE(list->SetSelItem("line 3", true));
    list->SetItemLabel(3, "renamed");
    list->RemoveItem(0, true);
    EXPECT_TRUE(fRecorder.fWhats.empty());
}

// The selection stops at the first and last line instead of wrapping around. A key pressed there
// still sends its message, although the index stays the same.
TEST_F(TextLists, UpAndDownMoveTheSelectionAndSendAtTheEndsToo)
{
    QV_TextList* list = MakeList({ "a", "b", "c" });
    struct Step {
        int32_t key;
        int32_t selected;
    };
    const Step steps[] = {
        { KEY_UP, 0 }, { KEY_DOWN, 1 }, { KEY_DOWN, 2 }, { KEY_DOWN, 2 }, { KEY_UP, 1 },
    };
    for (const Step& step : steps) {
        // Cleared before every key, so the comparison shows exactly one message for each.
        fRecorder.fWhats.clear();
        list->KeyDown(step.key, 0);
        EXPECT_EQ(list->fSelected, step.selected);
        EXPECT_EQ(fRecorder.fWhats, (std::vector<int32_t> { kListMessage }));
    }
    fRecorder.fWhats.clear();
    list->KeyDown(KEY_LEFT, 0);
    list->KeyDown('x', 0);
    EXPECT_EQ(list->fSelected, 1);
    EXPECT_TRUE(fRecorder.fWhats.empty());

    // Through the window once the list has the focus.
    fBottom->SetFocusView(list);
    fWindow->KeyDown(KEY_DOWN, 0);
    EXPECT_EQ(list->fSelected, 2);
}

TEST_F(TextLists, TheRangeAndLinePositionsFollowTheLineCountAndScroll)
{
    QV_TextList* list = MakeList(Numbered(20));
    const int32_t h = list->LineHeight();
    // 99 is the list's bottom edge, its height less 1, so the range is 320 - 99 + 7 = 228. That
    // equals twenty lines plus 4 pixels of margin above and below, less the height: 320 + 8 - 100.
    EXPECT_EQ(list->ScrollRange(), 20 * h + 0 - 99 + 7);
    EXPECT_EQ(list->ScrollRange(), 228);
    EXPECT_EQ(list->fScrollBar->fMinimum, 0);
    EXPECT_EQ(list->fScrollBar->fMaximum, 228);
    EXPECT_TRUE(list->fScrollBar->IsEnabled());
    EXPECT_EQ(list->LineTop(0), 4);
    EXPECT_EQ(list->LineTop(3), 4 + 3 * h);
    list->fScroll = 30;
    EXPECT_EQ(list->LineTop(3), 4 - 30 + 3 * h);
}

TEST_F(TextLists, SelectingScrollsTheLineIntoTheInnerArea)
{
    QV_TextList* list = MakeList(Numbered(20));
    const int32_t h = list->LineHeight();
    struct Step {
        const char* what;
        int32_t index;
        int32_t scroll;
    };
    const Step steps[] = {
        { "line 10 from the top ends at the inner bottom", 10, 84 },
        { "a line already in view keeps the scroll", 8, 84 },
        { "a line above the view comes to the inner top", 2, 2 * h },
        { "the last line stops at the range", 19, 228 },
        { "an index past the end selects the last line", 50, 228 },
        { "a negative index selects the first line", -3, 0 },
    };
    for (const Step& step : steps) {
        list->SetSelItem(step.index, true);
        EXPECT_EQ(list->fScroll, step.scroll) << step.what;
        EXPECT_EQ(list->fScrollBar->fValue, step.scroll) << step.what;
    }
    list->SetSelItem(10, false);
    EXPECT_EQ(list->LineTop(10) + h - 1, 95) << "the inner bottom is the bounds' bottom - 4";
    EXPECT_EQ(list->fSelected, 10);

    // In an empty list there is no line to clamp the index to, so the selection stays at -1.
    QV_TextList empty(kListMessage);
    empty.SetSelItem(3, false);
    EXPECT_EQ(empty.fSelected, -1);
    EXPECT_EQ(empty.fScroll, 0);
}

TEST_F(TextLists, TheWheelScrollsByTwoLinesWithinTheRangeAndLeavesTheEventUnmarked)
{
    QV_TextList* list = MakeList(Numbered(20));
    const int32_t h = list->LineHeight();
    struct Step {
        float distance;
        int32_t scroll;
    };
    // Each event moves two lines, 32 pixels, in the direction of its sign; -3 moves no further
    // than -1. From 14 lines, or 224, another full step would reach 256, so it stops at the range
    // of 228.
    const Step steps[] = {
        { -1.0f, 2 * h }, { -3.0f, 4 * h }, { 1.0f, 2 * h }, { 1.0f, 0 }, { 1.0f, 0 },
        { -1.0f, 2 * h }, { -1.0f, 4 * h }, { -1.0f, 6 * h }, { -1.0f, 8 * h }, { -1.0f, 10 * h }, { -1.0f, 12 * h },
        { -1.0f, 14 * h }, { -1.0f, 228 }, { -1.0f, 228 },
    };
    for (const Step& step : steps) {
        QV_Message event;
        list->MouseWheel(step.distance, 20, 20, 0, &event);
        EXPECT_EQ(list->fScroll, step.scroll) << step.distance;
        EXPECT_EQ(list->fScrollBar->fValue, step.scroll);
        // The list leaves the event without the mark that QV_ScrollingView sets on it. The message
        // is new for each step, so the key can't be left over from an earlier one.
        EXPECT_FALSE(event.HasKey("HandledMouseWheel"));
    }
    // Through the window the wheel over the list's lines reaches it too.
    fWindow->WindowProcedure([&] {
        Platform::NativeEvent wheel = Mouse(Platform::NATIVE_MOUSE_WHEEL, kListX + 20, kListY + 20);
        wheel.wheel = 1.0f;
        return wheel;
    }());
    // The window's wheel event goes up from the end of the range, so the scroll falls by two lines
    // to 196.
    EXPECT_EQ(list->fScroll, 228 - 2 * h);
    EXPECT_TRUE(fRecorder.fWhats.empty()) << "scrolling selects nothing";
}

TEST_F(TextLists, TheBarScrollsTheLines)
{
    QV_TextList* list = MakeList(Numbered(20));
    const int32_t h = list->LineHeight();
    QV_ScrollBar* bar = list->fScrollBar;
    // The arrow after, at the bar's bottom end.
    const int32_t barX = kListX + bar->Frame().left + 3;
    Click(barX, kListY + 97);
    EXPECT_EQ(list->fScroll, h);
    // The track after the thumb pages by the height less one line.
    Click(barX, kListY + 70);
    // The arrow left the scroll at 16 and a page adds 100 - 16 = 84, which makes 100.
    EXPECT_EQ(list->fScroll, h + 100 - h);
    EXPECT_EQ(list->LineTop(0), 4 - 100);
    EXPECT_TRUE(fRecorder.fWhats.empty()) << "the bar's changes stay inside the list";
}

TEST_F(TextLists, AShortListKeepsItsBarDisabledAndCannotScroll)
{
    QV_TextList* list = MakeList({ "a", "b", "c" });
    // Three lines give 48 - 92 = -44. The negative range must never become a scroll, so the wheel,
    // the selection and the keys all leave it at 0.
    EXPECT_LT(list->ScrollRange(), 0);
    EXPECT_FALSE(list->fScrollBar->IsEnabled());
    list->MouseWheel(-1.0f, 20, 20, 0, nullptr);
    EXPECT_EQ(list->fScroll, 0);
    list->SetSelItem(2, false);
    EXPECT_EQ(list->fScroll, 0);
    list->KeyDown(KEY_DOWN, 0);
    EXPECT_EQ(list->fScroll, 0);
}

TEST_F(TextLists, EnablingTheListWakesTheBarOnlyWhenThereIsSomethingToScroll)
{
    QV_TextList* shortList = MakeList({ "a", "b", "c" });
    shortList->Enable(false);
    shortList->Enable(true);
    EXPECT_FALSE(shortList->fScrollBar->IsEnabled());
    // A bar woken here would scroll by its untouched default range.
    shortList->fScrollBar->MouseDown(3, 97, 1, 0, nullptr);
    // Row 97 is on the arrow at the bar's bottom end, where a press would scroll at once if
    // enabling the list had enabled the bar too.
    shortList->fScrollBar->MouseUp(3, 97, 1, 0, nullptr);
    EXPECT_EQ(shortList->fScroll, 0);

    // This list is disabled before it has any lines. Adding them still measures the range, so the
    // bar's maximum is right while it stays disabled, and enabling the list later only has to wake
    // the bar.
    QV_TextList* longList = MakeList({});
    longList->Enable(false);
    for (const std::string& line : Numbered(20))
        longList->AddItem(line.c_str(), false);
    EXPECT_FALSE(longList->fScrollBar->IsEnabled()) << "a disabled list keeps its bar disabled";
    EXPECT_EQ(longList->fScrollBar->fMaximum, 228);
    longList->Enable(true);
    EXPECT_TRUE(longList->fScrollBar->IsEnabled());
}

TEST_F(TextLists, ALongListWhoseLinesExactlyFillItDrawsAndTakesPresses)
{
    const int32_t h = 16;
    // Five lines and the 8 pixels of margin: the range is 0.
    QV_TextList* list = MakeList(Numbered(5), 5 * h + 8);
    ASSERT_EQ(list->ScrollRange(), 0);
    // A range of 0 is enough to enable the bar; only a negative one, as with the three-line list,
    // leaves it disabled.
    EXPECT_TRUE(list->fScrollBar->IsEnabled());
    EXPECT_EQ(list->fScrollBar->fMaximum, 0);
    fBottom->RenderViews();
    ClickList(20, 4 + 4 * h + 2);
    EXPECT_EQ(list->fSelected, 4);
    EXPECT_EQ(fRecorder.fWhats, (std::vector<int32_t> { kListMessage }));
    // The bar with its empty range: its thumb and track still answer.
    Click(kListX + list->fScrollBar->Frame().left + 3, kListY + 50);
    // The minimum and maximum are both 0, so neither the press on the bar nor a wheel step has
    // anywhere to go.
    list->MouseWheel(-1.0f, 20, 20, 0, nullptr);
    EXPECT_EQ(list->fScroll, 0);
    EXPECT_EQ(list->fScrollBar->fValue, 0);
}

TEST_F(TextLists, SelectingByTextTakesTheFirstExactMatch)
{
    QV_TextList* list = MakeList({ "Alpha", "beta", "beta", "gamma" });
    // Starting on the last line makes the failed searches visible: they have to leave 3 in place,
    // which is neither the first line nor a match.
    list->SetSelItem(3, false);
    struct Case {
        const char* text;
        bool found;
        int32_t selected;
    };
    // The whole text must match, including case and trailing spaces. Of the two "beta" lines the
    // lower index, 1, wins. A failed search returns false and keeps the selection of the case
    // before it, and null counts as a failed search.
    const Case cases[] = {
        { "alpha", false, 3 }, { "bet", false, 3 }, { "beta ", false, 3 }, { "beta", true, 1 },
        { "Alpha", true, 0 },  { "", false, 0 },    { nullptr, false, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list->SetSelItem(c.text, true), c.found) << (c.text ? c.text : "null");
        EXPECT_EQ(list->fSelected, c.selected) << (c.text ? c.text : "null");
    }
    EXPECT_TRUE(fRecorder.fWhats.empty());
}

TEST_F(TextLists, RelabellingReplacesOneLineAndIgnoresIndexesOutsideTheList)
{
    QV_TextList* list = MakeList({ "a", "b" });
    list->SetItemLabel(1, "bee");
    // Index 2 equals the line count. Relabelling there must not append a line.
    list->SetItemLabel(2, "none");
    list->SetItemLabel(-1, "none");
    EXPECT_EQ(Lines(*list), (std::vector<std::string> { "a", "bee" }));
    EXPECT_EQ(list->fSelected, 0);
}

TEST_F(TextLists, ResizingSetsTheBarsStepsAndHeightLayoutLeavesTheSize)
{
    QV_TextList* list = MakeList({});
    const int32_t h = list->LineHeight();
    const int32_t w = StandardScrollBarWidth();
    EXPECT_EQ(list->fScrollBar->Frame(), QV_Rect(120 - w, 0, 119, 99));
    EXPECT_EQ(list->fScrollBar->fPageStep, 100 - h);
    EXPECT_EQ(list->fScrollBar->fArrowStep, h);

    // The bar keeps its width and follows the list's right edge, top and bottom. Its page step is
    // worked out again from the new height.
    list->SetSize(150, 130);
    EXPECT_EQ(list->fScrollBar->Frame(), QV_Rect(150 - w, 0, 149, 129));
    EXPECT_EQ(list->fScrollBar->fPageStep, 130 - h);
    // Layouts size their children quietly; the list follows all the same.
    list->SetSizeQuietly(90, 60);
    EXPECT_EQ(list->Size(), QV_Point(90, 60));
    EXPECT_EQ(list->fScrollBar->Frame(), QV_Rect(90 - w, 0, 89, 59));
    EXPECT_EQ(list->fScrollBar->fPageStep, 60 - h);
    EXPECT_EQ(list->fScrollBar->fArrowStep, h);

    // A value that no resize would set, since resizing puts the line height here. If it is still 1
    // after Layout, then Layout neither resized the list nor reset the bar.
    list->fScrollBar->fArrowStep = 1;
    list->Layout();
    EXPECT_EQ(list->Size(), QV_Point(90, 60)) << "a plain view would take its bar's size";
    EXPECT_EQ(list->fScrollBar->fArrowStep, 1);

    // Stretched by a layout view, as dialogs do.
    QV_LayoutView* column = new QV_LayoutView(QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP, 1, 0, 0, 0);
    QV_TextList* stretched = new QV_TextList(kListMessage);
    stretched->SetSize(60, 50);
    QV_View* wide = new QV_View;
    wide->SetSizeQuietly(170, 10);
    column->AddChild(wide, QV_View::ALIGN_LEFT);
    // The other child is 170 wide, and filling stretches the list from 60 to that width. Its
    // height stays 50, and the bar moves out to the new right edge.
    column->AddChild(stretched, QV_View::ALIGN_FILL);
    column->Layout();
    EXPECT_EQ(stretched->Size(), QV_Point(170, 50));
    EXPECT_EQ(stretched->fScrollBar->Frame(), QV_Rect(170 - w, 0, 169, 49));
    // The column was never added to a layer, so the test deletes it itself.
    delete column;
}

TEST_F(TextLists, DrawTheFramedLinesWithTheSelectionMarked)
{
    QV_TextList* list = MakeList({ "HMMM", "Mode", "Wide" });
    list->SetSelItem(1, false);
    fBottom->RenderViews();
    const int32_t h = list->LineHeight();
    // The last column of the list area, just left of the bar. The line rects below stop two pixels
    // inside the frame on either side.
    const int32_t right = kListX + 119 - StandardScrollBarWidth();
    // Line 0 (not selected) and line 1 (selected), window coordinates.
    const QV_Rect line0(kListX + 2, kListY + 4, right - 2, kListY + 4 + h - 1);
    const QV_Rect line1(kListX + 2, kListY + 4 + h, right - 2, kListY + 4 + 2 * h - 1);
    // The counts are loose lower limits because the number of pure text pixels depends on the
    // font's shapes. The limits of zero are exact: they show that a colour isn't used in that line
    // at all.
    EXPECT_GT(CountColor(line0, InterfaceColor(IC_TEXT)), 10) << "plain lines in the text colour";
    EXPECT_GT(CountColor(line0, kTextBackground), 100);
    EXPECT_EQ(CountColor(line0, kSelection), 0);
    EXPECT_GT(CountColor(line1, kSelection), 200) << "the selected line lies on the selection colour";
    EXPECT_GT(CountColor(line1, kSelectedText), 10);
    EXPECT_EQ(CountColor(line1, InterfaceColor(IC_TEXT)), 0);
    EXPECT_TRUE(SameColor(Pixel(kListX + 30, kListY + 4 + h), InterfaceColor(IC_WIDGET_OUTLINE)))
        << "the mark is framed";
    // The text starts 6 pixels in.
    EXPECT_EQ(CountColor(QV_Rect(kListX + 2, line0.top, kListX + 5, line0.bottom), InterfaceColor(IC_TEXT)), 0);
    // The frame: the outline along the left edge, the shadow along the top.
    EXPECT_TRUE(SameColor(Pixel(kListX, kListY + 50), InterfaceColor(IC_WIDGET_OUTLINE)));
    EXPECT_TRUE(SameColor(Pixel(kListX + 50, kListY), InterfaceColor(IC_WIDGET_SHADOW)));
    // Nothing of the list's own look right of the list area: that is the bar's.
    const QV_Rect barColumn(right + 1, kListY, kListX + 119, kListY + 99);
    EXPECT_EQ(CountColor(barColumn, kTextBackground), 0);
    EXPECT_EQ(CountColor(QV_Rect(kListX, kListY + 4 + 3 * h, right, kListY + 99), InterfaceColor(IC_TEXT)), 0)
        << "no text below the last line";
}

TEST_F(TextLists, ADisabledListShowsNoMarkAndGreysItsText)
{
    QV_TextList* list = MakeList({ "Wide", "Mode" });
    list->Enable(false);
    fBottom->RenderViews();
    const int32_t h = list->LineHeight();
    const QV_Rect lines(kListX + 2, kListY + 4, kListX + 60, kListY + 4 + 2 * h - 1);
    EXPECT_EQ(CountColor(lines, kSelection), 0);
    EXPECT_GT(CountColor(lines, InterfaceColor(IC_DISABLED_TEXT)), 20);
    EXPECT_EQ(CountColor(lines, InterfaceColor(IC_TEXT)), 0);
    EXPECT_FALSE(SameColor(Pixel(kListX, kListY + 50), InterfaceColor(IC_WIDGET_OUTLINE)))
        << "no outline while disabled";

    // Enabling redraws the list at once with its mark.
    list->Enable(true);
    // There is no render call between Enable and this count, so the pixels must come from the
    // redraw that Enable does itself.
    EXPECT_GT(CountColor(lines, kSelection), 100);
}

TEST_F(TextLists, AScrollRedrawsTheLinesClippedInsideTheFrameAndTheBarWithThem)
{
    QV_TextList* list = MakeList(Numbered(20));
    // The layer draws no background of its own here: each render starts on the same colour.
    const rgb_color under { 90, 60, 30, 255 };
    Fill(fBottom, under);
    fBottom->RenderViews();
    const int32_t h = list->LineHeight();
    // A scroll that cuts a line at the top of the inner area, reported by the bar.
    list->fScrollBar->SetValue(2 * h - 8);
    list->fScrollBar->SendWhat(kVerticalScrollChanged);
    EXPECT_EQ(list->fScroll, 2 * h - 8);
    EXPECT_TRUE(fRecorder.fWhats.empty());

    const QV_Rect whole(kListX, kListY, kListX + 119, kListY + 99);
    // Keeps what the scroll alone drew, before a full render overwrites the same pixels.
    std::vector<rgb_color> redrawn;
    for (int32_t y = whole.top; y <= whole.bottom; ++y) {
        for (int32_t x = whole.left; x <= whole.right; ++x)
            redrawn.push_back(Pixel(x, y));
    }
    // The redraw matches a full render of the layer, the bar included.
    Fill(fBottom, under);
    fBottom->RenderViews();
    size_t index = 0;
    int32_t differing = 0;
    for (int32_t y = whole.top; y <= whole.bottom; ++y) {
        for (int32_t x = whole.left; x <= whole.right; ++x)
            differing += SameColor(redrawn[index++], Pixel(x, y)) ? 0 : 1;
    }
    // Counting every pixel of the list, the bar's column too, also catches a bar whose thumb was
    // not redrawn at the new value.
    EXPECT_EQ(differing, 0);
    // The rows above the clip keep the background and frame only.
    EXPECT_EQ(CountColor(QV_Rect(kListX, kListY, kListX + 80, kListY + 1), InterfaceColor(IC_TEXT)), 0);
    EXPECT_EQ(CountColor(QV_Rect(kListX, kListY, kListX + 80, kListY + 1), kSelection), 0);
    EXPECT_GT(CountColor(QV_Rect(kListX + 2, kListY + 2, kListX + 80, kListY + 5), InterfaceColor(IC_TEXT)), 0)
        << "the cut line shows its lower part";

    // And the window shows it.
    list->fScrollBar->SetValue(0);
    list->fScrollBar->SendWhat(kVerticalScrollChanged);
    QV_PixelBuffer client;
    // Fetched after the scroll back to 0, so the comparison tells whether that scroll reached the
    // window's image as well as the layer.
    fWindow->ClientImage().GetPixelBuffer(client);
    // Every third pixel in each direction is enough to notice a missing update. The assert inside
    // stops at the first mismatch instead of reporting hundreds.
    for (int32_t y = whole.top; y <= whole.bottom; y += 3) {
        for (int32_t x = whole.left; x <= whole.right; x += 3)
            ASSERT_TRUE(SameColor(GetImagePixel(client, x, y), Pixel(x, y))) << x << "," << y;
    }
}
