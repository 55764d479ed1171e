// The layer preview and the Insert Object dialog: the preview's size and drawing, the list of
// the source's layers, and what inserting the chosen layer does to both documents. Sources are
// built, written and read back as the main window reads them; modal runs are driven by queued
// native events.
#include "app/dialogs/insertlayerdlog.h"

#include "app/dialogs/layerpreview.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/widgets/lists/qv_textlist.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/styles/k_style.h"
#include "tests/framework/gui/dialogs/dialogtestsupport.h"
#include "tests/lib_kavo/vector_fixtures.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace dialogtest;

namespace {

// The three colours differ clearly from one another and from the near-black that PlacePreview
// fills in, so a single pixel tells whether background, shape, frame or nothing was drawn there.
constexpr rgb_color kBack { 20, 40, 60, 255 };
constexpr rgb_color kSquareFill { 250, 200, 0, 255 };
constexpr rgb_color kOutline { 200, 0, 0, 255 };

// The fill is set as a key at frame 0. The returned pointer lets a test compare a shape's linked
// style by identity instead of by name.
K_Style* AddStyle(KavoDoc& doc, const char* name, rgb_color fill = rgb_color { 128, 128, 128, 255 })
{
    auto* style = new K_Style;
    style->fName = name;
    style->fFillCol.SetValue(0, fill);
    doc.AddStyle(style);
    return style;
}

// A vector layer with one filled square per entry, each inheriting the styles named (empty:
// none), the square of the first filled with kSquareFill.
MeshLayer* AddVectorLayer(KavoDoc& doc, const char* name,
                          const std::vector<std::pair<const char*, const char*>>& styles = { { "", "" } })
{
    auto* layer = new MeshLayer;
    layer->SetName(name);
    // Each further square starts 0.1 to the right of the last, so two entries begin at -0.5 and
    // -0.4 and overlap. Shape indices follow the order of the entries, which the style tests rely
    // on when they fetch shape 0 and shape 1.
    float x = -0.5f;
    for (const auto& pair : styles) {
        K_Shape* shape = test::ShapeOver(layer->Mesh(), test::Square(layer->Mesh(), x, -0.5f, 1.0f), true);
        shape->fHasOutline = false;
        shape->fMyStyle.fFillCol.SetValue(0, kSquareFill);
        // Only the names are set here. The pointers fInheritedStyle and fInheritedStyle2 are left
        // alone; it is up to the document to resolve them from the names.
        shape->fInheritedStyleName.Set(pair.first);
        shape->fInheritedStyleName2.Set(pair.second);
        x += 0.1f;
    }
    doc.AddLayer(layer);
    return layer;
}

// The document as the main window gets it: written and read back.
std::unique_ptr<KavoDoc> ReadBack(KavoDoc& doc)
{
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns one.
    std::unique_ptr<KavoDoc> copy = doc.CopyThroughMemory(nullptr);
    EXPECT_NE(copy, nullptr);
    return copy;
}

// 1280 x 720 with three top-level layers: Bob uses Skin (and Hair as a second style), Plain uses
// no style and Box is a plain filled square; the style Unused is used by none.
std::unique_ptr<KavoDoc> ThreeLayerSource()
{
    // The document built here dies on return; callers get only the copy that was read back. Bob,
    // Plain and Box are layers 0, 1 and 2, while the dialog lists them in reverse, so list item 2
    // is Bob.
    KavoDoc doc;
    doc.SetShape(1280, 720);
    doc.SetBackCol(kBack);
    AddStyle(doc, "Skin", rgb_color { 255, 200, 180, 255 });
    AddStyle(doc, "Hair", rgb_color { 90, 50, 10, 255 });
    AddStyle(doc, "Unused");
    AddVectorLayer(doc, "Bob", { { "Skin", "" }, { "", "Hair" } });
    AddVectorLayer(doc, "Plain");
    AddVectorLayer(doc, "Box");
    // The layers are stored hidden, so a test that finds them visible after constructing the
    // dialog knows that the constructor switched them on.
    for (KavoLayer* layer : doc.fLayers)
        layer->visible = false;
    return ReadBack(doc);
}

// With a single layer, item 0 of the list and layer 0 of the source are the same layer, so tests
// that use this source need no index conversion.
std::unique_ptr<KavoDoc> SingleLayerSource()
{
    KavoDoc doc;
    doc.SetShape(720, 534);
    AddVectorLayer(doc, "Only");
    return ReadBack(doc);
}

std::vector<std::string> ListItems(const QV_TextList& list)
{
    std::vector<std::string> items;
    for (int32_t i = 0; i < list.CountItems(); ++i)
        items.push_back(list.ItemAt(i)->Buffer());
    return items;
}

std::vector<std::string> StyleNames(const KavoDoc& doc)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < doc.CountStyles(); ++i)
        names.push_back(doc.Style(i)->fName.Buffer());
    return names;
}

