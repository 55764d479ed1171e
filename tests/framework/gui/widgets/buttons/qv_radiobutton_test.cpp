// QV_RadioButton: size and circle, clicks and SetValue, groups by parent view (deselecting
// siblings, independent groups, no group in a layer), and the looks read back from pixels.
#include "tests/framework/gui/widgets/buttons/clickwidgettestsupport.h"

#include "framework/gui/eventcodes.h"
#include "framework/gui/widgets/buttons/qv_radiobutton.h"

using namespace clicktest;
using namespace windowtest;

namespace {

// Different codes, so that the list in fSent also tells which button reported.
const int32_t kFirst = 71;
const int32_t kSecond = 72;
const int32_t kThird = 73;

// A parent view that keeps the codes that travel up to it.
class GroupView : public QV_View {
public:
    explicit GroupView(const QV_Rect& frame)
    {
        MoveTo(frame.left, frame.top);
        // The corners of a QV_Rect are both inside it, hence the + 1: (10, 10, 189, 139) makes a
        // view 180 wide and 130 high.
        SetSizeQuietly(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    }
    // Records the code and does not call the base class, so a code that gets here travels no
    // further.
    void HandleMessage(QV_Message* message) override { fWhats.push_back(message->fWhat); }
    std::vector<int32_t> fWhats;
};

// Add puts buttons into a parent view or straight into the layer, which decides whether they form
// a group. Looks are compared either as whole pixel lists or by counting one colour.
class RadioButtons : public ClickWidgetTest {
protected:
    // A radio button at (x, y) of the parent (or of the layer without one), reporting to fSent.
    QV_RadioButton* Add(const char* label, int32_t message, int32_t x, int32_t y, QV_View* parent = nullptr)
    {
        QV_RadioButton* button = new QV_RadioButton(label, message);
        button->MoveTo(x, y);
        button->fTarget = &fSent;
        // A button joins the group of the view that AddChild puts it in. AddView places it in the
        // layer itself, where it has no siblings to deselect.
        if (parent)
            parent->AddChild(button);
        else
            fBottom->AddView(button);
        fBottom->RenderViews();
        return button;
    }
    // Window coordinates of the circle's centre.
    static QV_Point CircleCentre(const QV_View* button)
    {
        // Goes through LocalToWindow because the button may lie inside a GroupView, where its
        // frame counts from the parent and not from the window.
        const QV_Point corner = button->LocalToWindow(QV_Point(0, 0));
        // The circle is 13 across and starts 4 rows down in a widget 20 high, so its middle is
        // column 6 and row 4 + 6 = 10.
        return QV_Point(corner.x + 6, corner.y + 10);
    }
    void ClickOn(const QV_View* button)
    {
        const QV_Point centre = CircleCentre(button);
        Click(centre.x, centre.y);
    }
    // Lists the pixels row by row. Two lists of one button at the same place and size can thus be
    // compared entry by entry.
    std::vector<rgb_color> Pixels(const QV_View* button) const
    {
        std::vector<rgb_color> pixels;
        const QV_Rect frame = button->RectToWindow(button->Bounds());
        for (int32_t y = frame.top; y <= frame.bottom; ++y) {
            for (int32_t x = frame.left; x <= frame.right; ++x)
                pixels.push_back(Pixel(x, y));
        }
        return pixels;
    }
    int32_t Count(const QV_View* button, const rgb_color& color) const
    {
        int32_t count = 0;
        for (const rgb_color& pixel : Pixels(button))
            count += SameColor(pixel, color);
        return count;
    }

    // Pixels drawn mostly in the outline colour, smoothing and all.
    int32_t CountOutline(const QV_View* button) const
    {
        int32_t count = 0;
        // Smoothing blends the thin circle with what lies around it, so an exact match would miss
        // most of it. Clearly red with little green and blue counts; the fill (0, 100, 0) and the
        // mark (255, 0, 255) do not.
        for (const rgb_color& pixel : Pixels(button))
            count += pixel.r > 120 && pixel.g < 60 && pixel.b < 60;
        return count;
    }

