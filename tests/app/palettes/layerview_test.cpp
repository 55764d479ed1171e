// The layer tree view: its metrics, the order of its rows, hit testing and row rectangles,
// fitting the view to its rows, scrolling a row into view, and what each row draws.
#include "tests/app/palettes/layerview_fixture.h"

#include <cstdlib>

#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "framework/gui/widgets/widgetmetrics.h"
#include "lib_kavo/layers/image/imagelayer.h"

using namespace layerviewtest;
using clicktest::Describe;
using clicktest::SameColor;

namespace {

using Rows = std::vector<std::string>;

// The tolerance applies to each colour channel separately and includes its limit: with 8, a red of
// 200 matches 208 but not 209. Alpha is not compared.
bool Near(const rgb_color& a, const rgb_color& b, int32_t tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Expected colours are read from the picture itself, so the drawing tests hold no fixed copies of
// its pixels.
rgb_color PicturePixel(const char* name, int32_t x, int32_t y)
{
    QV_PixelBuffer pixels;
    GetResourceImage(name)->GetPixelBuffer(pixels);
    return GetImagePixel(pixels, x, y);
}

// The first opaque pixel of a picture right of where the flat dot goes, scanning rows from the
// top.
QV_Point OpaquePixel(const char* name)
{
    QV_PixelBuffer pixels;
    GetResourceImage(name)->GetPixelBuffer(pixels);
    for (int32_t y = 0; y < pixels.height; ++y) {
        // Starting at column 3 keeps the found pixel clear of the 3 x 3 dot that flat layers get
        // in the picture's corner. Full opacity is needed because a partly transparent pixel would
        // mix with the row behind it.
        for (int32_t x = 3; x < pixels.width; ++x) {
            if (GetImagePixel(pixels, x, y).a == 255)
                return QV_Point(x, y);
        }
    }
    // A point outside the picture tells that no pixel qualified; a caller has to check it before
    // reading a pixel there.
    return QV_Point(-1, -1);
}

// Works out where a row's parts should be drawn from the view's metrics and the picture sizes, so
// the tests can compare window pixels at those places. The positions hold only while the layer has
// a row, since they start from its rectangle.
class LayerRows : public LayerViewTest {
protected:
    // Where the row's pictures and name start, as the view lays them out.
    int32_t TypeX(const KavoLayer* layer) const
    {
        // The triangle's width is kept free for layers that have none, so type pictures line up
        // within a level. With a margin of 5, an eye of 16, an indent of 15 and a triangle of 10,
        // the type picture starts at 10 + 16 + 15 + 10 + 5 = 56, and the name at 56 + 16 + 5 = 77.
        const int32_t m = fView->Margin();
        return 2 * m + GetResourceImage("visible_icon")->Width() + fView->HitTest(0, RowTop(layer)).indent +
               GetResourceImage("unexpanded")->Width() + m;
    }
    // The type picture is taken as 16 pixels high, so 8 above the row's middle centres it.
    int32_t TypeY(const KavoLayer* layer) const { return RowTop(layer) + fView->RowHeight() / 2 - 8; }
    int32_t NameX(const KavoLayer* layer) const { return TypeX(layer) + 16 + fView->Margin(); }

    // Whether some pixel of the row's name area holds the colour exactly.
    bool NameShows(const KavoLayer* layer, const rgb_color& color) const
    {
        // The first and last pixel lines are left out because they hold the row's outline. A pixel
        // counts when each channel is within 12 of the wanted colour, which cannot confuse the
        // text colour with the dimmed one: those lie 100 apart.
        const int32_t top = RowTop(layer);
        for (int32_t y = top + 1; y < top + fView->RowHeight() - 1; ++y) {
            for (int32_t x = NameX(layer); x < NameX(layer) + 40; ++x) {
                if (Near(ViewPixel(x, y), color, 12))
                    return true;
            }
        }
        return false;
    }

    // The pixels of the name's first 40 columns, row by row.
    std::vector<std::string> InkOf(const KavoLayer* layer) const
    {
        // The list includes the background pixels, so two rows compare equal only if their
        // backgrounds, name positions, text colours and glyphs all agree.
        std::vector<std::string> ink;
        const int32_t top = RowTop(layer);
        for (int32_t y = top + 1; y < top + fView->RowHeight() - 1; ++y) {
            for (int32_t x = NameX(layer); x < NameX(layer) + 40; ++x)
                ink.push_back(Describe(ViewPixel(x, y)));
        }
        return ink;
    }
};

} // namespace

TEST_F(LayerRows, MetricsComeFromTheInterfaceFontsLineHeight)
{
    const int32_t h = PlainFont()->LineHeight();
    ASSERT_GT(h, 0);
    // The divisions are whole-number ones, and the indentation rounds its two parts separately. A
    // line height of 18 gives a row of 27, an indentation of 13 + 6 = 19, where three quarters
    // taken at once would give 20, and a margin of 6.
    const int32_t r = h + h / 2;
    EXPECT_EQ(fView->RowHeight(), r);
    EXPECT_EQ(fView->Indentation(), r / 2 + r / 4);
    EXPECT_EQ(fView->Margin(), r / 4);

    // A view without a scroller or a document must still be usable: it has a fixed starting size,
    // its menu and name field exist, and a hit test finds no layer.
    LayerView bare(nullptr);
    EXPECT_EQ(bare.Size(), QV_Point(32, 32));
    EXPECT_EQ(bare.FollowFlags(), QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
    EXPECT_EQ(bare.ContextMenu()->Title(), QV_String("Layer Options"));
    EXPECT_EQ(bare.ContextMenu()->Target(), &bare);
    EXPECT_EQ(bare.NameField()->fMessage, LayerView::kNameChanged);
    EXPECT_EQ(bare.NameField()->fKind, FIELD_TEXT);
    EXPECT_EQ(bare.NameField()->Parent(), nullptr) << "a child only while renaming";
    EXPECT_EQ(bare.HitTest(5, 5).layer, nullptr) << "no document, no rows";
}

TEST_F(LayerRows, TopLevelLayersRunFromTheHighestIndexDown)
{
    Build({ NewVector("L0"), NewVector("L1"), NewVector("L2"), NewVector("L3"), NewVector("L4") });
    EXPECT_EQ(RowNames(), (Rows{ "L4", "L3", "L2", "L1", "L0" }));
    EXPECT_EQ(fView->RowCount(), 5);
    const int32_t r = fView->RowHeight();
    EXPECT_EQ(fView->RowRect(fDocument.Layer(4)), QV_Rect(0, 0, fView->Width() - 1, r - 1));
    // Layer 0 is in the fifth row. Rectangles include their last pixel, so with a row height of 21
    // it runs from 84 to 104, and the next row would begin at 105.
    EXPECT_EQ(fView->RowRect(fDocument.Layer(0)), QV_Rect(0, 4 * r, fView->Width() - 1, 5 * r - 1));
}

TEST_F(LayerRows, AnExpandedGroupsChildrenFollowItOneLevelDeeperInDepthOrderWhenOrdered)
{
    GroupLayer* group = NewGroup("G", { "c0", "c1", "c2" });
    GroupLayer* inner = NewGroup("H", { "h0" });
    // The inner group is added after the three children and so gets index 3, which puts it on top
    // of them while no ordering is set.
    group->AddLayer(inner);
    Build({ NewVector("A"), group, NewVector("B") });
    EXPECT_EQ(RowNames(), (Rows{ "B", "G", "  H", "    h0", "  c2", "  c1", "  c0", "A" }));

    // Drawn in the order 2, 0, 3, 1: the rows list the top of that order first.
    group->EnableLayerOrdering(true);
    // The text lists child indices from the bottom up. Read backwards, 2, 0, 3, 1 becomes 1, 3, 0,
    // 2, which gives the rows c1, H, c0 and c2, with h0 staying right below its group.
    group->GetLayerOrdering().SetValue(1, QV_String("2|0|3|1|"));
    fDocument.SetCurFrame(1);
    // The order is keyed at frame 1, so the document has to be at that frame before the sort takes
    // it over into the children's depth order.
    group->FullDepthSort(&fDocument);
    ASSERT_TRUE(group->IsLayerOrdered());
    EXPECT_EQ(RowNames(), (Rows{ "B", "G", "  c1", "  H", "    h0", "  c0", "  c2", "A" }));

    inner->Expand(false);
    KavoLayer* hidden = inner->Layer(0);
    EXPECT_EQ(RowNames(), (Rows{ "B", "G", "  c1", "  H", "  c0", "  c2", "A" }));
    // This rectangle lies wholly above and left of the view, so a caller that uses it for a layer
    // without a row touches no real row.
    const QV_Rect none(-10, -10, -5, -5);
    EXPECT_EQ(fView->RowRect(hidden), none) << "inside a collapsed group";
    MeshLayer elsewhere;
    EXPECT_EQ(fView->RowRect(&elsewhere), none) << "not in the document";
    EXPECT_EQ(fView->RowRect(nullptr), none);
}

TEST_F(LayerRows, HitTestingAboveAndBelowTheRowsAndTheFittedSize)
{
    Build({ NewVector("L0"), NewVector("L1"), NewVector("L2") });
    const int32_t r = fView->RowHeight();
    const LayerView::Hit above = fView->HitTest(10, -30);
    EXPECT_EQ(above.layer, fDocument.Layer(2)) << "above the view: the top row";
    EXPECT_EQ(above.top, 0);
    // Half a row into the second row. The rows run L2, L1, L0, so this is index 1.
    const LayerView::Hit inside = fView->HitTest(10, r + r / 2);
    EXPECT_EQ(inside.layer, fDocument.Layer(1));
    EXPECT_EQ(inside.top, r);
    EXPECT_EQ(inside.indent, 0);
    // The rows cover 0 to 3r - 1, so this is the first position past them. No layer is returned,
    // but the last row's top still is: with a row height of 21, y 63 gives a top of 42.
    const LayerView::Hit below = fView->HitTest(10, 3 * r);
    EXPECT_EQ(below.layer, nullptr) << "below the last row";
    EXPECT_EQ(below.top, 2 * r) << "the last row's top";

    // The bounds' right edge is the last pixel inside, so the width is one more.
    const int32_t viewport = fScroller->ViewportBounds().right + 1;
    EXPECT_EQ(fView->Height(), 4 * r) << "one empty row follows the last";
    EXPECT_EQ(fView->Width(), viewport) << "at least the viewport's width";
    EXPECT_EQ(fView->ContentWidth(), viewport);

    fDocument.Layer(1)->SetName("A name far too long to fit into the narrow panel at all");
    // The longer name counts only once the view is redrawn; that measures the rows again, resizes
    // the view and brings the scroll bars up to date.
    fView->Redraw();
    EXPECT_GT(fView->Width(), viewport);
    EXPECT_EQ(fView->Width(), fView->ContentWidth());
    EXPECT_TRUE(fScroller->fHScrollBar->IsEnabled()) << "the scroller follows the new size";

    fView->SetDocument(nullptr);
    EXPECT_EQ(fView->RowCount(), 0);
    // With no rows the height is the one empty row that otherwise follows the last, and the width
    // falls back to 32 instead of filling the viewport.
    EXPECT_EQ(fView->Size(), QV_Point(32, r));
}

TEST_F(LayerRows, RedrawingWithALayerScrollsItsRowIntoView)
{
    std::vector<KavoLayer*> layers;
    for (int32_t i = 0; i < 20; ++i)
        layers.push_back(NewVector(("L" + std::to_string(i)).c_str()));
    Build(layers);
    const int32_t r = fView->RowHeight();
    ASSERT_EQ(fScroller->fScrollY, 0);

    // Layer 15 is in row 4, counted from 0 at the top, because layer 19 comes first. That row
    // already fits into the viewport, so nothing may scroll.
    fView->Redraw(fDocument.Layer(15));
    EXPECT_EQ(fScroller->fScrollY, 0) << "already in view";
    fView->Redraw(fDocument.Layer(10));
    // Layer 10 is in row 9. The scroll position, the scroll bar and the view's origin have to
    // agree, the origin with the opposite sign because the view moves up as the position grows.
    EXPECT_EQ(fScroller->fScrollY, 9 * r) << "the row's top becomes the scroll position";
    EXPECT_EQ(fScroller->fVScrollBar->fValue, 9 * r);
    EXPECT_EQ(fView->Origin().y, -9 * r);
    fView->Redraw(fDocument.Layer(0));
    // The view is 21 rows high, counting the empty one. With a row height of 21 and a viewport 135
    // high, for example, the limit is 441 - 135 = 306, while layer 0's row starts at 399 and so
    // cannot reach the top.
    const int32_t maximum = fView->Height() - (fScroller->ViewportBounds().bottom + 1);
    EXPECT_EQ(fScroller->fScrollY, maximum) << "held within the scroll range";
    // Layer 19 has the top row, which is now above the viewport, so this also covers scrolling
    // back up.
    fView->Redraw(fDocument.Layer(19));
    EXPECT_EQ(fScroller->fScrollY, 0);
}

TEST_F(LayerRows, RowBackgroundsShowTheCurrentAndTheSecondarySelection)
{
    KavoLayer* plain = NewVector("plain");
    KavoLayer* secondary = NewVector("secondary");
    KavoLayer* current = NewVector("current");
    Build({ plain, secondary, current });
    secondary->SetSecondarySelection(true);
    fView->Redraw();
    // Close to the right edge, past the short names, so only the row's background is read.
    const int32_t x = fView->Width() - 6;
    const int32_t r = fView->RowHeight();
    const rgb_color selection = InterfaceColor(IC_SELECTION);
    const rgb_color fill = InterfaceColor(IC_WIDGET_FILL);
    const rgb_color shadow = InterfaceColor(IC_WIDGET_SHADOW);
    const rgb_color outline = InterfaceColor(IC_WIDGET_OUTLINE);

    EXPECT_TRUE(SameColor(ViewPixel(x, RowTop(current) + r / 2), selection))
        << Describe(ViewPixel(x, RowTop(current) + r / 2));
    // Two parts selection colour to one part widget fill, rounded down. For a selection red of 90
    // and a fill red of 210 that is (180 + 210) / 3 = 130.
    const rgb_color mixed{ static_cast<uint8_t>((2 * selection.r + fill.r) / 3),
                           static_cast<uint8_t>((2 * selection.g + fill.g) / 3),
                           static_cast<uint8_t>((2 * selection.b + fill.b) / 3), 255 };
    EXPECT_TRUE(SameColor(ViewPixel(x, RowTop(secondary) + r / 2), mixed))
        << Describe(ViewPixel(x, RowTop(secondary) + r / 2));
    // A vertical bevel from the widget fill to halfway to the shadow.
    const rgb_color halfway{ static_cast<uint8_t>((fill.r + shadow.r) / 2), static_cast<uint8_t>((fill.g + shadow.g) / 2),
                             static_cast<uint8_t>((fill.b + shadow.b) / 2), 255 };
    // The bevel is read at the first and last line inside the outline, one pixel in from each end.
    // The tolerance allows for the small steps already taken there, and the later check that the
    // two ends differ rules out a flat fill.
    const int32_t top = RowTop(plain);
    EXPECT_TRUE(Near(ViewPixel(x, top + 1), fill, 8)) << Describe(ViewPixel(x, top + 1));
    EXPECT_TRUE(Near(ViewPixel(x, top + r - 2), halfway, 8)) << Describe(ViewPixel(x, top + r - 2));
    EXPECT_FALSE(SameColor(ViewPixel(x, top + 1), ViewPixel(x, top + r - 2)));
    for (const KavoLayer* layer : { plain, secondary, current }) {
        EXPECT_TRUE(SameColor(ViewPixel(x, RowTop(layer)), outline)) << layer->Name() << " is outlined";
        EXPECT_TRUE(SameColor(ViewPixel(x, RowTop(layer) + r - 1), outline)) << layer->Name();
    }
    // Two pixels into the empty row that follows the three layers, where the view shows the
    // window's background.
    EXPECT_TRUE(SameColor(ViewPixel(x, 3 * r + 2), InterfaceColor(IC_WINDOW_BACKGROUND))) << "below the rows";
}

TEST_F(LayerRows, TheVisibilityBoxIsSunkenAndShowsTheEyeWhenVisible)
{
    KavoLayer* hidden = NewVector("hidden");
    KavoLayer* shown = NewVector("shown");
    // A third layer is given last so that neither row under test is the current one.
    Build({ hidden, shown, NewVector("current") });
    hidden->SetVisible(false);
    fView->Redraw();
    const int32_t m = fView->Margin();
    const int32_t w = GetResourceImage("visible_icon")->Width();
    const int32_t h = GetResourceImage("visible_icon")->Height();
    for (const KavoLayer* layer : { hidden, shown }) {
        // The picture is centred on the row, and the box is measured from it: its outline lies one
        // pixel outside the picture on each side, its inner lines on the picture's own edge
        // pixels.
        const int32_t y0 = RowTop(layer) + fView->RowHeight() / 2 - h / 2;
        SCOPED_TRACE(layer->Name());
        EXPECT_TRUE(SameColor(ViewPixel(m - 1, y0 - 1), InterfaceColor(IC_WIDGET_OUTLINE)));
        EXPECT_TRUE(SameColor(ViewPixel(m + w, y0 + h), InterfaceColor(IC_WIDGET_OUTLINE)));
        EXPECT_TRUE(SameColor(ViewPixel(m, y0), InterfaceColor(IC_WIDGET_SHADOW))) << "top and left inner lines";
        // The left line is read one pixel above the bottom corner, and the right line below one
        // pixel under the top corner, because a light and a dark line meet in those corners.
        EXPECT_TRUE(SameColor(ViewPixel(m, y0 + h - 2), InterfaceColor(IC_WIDGET_SHADOW)));
        EXPECT_TRUE(SameColor(ViewPixel(m + w - 1, y0 + h - 1), InterfaceColor(IC_WIDGET_HIGHLIGHT)))
            << "bottom and right inner lines";
        EXPECT_TRUE(SameColor(ViewPixel(m + w - 1, y0 + 1), InterfaceColor(IC_WIDGET_HIGHLIGHT)));
    }
    // The eye's pupil is opaque; without the eye the box is filled.
    const QV_Point pupil(w / 2, h / 2);
    // Only an opaque pixel shows the picture's own colour in the window; a transparent one would
    // let the box's fill through and make the comparison meaningless.
    ASSERT_EQ(PicturePixel("visible_icon", pupil.x, pupil.y).a, 255);
    const int32_t shownY0 = RowTop(shown) + fView->RowHeight() / 2 - h / 2;
    const int32_t hiddenY0 = RowTop(hidden) + fView->RowHeight() / 2 - h / 2;
    EXPECT_TRUE(SameColor(ViewPixel(m + pupil.x, shownY0 + pupil.y), PicturePixel("visible_icon", pupil.x, pupil.y)));
    EXPECT_TRUE(SameColor(ViewPixel(m + pupil.x, hiddenY0 + pupil.y), InterfaceColor(IC_WIDGET_FILL)));
}

TEST_F(LayerRows, TypePicturesFadeForLayersHiddenAtTheFrameAndFlatLayersGetARedDot)
{
    MeshLayer* flat = NewVector("flat");
    MeshLayer* keyedOff = NewVector("keyed off");
    MeshLayer* extruded = NewVector("extruded");
    auto* image = new ImageLayer;
    image->SetName("image");
    GroupLayer* group = NewGroup("group", {});
    extruded->f3DMode = VECTOR3D_EXTRUDE;
    Build({ flat, keyedOff, extruded, image, group, NewVector("current") });
    // This keys the visibility channel off at frame 0 and leaves the layer's visibility box alone,
    // so the fading is tested apart from the switch that SetVisible works.
    keyedOff->fVisibility.SetValue(0, false);
    fDocument.SetCurFrame(0);
    fView->Redraw();

    const QV_Point mark = OpaquePixel("mesh_type");
    ASSERT_GE(mark.x, 0);
    const rgb_color plain = PicturePixel("mesh_type", mark.x, mark.y);
    EXPECT_TRUE(SameColor(ViewPixel(TypeX(flat) + mark.x, TypeY(flat) + mark.y), plain));
    const rgb_color faded = ViewPixel(TypeX(keyedOff) + mark.x, TypeY(keyedOff) + mark.y);
    // The unfaded background is taken from the same pixel line at the right end of the row, since
    // the bevel changes from line to line but not along one.
    const rgb_color under = ViewPixel(fView->Width() - 6, TypeY(keyedOff) + mark.y);
    EXPECT_FALSE(SameColor(faded, plain)) << Describe(faded);
    // A quarter of the picture over the row: alpha 255 - 192.
    const auto quarter = [&](uint8_t p, uint8_t b) { return static_cast<uint8_t>((p * 63 + b * 192) / 255); };
    // Each channel is 63 parts picture and 192 parts background out of 255. A picture value of 200
    // over 100 gives (12600 + 19200) / 255, which is 124 when rounded down. The tolerance of 3
    // leaves room for different rounding in the drawing.
    EXPECT_TRUE(Near(faded, rgb_color{ quarter(plain.r, under.r), quarter(plain.g, under.g), quarter(plain.b, under.b), 255 },
                     3))
        << Describe(faded) << " over " << Describe(under);

    const QV_Point mark3d = OpaquePixel("mesh_type_converted3d");
    EXPECT_TRUE(SameColor(ViewPixel(TypeX(extruded) + mark3d.x, TypeY(extruded) + mark3d.y),
                          PicturePixel("mesh_type_converted3d", mark3d.x, mark3d.y)))
        << "a vector layer drawn in 3D has its own picture";

    const rgb_color dot{ 192, 0, 0, 255 };
    for (const KavoLayer* layer : { static_cast<KavoLayer*>(flat), static_cast<KavoLayer*>(image) }) {
        for (int32_t i = 0; i < 9; ++i)
            EXPECT_TRUE(SameColor(ViewPixel(TypeX(layer) + i % 3, TypeY(layer) + i / 3), dot)) << layer->Name() << i;
        EXPECT_FALSE(SameColor(ViewPixel(TypeX(layer) + 3, TypeY(layer) + 3), dot)) << "3 x 3 only";
    }
    // The extruded layer is a vector layer too, so its missing dot shows that the 3D mode decides
    // and not the layer type alone.
    EXPECT_FALSE(SameColor(ViewPixel(TypeX(extruded), TypeY(extruded)), dot)) << "not flat";
    EXPECT_FALSE(SameColor(ViewPixel(TypeX(group), TypeY(group)), dot)) << "only vector and image layers";
}

TEST_F(LayerRows, GroupsShowTheirTriangleByTheExpandedFlag)
{
    // Both groups have a child, so the expanded flag is the only thing that can choose the
    // picture.
    GroupLayer* open = NewGroup("open", { "child" });
    GroupLayer* closed = NewGroup("closed", { "child" });
    closed->Expand(false);
    Build({ open, closed, NewVector("current") });
    const int32_t m = fView->Margin();
    // The triangle starts one margin after the eye. Both groups are at the top level, so no indent
    // is added.
    const int32_t x = 2 * m + GetResourceImage("visible_icon")->Width();
    for (const auto& [group, picture] : { std::pair{ open, "expanded" }, std::pair{ closed, "unexpanded" } }) {
        const QV_Point mark = OpaquePixel(picture);
        const int32_t y = RowTop(group) + fView->RowHeight() / 2 - GetResourceImage(picture)->Height() / 2;
        EXPECT_TRUE(SameColor(ViewPixel(x + mark.x, y + mark.y), PicturePixel(picture, mark.x, mark.y))) << picture;
    }
}

TEST_F(LayerRows, NamesTakeTheirColourAndFontFromTheLayersState)
{
    // The names are all the same so that InkOf can compare whole rows; any difference must then
    // come from colour, font or background.
    KavoLayer* plain = NewVector("Wwwwwwww");
    KavoLayer* renderOnly = NewVector("Wwwwwwww");
    KavoLayer* editOnly = NewVector("Wwwwwwww");
    MeshLayer* keyedOff = NewVector("Wwwwwwww");
    KavoLayer* current = NewVector("Wwwwwwww");
    Build({ plain, renderOnly, editOnly, keyedOff, current });
    renderOnly->SetRenderOnly(true);
    editOnly->SetEditOnly(true);
    keyedOff->fVisibility.SetValue(0, false);
    fDocument.SetCurFrame(0);
    fView->Redraw();
    const rgb_color text = InterfaceColor(IC_TEXT);
    // Halfway between the fixture's text colour and its disabled one: 1 and 201 give 101, and
    // likewise 102 and 103 for the other channels.
    const rgb_color dim{ 101, 102, 103, 255 };
    struct Case {
        const KavoLayer* layer;
        rgb_color color;
    } cases[] = {
        { plain, text },
        { renderOnly, dim },
        { editOnly, dim },
        { keyedOff, dim },
        { current, InterfaceColor(IC_SELECTED_TEXT) },
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(NameShows(c.layer, c.color)) << RowTop(c.layer);
        // Each row is also searched for the colour it must not have: the dimmed one for the plain
        // layer, the text colour for the others. Finding the right colour alone would not rule out
        // a mixture of both.
        const rgb_color other = SameColor(c.color, text) ? dim : text;
        EXPECT_FALSE(NameShows(c.layer, other)) << RowTop(c.layer);
    }

    // Edit-only names take the standard font, render-only ones the third: with the dim colour
    // made the text colour, the edit-only name looks as the plain one does.
    InterfaceColor(IC_DISABLED_TEXT) = text;
    fView->Redraw();
    // Mixing two equal colours gives the same colour, so the dimmed names now match the plain one
    // in colour and only the font can still tell them apart.
    EXPECT_EQ(InkOf(editOnly), InkOf(plain));
    EXPECT_NE(InkOf(renderOnly), InkOf(plain));
    // The current layer's large font shows in the content width its name gives.
    const std::string wide(40, 'W');
    current->SetName(wide.c_str());
    fView->Redraw();
    EXPECT_EQ(fView->ContentWidth(), NameX(current) + LargeFont()->TextWidth(wide.c_str()) + fView->Margin());
    // If both fonts measured the name alike, the width above could not tell which one was used.
    EXPECT_NE(LargeFont()->TextWidth(wide.c_str()), PlainFont()->TextWidth(wide.c_str()));
}