std::vector<std::string> LayerNames(const std::vector<KavoLayer*>& layers)
{
    std::vector<std::string> names;
    for (const KavoLayer* layer : layers)
        names.push_back(layer->Name());
    return names;
}

// Without a window, as the main window inserts the only layer of a source.
KavoLayer* InsertItem(KavoDoc& target, KavoDoc& source, int32_t item)
{
    // Drives the dialog without a modal loop. UpdateWidgets(false) fills the list and selects item
    // 0, so the wanted item must be selected after it; UpdateWidgets(true) then does the
    // insertion. The item counts from the front layer, not from layer 0. The result is null when
    // nothing was inserted, and a returned layer outlives the dialog because the target holds it.
    InsertLayerDlog dialog(&target, &source, nullptr);
    dialog.UpdateWidgets(false);
    dialog.List()->SetSelItem(item, false);
    dialog.UpdateWidgets(true);
    return dialog.Inserted();
}

// Compares pointers, not names: a style of the same name in another document does not count.
bool OwnsStyle(const KavoDoc& doc, const K_Style* style)
{
    return std::find(doc.fStyles.begin(), doc.fStyles.end(), style) != doc.fStyles.end();
}

// What a drawing layer saw of its context while it drew.
class ProbeLayer : public MeshLayer {
public:
    // Records everything before it calls the base class, so the values are those the caller passed
    // in. A null drawMode or editState is recorded as -1, which keeps it apart from a real 0.
    void Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
              KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings) override
    {
        ++fDraws;
        fDoc = doc;
        fFlags = graphics->fDrawing.QualityFlags();
        fGlobalFlags = KavoGlobals::QualityFlags;
        fViewMode = graphics->fViewMode;
        fPenWidth = graphics->fPenWidth;
        fDrawMode = drawMode ? *drawMode : -1;
        fEditState = editState ? *editState : -1;
        fCurrentLayer = currentLayer;
        fSettings = settings;
        fScratchWidth = scratch.width;
        fScratchHeight = scratch.height;
        fScratchDepth = scratch.depth;
        MeshLayer::Draw(doc, graphics, scratch, drawMode, currentLayer, editState, settings);
    }
    int32_t fDraws = 0;
    KavoDoc* fDoc = nullptr;
    int32_t fFlags = -1;
    int32_t fGlobalFlags = -1;
    int32_t fViewMode = -1;
    int32_t fPenWidth = -1;
    int32_t fDrawMode = -1;
    int32_t fEditState = -1;
    // This and fSettings start out non-null because the test expects null for both: a null found
    // afterwards proves that Draw ran and was passed one. The made-up address 1 is only ever
    // compared, never dereferenced.
    KavoLayer* fCurrentLayer = this;
    RenderSettings* fSettings = reinterpret_cast<RenderSettings*>(1);
    int32_t fScratchWidth = 0;
    int32_t fScratchHeight = 0;
    int32_t fScratchDepth = 0;
};

// The quality flags are global and one test overwrites them, so they are saved and restored around
// each test. The outline colour is set to a known value after the base class has set up, so that
// the frame's pixels can be compared with kOutline.
class InsertObject : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        fSavedFlags = KavoGlobals::QualityFlags;
        InterfaceColor(IC_WIDGET_OUTLINE) = kOutline;
    }
    void TearDown() override
    {
        KavoGlobals::QualityFlags = fSavedFlags;
        DialogTest::TearDown();
    }

    // A preview of 120 x 60 at (10, 20) of the window's bottom layer.
    LayerPreview* PlacePreview()
    {
        auto* preview = new LayerPreview;
        preview->SetSize(120, 60);
        preview->MoveTo(10, 20);
        fBottom->AddView(preview);
        // The back image is filled after the view has been added, so whatever adding it may have
        // drawn is wiped. From here on, a pixel that still has this colour was not touched by the
        // preview.
        QV_PixelBuffer pixels;
        fBottom->BackImage().GetPixelBuffer(pixels);
        FillImage(pixels, rgb_color { 1, 1, 1, 255 });
        return preview;
    }

    // A press and a release at a point of the view.
    static void InjectClickAt(QV_Wnd* window, const QV_View* view, QV_Point point)
    {
        // The point is given in the view's own coordinates, but a native event carries window
        // coordinates. Press and release use the same point and carry the window's native id, so
        // that the event is addressed to the dialog's window and not to the one behind it.
        const QV_Point at = view->LocalToWindow(point);
        for (Platform::NativeEventKind kind : { Platform::NATIVE_MOUSE_DOWN, Platform::NATIVE_MOUSE_UP }) {
            Platform::NativeEvent event = Mouse(kind, at.x, at.y);
            event.window = window->NativeId();
            Platform::InjectNativeEvent(event);
        }
    }

    int32_t fSavedFlags = 0;
};