    MessageKeeper fSent;
};

bool SamePixels(const std::vector<rgb_color>& a, const std::vector<rgb_color>& b)
{
    // Different lengths mean that the button changed its size, and the loop below would run past
    // the shorter list.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!SameColor(a[i], b[i]))
            return false;
    }
    return true;
}

} // namespace

TEST_F(RadioButtons, TheCircleFollowsTheWidgetHeightAndTheButtonIsLabelCirclePlusEightWide)
{
    struct Case {
        int32_t height, circle;
    };
    // Height / 6 + height / 2, each cut to a whole number: 24 gives 4 + 12 = 16 and 5 gives 0 + 2
    // = 2.
    for (const Case& c : { Case { 20, 13 }, Case { 29, 18 }, Case { 24, 16 }, Case { 5, 2 } })
        EXPECT_EQ(QV_RadioButton::CircleSizeFor(c.height), c.circle) << c.height;

    QV_RadioButton button("Linear", kFirst);
    EXPECT_EQ(button.fCircleSize, 13);
    EXPECT_EQ(button.Size(), QV_Point(PlainFont()->TextWidth("Linear") + 13 + 8, 20));
    EXPECT_EQ(button.FollowFlags(), QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
    EXPECT_TRUE(button.fCachesBackground);
    EXPECT_FALSE(button.Value());
}

TEST_F(RadioButtons, EveryClickSendsTheMessageEvenOnASelectedButtonAndSetValueNever)
{
    QV_RadioButton* button = Add("Smooth", kFirst, 20, 20);
    ClickOn(button);
    EXPECT_TRUE(button->Value());
    // A second click does not switch a radio button off, yet it is reported like the first.
    ClickOn(button);
    EXPECT_TRUE(button->Value());
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { kFirst, kFirst }));

    fSent.fWhats.clear();
    button->SetValue(false);
    EXPECT_FALSE(button->Value());
    button->SetValue(true);
    EXPECT_TRUE(button->Value());
    EXPECT_TRUE(fSent.fWhats.empty());
}

TEST_F(RadioButtons, SelectingOneDeselectsItsSiblingsAndOtherSiblingsPassTheCodeOnUnhandled)
{
    GroupView* group = new GroupView(QV_Rect(10, 10, 189, 139));
    fBottom->AddView(group);
    QV_RadioButton* first = Add("One", kFirst, 0, 0, group);
    // A sibling that is no radio button: the code travels on from it to the parent.
    QV_View* plain = new QV_View;
    plain->MoveTo(150, 100);
    group->AddChild(plain);
    QV_RadioButton* second = Add("Two", kSecond, 0, 30, group);
    QV_RadioButton* third = Add("Three", kThird, 0, 60, group);

    second->SetValue(true);
    third->SetValue(true);
    EXPECT_FALSE(second->Value()) << "SetValue(true) deselects the group too";
    EXPECT_TRUE(third->Value());
    // Two selections, one code each, both by way of the plain view. The radio buttons used up
    // theirs, or the list would be longer.
    EXPECT_EQ(group->fWhats, (std::vector<int32_t> { kDeselect, kDeselect }));
    EXPECT_TRUE(fSent.fWhats.empty());

    // Emptied so that the next check counts the codes of the click alone.
    group->fWhats.clear();
    ClickOn(first);
    EXPECT_TRUE(first->Value());
    EXPECT_FALSE(second->Value());
    EXPECT_FALSE(third->Value());
    EXPECT_EQ(group->fWhats, std::vector<int32_t> { kDeselect }) << "only from the sibling that is no radio button";
    // The buttons' target hears their clicks but never the deselect code.
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t> { kFirst });

    group->fWhats.clear();
    // Only selecting concerns the siblings, so the plain view has nothing to pass on here.
    first->SetValue(false);
    EXPECT_TRUE(group->fWhats.empty()) << "deselecting tells nobody";
}