// Runs a hook once the dialog shows its values, inside the modal loop.
class HookedDialog : public InsertLayerDlog {
public:
    using Hook = std::function<void(HookedDialog&)>;
    HookedDialog(KavoDoc* target, KavoDoc* source, QV_Wnd* window, KavoLayer** inserted, Hook hook)
        : InsertLayerDlog(target, source, window, inserted), fHook(std::move(hook))
    {
    }
    // The base class runs first, so the hook finds the list filled. It is skipped when toValues is
    // true, the pass that stores the result on OK.
    void UpdateWidgets(bool toValues) override
    {
        InsertLayerDlog::UpdateWidgets(toValues);
        if (!toValues && fHook) {
            // The hook is moved out and cleared before it runs, so it runs once even if something
            // it does calls UpdateWidgets(false) again.
            Hook hook = std::move(fHook);
            fHook = nullptr;
            hook(*this);
        }
    }
    Hook fHook;
};

} // namespace

TEST_F(InsertObject, ThePreviewTakesTheSourceFramesShapeAtAHeightOf256BesideASquareList)
{
    // The width is 256 times the frame's width over its height, rounded down: 1280 * 256 / 720 =
    // 455.1 gives 455, and 720 * 256 / 534 = 345.2 gives 345. The extreme shapes show the limits:
    // 100000 x 1 stops at kMaxPreviewWidth, and 1 x 100000, which would come to 0, is raised to 1.
    struct Case {
        int32_t width, height, previewWidth;
    } cases[] = {
        { 1280, 720, 455 },
        { 720, 534, 345 },
        { 256, 256, 256 },
        // Shapes no window holds are kept within reach.
        { 100000, 1, InsertLayerDlog::kMaxPreviewWidth },
        { 1, 100000, 1 },
    };
    for (const Case& c : cases) {
        KavoDoc target, source;
        source.SetShape(c.width, c.height);
        InsertLayerDlog dialog(&target, &source, nullptr);
        EXPECT_EQ(dialog.Preview()->Width(), c.previewWidth) << c.width << " x " << c.height;
        EXPECT_EQ(dialog.Preview()->Height(), 256);
        EXPECT_EQ(dialog.List()->Width(), 256);
        EXPECT_EQ(dialog.List()->Height(), 256);
    }
    EXPECT_EQ(InsertLayerDlog::PreviewWidth(720, 534), 345);
    // A height of 0 cannot be divided by, so this case bypasses the ratio and gives a width equal
    // to the fixed height.
    EXPECT_EQ(InsertLayerDlog::PreviewWidth(1280, 0), 256) << "no frame: square";
}

TEST_F(InsertObject, ConstructionPutsTheSourceAtFrameOneAndShowsItsTopLevelLayers)
{
    std::unique_ptr<KavoDoc> source = ThreeLayerSource();
    ASSERT_EQ(source->CountLayers(), 3);
    // Frame 12 is set first so that finding frame 1 afterwards can only be the constructor's
    // doing.
    source->SetCurFrame(12);
    KavoDoc target;
    InsertLayerDlog dialog(&target, source.get(), nullptr);
    EXPECT_EQ(dialog.fTitle, QV_String("Insert Object"));
    EXPECT_EQ(dialog.fName, QV_String("InsertLayerDlog"));
    EXPECT_EQ(source->CurFrame(), 1);
    for (KavoLayer* layer : source->fLayers)
        EXPECT_TRUE(layer->IsVisible()) << layer->Name();
}

TEST_F(InsertObject, TheListShowsTheFrontLayerFirstAndEachItemPreviewsItsLayer)
{
    std::unique_ptr<KavoDoc> source = ThreeLayerSource();
    KavoDoc target;
    InsertLayerDlog dialog(&target, source.get(), nullptr);
    // Without a window, filling the list selects item 0 but leaves the preview empty; here the
    // preview gets its layer only when the list's change message arrives, which the loop below
    // delivers by hand.
    dialog.UpdateWidgets(false);
    EXPECT_EQ(ListItems(*dialog.List()), (std::vector<std::string> { "Box", "Plain", "Bob" }));
    EXPECT_EQ(dialog.List()->fSelected, 0);
    EXPECT_EQ(dialog.Preview()->fLayer, nullptr) << "outside a window nothing is shown yet";
    // A second call has to clear the list before filling it, otherwise it would hold six items.
    dialog.UpdateWidgets(false);
    EXPECT_EQ(dialog.List()->CountItems(), 3) << "filled afresh";

    for (int32_t item = 0; item < 3; ++item) {
        dialog.List()->SetSelItem(item, false);
        QV_Message changed(InsertLayerDlog::kListMessage);
        dialog.HandleMessage(&changed);
        EXPECT_EQ(dialog.Preview()->fDoc, source.get());
        // The list runs from front to back and the layers from back to front, hence 3 - item - 1:
        // item 0 shows layer 2 (Box) and item 2 shows layer 0 (Bob).
        EXPECT_EQ(dialog.Preview()->fLayer, source->Layer(3 - item - 1)) << item;
    }
}

TEST_F(InsertObject, APreviewDrawsTheLayerAsTheCanvasDoesWithFlagsOfItsOwn)
{
    KavoDoc doc;
    auto* probe = new ProbeLayer;
    doc.AddLayer(probe);
    // 1646 is 0x66E, which equals neither of the flag values expected below. The probe must
    // therefore see flags that the preview set on its own graphics context, while the global value
    // reads 1646 both during the draw and after it.
    KavoGlobals::QualityFlags = 1646;
    for (bool smooth : { true, false }) {
        LayerPreview* preview = PlacePreview();
        preview->fDoc = &doc;
        preview->fLayer = probe;
        preview->fSmooth = smooth;
        // One probe serves both passes, so its counter starts again; the check for exactly one
        // draw would otherwise fail on the second pass.
        probe->fDraws = 0;
        preview->Invalidate();
        EXPECT_EQ(probe->fDraws, 1);
        // The two values differ in the single bit 0x100, which is set when fSmooth is true.
        EXPECT_EQ(probe->fFlags, smooth ? 0x7EC : 0x6EC) << smooth;
        EXPECT_EQ(probe->fGlobalFlags, 1646) << "the script-visible flags stay";
        EXPECT_EQ(KavoGlobals::QualityFlags, 1646);
        EXPECT_EQ(probe->fDoc, &doc);
        EXPECT_EQ(probe->fViewMode, VIEW_FRAME);
        EXPECT_EQ(probe->fPenWidth, 5);
        EXPECT_EQ(probe->fDrawMode, 4);
        EXPECT_EQ(probe->fEditState, 0);
        EXPECT_EQ(probe->fCurrentLayer, nullptr);
        EXPECT_EQ(probe->fSettings, nullptr);
        // The scratch buffer has the preview's own size, 120 x 60, and not that of the document or
        // of the window.
        EXPECT_EQ(probe->fScratchWidth, 120);
        EXPECT_EQ(probe->fScratchHeight, 60);
        EXPECT_EQ(probe->fScratchDepth, 32);
        // The view is taken out of the window's layer before it is deleted, so the layer keeps no
        // pointer to it, and the next pass can place a new preview at the same spot.
        fBottom->RemoveView(preview);
        delete preview;
    }
    EXPECT_TRUE(LayerPreview().fSmooth) << "smooth unless told";
}

TEST_F(InsertObject, APreviewFillsTheBackgroundWithoutAlphaDrawsTheLayerCentredAndFramesItself)
{
    KavoDoc doc;
    doc.SetBackCol(kBack);
    MeshLayer* layer = AddVectorLayer(doc, "Box");
    LayerPreview* preview = PlacePreview();
    // The sample point lies inside the preview, at its (40, 30), so it would change if an empty
    // preview drew its background.
    const rgb_color untouched = Pixel(50, 50);

    preview->Invalidate();
    EXPECT_TRUE(clicktest::SameColor(Pixel(50, 50), untouched)) << "no document, nothing drawn";

    preview->fDoc = &doc;
    preview->Invalidate();
    // The document's background is opaque (alpha 255), but the preview is expected to write its
    // colour with alpha 0.
    const rgb_color background { kBack.r, kBack.g, kBack.b, 0 };
    // The preview's (x, y) is the window's (10 + x, 20 + y).
    EXPECT_TRUE(clicktest::SameColor(Pixel(10 + 60, 20 + 30), background))
        << "no layer: the background only, " << clicktest::Describe(Pixel(70, 50));
    // At 120 x 60 the last column is 119 and the last row is 59. The fifth point, halfway along
    // the top edge, shows that the frame is a line and not just four corners.
    for (QV_Point corner : { QV_Point(0, 0), QV_Point(119, 0), QV_Point(0, 59), QV_Point(119, 59), QV_Point(60, 0) })
        EXPECT_TRUE(clicktest::SameColor(Pixel(10 + corner.x, 20 + corner.y), kOutline)) << corner.x << "," << corner.y;
    EXPECT_TRUE(clicktest::SameColor(Pixel(9, 19), untouched)) << "nothing outside the view";

    // The square (-0.5 .. 0.5) of a frame two units high covers the middle half of the height.
    preview->fLayer = layer;
    // Sixty pixels for two units make 30 pixels per unit, so the square spans 30 pixels around the
    // centre (60, 30): x from 45 to 75 and y from 15 to 45. The point (48, 42) is therefore
    // inside, while (60, 5) and (15, 30) are outside. Column 0 is the frame and column 1 is
    // already background.
    preview->Invalidate();
    EXPECT_TRUE(clicktest::SameColor(Pixel(10 + 60, 20 + 30), kSquareFill)) << clicktest::Describe(Pixel(70, 50));
    EXPECT_TRUE(clicktest::SameColor(Pixel(10 + 60 - 12, 20 + 30 + 12), kSquareFill));
    EXPECT_TRUE(clicktest::SameColor(Pixel(10 + 60, 20 + 5), background)) << "above the square";
    EXPECT_TRUE(clicktest::SameColor(Pixel(10 + 15, 20 + 30), background)) << "left of the square";
    EXPECT_TRUE(clicktest::SameColor(Pixel(10, 20 + 30), kOutline)) << clicktest::Describe(Pixel(10, 50));
    EXPECT_TRUE(clicktest::SameColor(Pixel(11, 20 + 30), background)) << "one pixel wide";

    // Render aims at the back image again and draws the same.
    QV_PixelBuffer pixels;
    // The image is wiped first, so the colours checked afterwards must come from the Render call
    // and not from the earlier Invalidate.
    fBottom->BackImage().GetPixelBuffer(pixels);
    FillImage(pixels, untouched);
    preview->Render();
    EXPECT_TRUE(clicktest::SameColor(Pixel(10 + 60, 20 + 30), kSquareFill));
    EXPECT_TRUE(clicktest::SameColor(Pixel(10 + 60, 20 + 5), background));
}