TEST_F(RadioButtons, GroupsInDifferentParentsAndButtonsPlacedInALayerAreIndependent)
{
    GroupView* left = new GroupView(QV_Rect(0, 0, 89, 69));
    GroupView* right = new GroupView(QV_Rect(100, 0, 199, 69));
    fBottom->AddView(left);
    fBottom->AddView(right);
    // Both buttons sit at (0, 0) of their parents, so Add and ClickOn have to reach them through
    // the parent's position.
    QV_RadioButton* a = Add("A", kFirst, 0, 0, left);
    QV_RadioButton* b = Add("B", kSecond, 0, 0, right);
    ClickOn(a);
    ClickOn(b);
    EXPECT_TRUE(a->Value());
    EXPECT_TRUE(b->Value());

    QV_RadioButton* loose1 = Add("C", kFirst, 10, 90);
    QV_RadioButton* loose2 = Add("D", kSecond, 10, 120);
    // Both loose buttons are placed in the same layer, and still the later click on the second
    // leaves the first selected.
    loose1->SetValue(true);
    ClickOn(loose2);
    EXPECT_TRUE(loose1->Value()) << "a button placed in a layer has no group";
    EXPECT_TRUE(loose2->Value());
    EXPECT_TRUE(a->Value());
}

TEST_F(RadioButtons, AReleaseOutsideOnlyRedrawsAndTheLookIsPushedInOnlyWhilePressedInside)
{
    QV_RadioButton* button = Add("Ease", kFirst, 20, 20);
    // The whole look is kept, not one pixel: the bevel follows a circle, and no single point
    // stands for it.
    const std::vector<rgb_color> raised = Pixels(button);
    const QV_Point centre = CircleCentre(button);
    Press(centre.x, centre.y);
    const std::vector<rgb_color> pushed = Pixels(button);
    EXPECT_FALSE(SamePixels(pushed, raised));
    // The circle's centre is at x 26, so this goes to x 176, beyond the label.
    Move(centre.x + 150, centre.y);
    EXPECT_TRUE(SamePixels(Pixels(button), raised)) << "dragged out";
    Move(centre.x, centre.y);
    EXPECT_TRUE(SamePixels(Pixels(button), pushed)) << "dragged back in";
    Move(centre.x + 150, centre.y);
    Release(centre.x + 150, centre.y);
    EXPECT_FALSE(button->Value());
    EXPECT_TRUE(fSent.fWhats.empty());
    EXPECT_TRUE(SamePixels(Pixels(button), raised));

    // Pushed in is the raised look with the shadow and highlight colours changing places.
    std::swap(InterfaceColor(IC_WIDGET_SHADOW), InterfaceColor(IC_WIDGET_HIGHLIGHT));
    button->Redraw(true);
    EXPECT_TRUE(SamePixels(Pixels(button), pushed));
}

TEST_F(RadioButtons, TheDotShowsWhenSelectedAndADisabledButtonIsFadedAndIgnoresTheMouse)
{
    QV_RadioButton* button = Add("Bounce", kFirst, 20, 20);
    const QV_Point centre = CircleCentre(button);
    // Without a dot the centre is bare fill, and with one it is the mark. The same point serves
    // all three states in this test.
    EXPECT_TRUE(SameColor(Pixel(centre.x, centre.y), InterfaceColor(IC_WIDGET_FILL)));
    EXPECT_GT(Count(button, InterfaceColor(IC_TEXT)), 0);
    button->SetValue(true);
    EXPECT_TRUE(SameColor(Pixel(centre.x, centre.y), InterfaceColor(IC_WIDGET_MARK)));
    EXPECT_GT(CountOutline(button), 0);

    button->Enable(false);
    // The mark at alpha 128 over the fill.
    const rgb_color faded = Pixel(centre.x, centre.y);
    // 255 x 128 / 255 = 128 for red and blue, and 100 x 127 / 255 = 49.8 for the fill's green.
    EXPECT_NEAR(faded.r, 128, 2) << Describe(faded);
    EXPECT_NEAR(faded.g, 50, 2) << Describe(faded);
    EXPECT_NEAR(faded.b, 128, 2) << Describe(faded);
    EXPECT_EQ(CountOutline(button), 0);
    EXPECT_EQ(Count(button, InterfaceColor(IC_TEXT)), 0);
    EXPECT_GT(Count(button, InterfaceColor(IC_DISABLED_TEXT)), 0);

    // Switched off first, because a click leaves a selected button selected. From here a click
    // that got through would show in Value().
    button->SetValue(false);
    ClickOn(button);
    EXPECT_FALSE(button->Value());
    EXPECT_TRUE(fSent.fWhats.empty());
}