TEST_F(InsertObject, AShownDialogPreviewsTheFrontLayerAndOkInsertsTheClickedOneAndTellsTheWindow)
{
    std::unique_ptr<KavoDoc> source = ThreeLayerSource();
    KavoDoc target;
    KavoLayer* inserted = nullptr;
    KavoLayer* plain = source->Layer(1);
    KavoLayer* box = source->Layer(2);
    KavoLayer* shownFirst = nullptr;
    KavoLayer* shownAfterClick = nullptr;
    bool framed = false;
    // The hook runs inside the modal loop and queues its steps in the order they must happen: a
    // click on the list, a look at the result, then a click on OK. What it sees is copied into
    // locals of the test, because the checks run only after DoModal has returned.
    auto* dialog = new HookedDialog(&target, source.get(), fWindow, &inserted, [&](HookedDialog& shown) {
        QV_Wnd* window = shown.Window();
        shownFirst = shown.Preview()->fLayer;
        QV_TextList* list = shown.List();
        // Row 1 is Plain. Aiming at half a line height below the row's top keeps the click clear
        // of the neighbouring rows.
        InjectClickAt(window, list, QV_Point(10, list->LineTop(1) + list->LineHeight() / 2));
        // Posted, not called directly: the click above is only queued at this point, so reading
        // the preview now would still give Box. The call also has to come before the OK click,
        // while the dialog is still open.
        PostCall(window, [&] {
            shownAfterClick = shown.Preview()->fLayer;
            QV_PixelBuffer pixels;
            shown.BackImage().GetPixelBuffer(pixels);
            const QV_Rect rect = shown.Preview()->WindowRect();
            framed = clicktest::SameColor(GetImagePixel(pixels, rect.left, rect.top), kOutline) &&
                     clicktest::SameColor(GetImagePixel(pixels, rect.right, rect.bottom), kOutline);
        });
        InjectClick(window, shown.fDefaultButton);
        PostSafetyEnd(window);
    });
    // Messages that arrived before the dialog ran are dropped, so a 1005 or 1006 found later was
    // sent during the modal run.
    fApp.fWhats.clear();
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    EXPECT_EQ(shownFirst, box) << "item 0, the front layer";
    EXPECT_EQ(shownAfterClick, plain);
    EXPECT_TRUE(framed) << "the preview was drawn in the dialog";
    EXPECT_EQ(inserted, plain);
    EXPECT_EQ(source->CountLayers(), 2);
    ASSERT_EQ(target.CountLayers(), 1);
    EXPECT_EQ(target.Layer(0), plain);
    const std::vector<int32_t> told(fApp.fWhats.begin(), fApp.fWhats.end());
    // The search for 1006 starts where 1005 was found, which checks the order of the two as well
    // as their presence.
    const auto at1005 = std::find(told.begin(), told.end(), 1005);
    ASSERT_NE(at1005, told.end());
    EXPECT_NE(std::find(at1005, told.end(), 1006), told.end()) << "1005, then 1006";
}

TEST_F(InsertObject, CancelInsertsNothingAndASourceWithoutLayersGivesAnEmptyListThatInsertsNothing)
{
    std::unique_ptr<KavoDoc> source = ThreeLayerSource();
    KavoDoc target;
    target.AddLayer(new MeshLayer);
    // Gives the target an undo step to lose. Inserting a layer empties the undo history, so
    // IsUndoable still being true shows that neither Cancel nor the empty list changed the target.
    target.PrepUndo(target.Layer(0));
    KavoLayer* inserted = nullptr;
    auto* dialog = new HookedDialog(&target, source.get(), fWindow, &inserted, [&](HookedDialog& shown) {
        InjectClick(shown.Window(), shown.fCancelButton);
        PostSafetyEnd(shown.Window());
    });
    EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
    EXPECT_EQ(inserted, nullptr);
    EXPECT_EQ(source->CountLayers(), 3);
    EXPECT_EQ(target.CountLayers(), 1);
    EXPECT_TRUE(target.IsUndoable());

    KavoDoc empty;
    InsertLayerDlog emptyDialog(&target, &empty, nullptr);
    emptyDialog.UpdateWidgets(false);
    EXPECT_EQ(emptyDialog.List()->CountItems(), 0);
    // With no items there is no selected layer to move; the OK pass must then leave both the
    // target and its undo history as they were.
    emptyDialog.UpdateWidgets(true);
    EXPECT_EQ(emptyDialog.Inserted(), nullptr);
    EXPECT_EQ(target.CountLayers(), 1);
    EXPECT_TRUE(target.IsUndoable()) << "nothing inserted, nothing changed";
}

TEST_F(InsertObject, TheLayerStartsAtTheTargetsCurrentFrame)
{
    // When the target stands at a frame above 1, the layer gets the offset 1 - frame, so frame 30
    // gives -29. Its source frame 0 then reads as -29, or as 30 - 29 = 1 where making it current
    // moved it to the target's frame. At frames 0 and 1 no offset and no extra visibility key are
    // needed.
    struct Case {
        int32_t frame;
        bool keyed;
        bool withCurrentLayer;
        // The layer frame right after inserting: the source's frame 0 under the new offset, or
        // the target's frame where making it current moved it there.
        int32_t layerFrame;
    } cases[] = { { 30, true, true, -29 }, { 30, true, false, 1 }, { 0, false, true, 0 }, { 1, false, false, 1 } };
    for (const Case& c : cases) {
        std::unique_ptr<KavoDoc> source = SingleLayerSource();
        KavoLayer* layer = source->Layer(0);
        // The key at the layer's own frame 10 serves as a landmark: with an offset of -29 it must
        // turn up at target frame 39, which the end of the loop checks.
        layer->fTranslation.SetValue(10, QV_Vector3(1.0f, 0.0f, 0.0f));
        KavoDoc target;
        if (c.withCurrentLayer)
            target.SetSelLayer(AddVectorLayer(target, "Own"));
        target.SetCurFrame(c.frame);
        ASSERT_EQ(InsertItem(target, *source, 0), layer);
        EXPECT_EQ(layer->CurFrame(), c.layerFrame) << c.frame << " " << c.withCurrentLayer;
        if (!c.keyed) {
            EXPECT_EQ(layer->fVisibility.CountKeys(), 1) << c.frame;
            EXPECT_EQ(layer->TimingOffset(), 0) << c.frame;
            continue;
        }
        // The two keys hide the layer at its own frame 0 and show it from its frame 1. Under the
        // offset -29 these are target frames 29 and 30, so the layer stays hidden until the frame
        // at which it was inserted.
        ASSERT_EQ(layer->fVisibility.CountKeys(), 2);
        EXPECT_EQ(layer->fVisibility.GetKeyWhen(0), 0);
        EXPECT_FALSE(layer->fVisibility.GetValue(0));
        EXPECT_EQ(layer->fVisibility.GetKeyWhen(1), 1);
        EXPECT_TRUE(layer->fVisibility.GetValue(1));
        EXPECT_EQ(layer->TimingOffset(), -29);
        EXPECT_FALSE(layer->IsVisibleAtFrame(&target, false, false, 29));
        EXPECT_TRUE(layer->IsVisibleAtFrame(&target, false, false, 30));
        target.SetCurFrame(39);
        EXPECT_EQ(layer->CurFrame(), 10);
        EXPECT_FLOAT_EQ(layer->fTranslation.Value().x, 1.0f) << "its own frame 10 falls on 39";
    }
}

TEST_F(InsertObject, AnActionOpenOnTheLayerKeepsItsTimingOffset)
{
    std::unique_ptr<KavoDoc> source = SingleLayerSource();
    KavoLayer* layer = source->Layer(0);
    layer->ActivatePose("walk", true);
    KavoDoc target;
    target.SetCurFrame(30);
    ASSERT_EQ(InsertItem(target, *source, 0), layer);
    // Without the open action, inserting at frame 30 would have given -29, as in the test above.
    EXPECT_EQ(layer->timingOffset, 0);
}

TEST_F(InsertObject, TheStylesTheLayerUsesArriveRenamedAndTheRestStay)
{
    // A copied style is named after the layer and the style, as in "Bob - Skin". If the target
    // already has that name, a number is added, counting up from 2 until the name is free: with
    // "Bob - Skin" and "Bob - Skin 2" present, the copy becomes "Bob - Skin 3".
    struct Case {
        std::vector<const char*> present;
        const char* skin;
    } cases[] = {
        { {}, "Bob - Skin" },
        { { "Bob - Skin" }, "Bob - Skin 2" },
        { { "Bob - Skin", "Bob - Skin 2" }, "Bob - Skin 3" },
    };
    for (const Case& c : cases) {
        std::unique_ptr<KavoDoc> source = ThreeLayerSource();
        KavoDoc target;
        for (const char* name : c.present)
            AddStyle(target, name);
        KavoLayer* bob = InsertItem(target, *source, 2);
        ASSERT_NE(bob, nullptr);
        ASSERT_STREQ(bob->Name(), "Bob");
        // The target's own styles keep their places and the copies follow. The source is walked
        // from its last style to its first, so Hair comes before Skin; Unused is passed over
        // because no shape of Bob names it.
        std::vector<std::string> expected(c.present.begin(), c.present.end());
        // From the last style to the first.
        expected.push_back("Bob - Hair");
        expected.push_back(c.skin);
        EXPECT_EQ(StyleNames(target), expected);

        K_Mesh& mesh = static_cast<MeshLayer*>(bob)->Mesh();
        K_Shape* skinned = mesh.GetShape(0);
        K_Shape* haired = mesh.GetShape(1);
        EXPECT_EQ(skinned->fInheritedStyleName, QV_String(c.skin));
        EXPECT_EQ(haired->fInheritedStyleName2, QV_String("Bob - Hair"));
        ASSERT_NE(skinned->fInheritedStyle, nullptr);
        // The pointer must lead to the target's style, not merely to one of the right name; one
        // that still led to the source's Skin would dangle once the source is deleted.
        EXPECT_EQ(skinned->fInheritedStyle, target.Style(c.skin));
        EXPECT_EQ(haired->fInheritedStyle2, target.Style("Bob - Hair"));
        EXPECT_TRUE(clicktest::SameColor(skinned->fInheritedStyle->fFillCol.Value(), rgb_color { 255, 200, 180, 255 }))
            << "a copy of Skin";
        EXPECT_EQ(target.Style("Bob - Unused"), nullptr);
        EXPECT_EQ(source->CountStyles(), 3) << "the source keeps its own";
    }
}

TEST_F(InsertObject, ANewNameThatAnotherStyleOfTheSourceHasKeepsEachShapeWithItsOwnStyle)
{
    // Skin is renamed to "Bob - Skin", the very name the second shape already uses for another
    // style. Renaming shapes style by style would then catch the first shape twice: Skin becomes
    // "Bob - Skin", and the next step turns that into "Bob - Bob - Skin". The red and blue fills
    // show which style each shape really ended up with.
    KavoDoc built;
    AddStyle(built, "Bob - Skin", rgb_color { 0, 0, 255, 255 });
    AddStyle(built, "Skin", rgb_color { 255, 0, 0, 255 });
    AddVectorLayer(built, "Bob", { { "Skin", "" }, { "Bob - Skin", "" } });
    AddVectorLayer(built, "Other");
    std::unique_ptr<KavoDoc> source = ReadBack(built);
    KavoDoc target;
    auto* bob = static_cast<MeshLayer*>(InsertItem(target, *source, 1));
    ASSERT_NE(bob, nullptr);
    K_Shape* first = bob->Mesh().GetShape(0);
    K_Shape* second = bob->Mesh().GetShape(1);
    EXPECT_EQ(first->fInheritedStyleName, QV_String("Bob - Skin"));
    EXPECT_EQ(second->fInheritedStyleName, QV_String("Bob - Bob - Skin"));
    ASSERT_NE(first->fInheritedStyle, nullptr);
    ASSERT_NE(second->fInheritedStyle, nullptr);
    EXPECT_TRUE(clicktest::SameColor(first->fInheritedStyle->fFillCol.Value(), rgb_color { 255, 0, 0, 255 }));
    EXPECT_TRUE(clicktest::SameColor(second->fInheritedStyle->fFillCol.Value(), rgb_color { 0, 0, 255, 255 }));
    EXPECT_EQ(target.CountStyles(), 2);
}

TEST_F(InsertObject, TheTargetRelinksEveryStyleReference)
{
    std::unique_ptr<KavoDoc> source = SingleLayerSource();
    KavoDoc target;
    K_Style* ink = AddStyle(target, "Ink");
    MeshLayer* own = AddVectorLayer(target, "Own", { { "Ink", "" } });
    // The pointer is cleared while the name "Ink" stays, so it can only come back if the insertion
    // resolves the styles of the target's own layers too, and not just those of the new layer.
    own->Mesh().GetShape(0)->fInheritedStyle = nullptr;
    target.SetSelLayer(own);
    InsertItem(target, *source, 0);
    EXPECT_EQ(own->Mesh().GetShape(0)->fInheritedStyle, ink);
}

TEST_F(InsertObject, TheLayerLandsInFrontOfTheCurrentLayerAndBecomesCurrent)
{
    {
        // Inside a group: in that group, directly in front of the current layer.
        std::unique_ptr<KavoDoc> source = SingleLayerSource();
        KavoDoc target;
        auto* group = new GroupLayer;
        group->SetName("Group");
        auto* back = new MeshLayer;
        back->SetName("Back");
        auto* front = new MeshLayer;
        front->SetName("Front");
        group->AddLayer(back);
        group->AddLayer(front);
        target.AddLayer(group);
        target.SetSelLayer(back);
        KavoLayer* layer = InsertItem(target, *source, 0);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->Parent(), group);
        EXPECT_EQ(layer->Document(), &target);
        // Later entries lie further in front, so "directly in front of Back" means the place right
        // after it and before Front. The top-level count stays at 1 because the new layer went
        // into the group.
        EXPECT_EQ(LayerNames(group->fLayers), (std::vector<std::string> { "Back", "Only", "Front" }));
        EXPECT_EQ(target.CountLayers(), 1);
        EXPECT_EQ(target.fSelLayer, layer);
        EXPECT_TRUE(target.IsLayerValid(layer));
    }
    // The new layer goes to the index after the current one: current 1 puts it at 2, and current 2
    // appends it. With no current layer (-1) it goes to index 0, behind everything else.
    struct Case {
        int32_t current;
        std::vector<std::string> order;
    } cases[] = {
        { 1, { "A", "B", "Only", "C" } },
        { 2, { "A", "B", "C", "Only" } },
        { -1, { "Only", "A", "B", "C" } },
    };
    for (const Case& c : cases) {
        std::unique_ptr<KavoDoc> source = SingleLayerSource();
        KavoDoc target;
        for (const char* name : { "A", "B", "C" })
            AddVectorLayer(target, name);
        target.fSelLayer = c.current < 0 ? nullptr : target.Layer(c.current);
        KavoLayer* layer = InsertItem(target, *source, 0);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(LayerNames(target.fLayers), c.order) << c.current;
        // Three layers of the target plus the inserted one. This list is kept apart from fLayers,
        // so it has to be rebuilt for the new layer to be drawn.
        EXPECT_EQ(target.fLayersByDepth.size(), 4u) << "the drawing order rebuilt";
        EXPECT_EQ(layer->Parent(), nullptr);
        EXPECT_EQ(layer->Document(), &target);
        EXPECT_EQ(target.fSelLayer, layer);
        EXPECT_TRUE(layer->IsVisible());
    }
}

TEST_F(InsertObject, InsertingEmptiesTheTargetsUndoHistoryAndMarksItChanged)
{
    std::unique_ptr<KavoDoc> source = SingleLayerSource();
    KavoDoc target;
    MeshLayer* own = AddVectorLayer(target, "Own");
    target.SetSelLayer(own);
    target.PrepUndo(own);
    // Cleared after the setup calls, so that only the insertion can set it again.
    target.fDirty = false;
    ASSERT_TRUE(target.IsUndoable());
    InsertItem(target, *source, 0);
    EXPECT_FALSE(target.IsUndoable());
    EXPECT_EQ(target.fUndoLevel, 0);
    EXPECT_TRUE(target.fDirty);
}

TEST_F(InsertObject, TheSourceGivesTheLayerUpAndDeletingItLeavesTheTargetWhole)
{
    std::unique_ptr<KavoDoc> source = ThreeLayerSource();
    // Bob is made current in the source so that giving him up also has to clear fSelLayer, which
    // would otherwise point at a layer the source no longer holds.
    source->SetSelLayer(source->Layer(0));
    KavoLayer* bob = source->Layer(0);
    KavoDoc target;
    ASSERT_EQ(InsertItem(target, *source, 2), bob);
    EXPECT_FALSE(source->IsLayerValid(bob));
    EXPECT_EQ(source->CountLayers(), 2);
    EXPECT_EQ(source->fSelLayer, nullptr) << "the source's current layer was the one that went";
    EXPECT_EQ(std::find(source->fLayersByDepth.begin(), source->fLayersByDepth.end(), bob),
              source->fLayersByDepth.end());
    EXPECT_EQ(source->CurFrame(), 0);
    // From here on the layer must stand on its own. Changing the frame, relinking, drawing and
    // writing each walk through its data, so a reference left into the deleted source would be
    // followed here.
    source.reset();

    // Everything the layer refers to now lives in the target.
    target.SetCurFrame(3);
    target.RelinkStyles();
    LayerPreview* preview = PlacePreview();
    preview->fDoc = &target;
    preview->fLayer = bob;
    preview->Invalidate();
    QV_MemStream stream;
    ASSERT_EQ(stream.Open(0), 0);
    target.WriteDocument(stream, nullptr);
    EXPECT_FALSE(stream.HasWriteError());
    // Shape 0 has its style in the first slot (Skin) and shape 1 in the second (Hair), so each is
    // checked through whichever pointer is set.
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(OwnsStyle(target, static_cast<MeshLayer*>(bob)->Mesh().GetShape(i)->fInheritedStyle ?
                                          static_cast<MeshLayer*>(bob)->Mesh().GetShape(i)->fInheritedStyle :
                                          static_cast<MeshLayer*>(bob)->Mesh().GetShape(i)->fInheritedStyle2));
}
