// QV_DockingView and QV_DockingWnd: the panel's size from the settings, its messages, floating
// into a tool window, docking, closing, the stored shape and Return and Escape while floating.
#include "framework/gui/docking/qv_dockingview.h"

#include "framework/gui/docking/qv_dockingwnd.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/tabbinglayer.h"
#include "platform/windows/platform_window.h"
#include "tests/framework/gui/viewtestsupport.h"
#include "tests/framework/gui/windowtestsupport.h"

#include <memory>

using namespace windowtest;
using viewtest::Log;
using viewtest::ProbeView;

namespace {

// The main window of these tests: keeps the messages and keys that reach it.
class OwnerWindow : public QV_Wnd {
public:
    OwnerWindow()
        : QV_Wnd(0, "Owner", true, nullptr, QV_Rect(0, 0, 639, 479))
    {
    }
    // Keeps the code and passes nothing on, so a message that gets here ends here.
    void HandleMessage(QV_Message* message) override { fMessages.push_back(message->fWhat); }
    // Records the key first, then lets the window handle it as usual.
    void KeyDown(int32_t key, int32_t modifiers) override
    {
        fKeys.push_back(key);
        QV_Wnd::KeyDown(key, modifiers);
    }
    std::vector<int32_t> fMessages;
    std::vector<int32_t> fKeys;
};

// The title is the same for all panels, while the name varies, because the name forms the settings
// keys.
class Panel : public QV_DockingView {
public:
    Panel(bool rememberSize, QV_Wnd* owner, const char* name, const QV_Rect& rect)
        : QV_DockingView("Layers", rememberSize, owner, name, rect)
    {
    }
    // Counts the times the panel is told that its floating window closed.
    void FloatingClosed() override { ++fClosedCalls; }
    int fClosedCalls = 0;
};

// A layer that keeps the panels it is told about.
class DockLayer : public QV_Layer {
public:
    DockLayer()
        : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
    {
        // A fixed size, apart from the 640 x 480 of the owner's client area.
        Resize(480, 640);
    }
    void PanelDocked(QV_Handler* panel) override { fNotes.push_back({ "docked", panel }); }
    void PanelUndocked(QV_Handler* panel) override { fNotes.push_back({ "undocked", panel }); }
    // Kept in order with the panel's address, so a test can check both who moved and when.
    std::vector<std::pair<std::string, QV_Handler*>> fNotes;
};

// A panel of 200 x 300 whose floating rectangle starts at (40, 60).
const QV_Rect kPanelRect(40, 60, 239, 359);

// Asks the platform, not the window object, so the tests compare with where the window really is.
QV_Point ClientPosition(QV_Wnd* window)
{
    int32_t x = 0, y = 0;
    Platform::NativeClientPosition(window->NativeHandle(), &x, &y);
    return QV_Point(x, y);
}

// The tests hold their panels in locals, so each panel goes away while the owner window and its
// dock layer still exist.
class DockingPanel : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        fOwner = new OwnerWindow;
        fDock = new DockLayer;
        fOwner->AddLayer(fDock);
    }

    OwnerWindow* fOwner = nullptr;
    DockLayer* fDock = nullptr;
};

} // namespace

TEST_F(DockingPanel, ThePanelTakesItsStoredShapeOnlyWithRememberSizeAndAName)
{
    struct Case {
        bool remember;
        const char* name;
        const char* stored;   // under "<name>_shape"; null for none
        QV_Point size;
    };
    // A stored shape counts only when it has two numbers and both are above zero. "150", "0 90",
    // "-5 -5" and "wide tall" all fall back to the rectangle's 200 x 300, as does a shape that is
    // stored but not asked for.
    const Case cases[] = {
        { true, "Tools", "150 90", QV_Point(150, 90) },
        { false, "Tools", "150 90", QV_Point(200, 300) },
        { true, "", "150 90", QV_Point(200, 300) },
        { true, "Tools", nullptr, QV_Point(200, 300) },
        { true, "Tools", "150", QV_Point(200, 300) },
        { true, "Tools", "0 90", QV_Point(200, 300) },
        { true, "Tools", "-5 -5", QV_Point(200, 300) },
        { true, "Tools", "wide tall", QV_Point(200, 300) },
    };
    int32_t round = 0;
    for (const Case& c : cases) {
        // Each case has a settings record of its own.
        fApp.fUserSettings.CopyFrom(QV_Message());
        ASSERT_EQ(fApp.fUserSettings.CountNames(), 0) << round++;
        // Written before the panel is made, because the constructor reads it. For the empty name
        // the key is "_shape", so that case shows that a stored value under it is not used.
        if (c.stored)
            fApp.fUserSettings.Set((std::string(c.name) + "_shape").c_str(), c.stored);
        Panel panel(c.remember, fOwner, c.name, kPanelRect);
        EXPECT_EQ(panel.Size(), c.size) << c.remember << " '" << c.name << "' " << (c.stored ? c.stored : "none");
        EXPECT_EQ(panel.Origin(), QV_Point(0, 0));
        EXPECT_EQ(panel.FollowFlags(), FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
        EXPECT_EQ(panel.FloatingWindow(), nullptr);
        EXPECT_EQ(panel.DockLayer(), nullptr);
    }
}

TEST_F(DockingPanel, MessagesOfThePanelAndItsViewsReachTheOwnerWindowWhereverItSits)
{
    // Declared before the panel so that it outlives the child view writing to it.
    Log log;
    auto panel = std::make_unique<Panel>(false, fOwner, "Layers", kPanelRect);
    ProbeView* child = new ProbeView(&log, "button", QV_Rect(0, 0, 20, 20));
    panel->AddChild(child);
    panel->SendWhat(3001);
    child->SendWhat(3002);
    // The panel changes window and layer here and again on docking, yet the child's messages must
    // keep going to the owner.
    panel->Float();
    child->SendWhat(3003);
    panel->Dock(fDock, FOLLOW_LEFT | FOLLOW_TOP);
    child->SendWhat(3004);
    // One entry per message and in order, so none was delivered twice while the panel moved.
    EXPECT_EQ(fOwner->fMessages, (std::vector<int32_t>{ 3001, 3002, 3003, 3004 }));
    panel->Close();

    fApp.fWhats.clear();
    Panel orphan(false, nullptr, "Orphan", kPanelRect);
    orphan.SendWhat(3005);
    // The message does not fall through to the application either.
    EXPECT_TRUE(fApp.fWhats.empty()) << "without an owner the message goes nowhere";
}

TEST_F(DockingPanel, FloatingMakesAToolWindowAtTheFloatingRectangleHoldingThePanelInATabbingLayer)
{
    for (bool remember : { false, true }) {
        auto panel = std::make_unique<Panel>(remember, fOwner, "Layers", kPanelRect);
        panel->Float();
        QV_DockingWnd* window = panel->FloatingWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(panel->DockLayer(), nullptr);
        EXPECT_EQ(window->Kind(), 5);
        EXPECT_EQ(window->Owner(), fOwner);
        EXPECT_EQ(window->IsResizable(), remember);
        EXPECT_EQ(window->fPanel, panel.get());
        EXPECT_EQ(ClientPosition(window), QV_Point(40, 60));
        // Edges are inclusive, so 0 to 199 is 200 wide and 0 to 299 is 300 high, the size of the
        // floating rectangle.
        EXPECT_EQ(window->ClientRect(), QV_Rect(0, 0, 199, 299));
        ASSERT_EQ(window->CountLayers(), 1);
        // Layers count from 1 here, and this window has just the one.
        QV_Layer* layer = window->LayerAt(1);
        EXPECT_NE(dynamic_cast<TabbingLayer*>(layer), nullptr);
        EXPECT_TRUE(layer->UsesTabNavigation());
        EXPECT_EQ(panel->Layer(), layer);
        EXPECT_EQ(layer->Bounds(), QV_Rect(0, 0, 199, 299));
        EXPECT_STREQ(window->fLocationKeyName.Buffer(), "Layers");
        // The location is kept for every named panel, the size only with rememberSize. An empty
        // shape key switches that part off.
        EXPECT_STREQ(window->fShapeKeyName.Buffer(), remember ? "Layers" : "");
        panel->Float();
        EXPECT_EQ(panel->FloatingWindow(), window) << "floating again makes no second window";
    }
}

TEST_F(DockingPanel, TheStoredLocationAndWithRememberSizeTheStoredSizePlaceTheFloatingWindow)
{
    for (bool remember : { false, true }) {
        fApp.fUserSettings.CopyFrom(QV_Message());
        // Made before the settings are written, so the panel itself starts at 200 x 300. The 260 x
        // 180 checked below can only have come in through Float.
        auto panel = std::make_unique<Panel>(remember, fOwner, "Timeline", kPanelRect);
        fApp.fUserSettings.Set("Timeline_location", "300 200");
        fApp.fUserSettings.Set("Timeline_shape", "260 180");
        panel->Float();
        QV_DockingWnd* window = panel->FloatingWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(ClientPosition(window), QV_Point(300, 200)) << remember;
        if (remember) {
            // 260 x 180 again with inclusive edges.
            EXPECT_EQ(window->ClientRect(), QV_Rect(0, 0, 259, 179));
            EXPECT_EQ(panel->Size(), QV_Point(260, 180)) << "the panel follows its window";
        } else {
            EXPECT_EQ(window->ClientRect(), QV_Rect(0, 0, 199, 299));
            EXPECT_EQ(panel->Size(), QV_Point(200, 300));
        }
    }
}

TEST_F(DockingPanel, DockingDestroysTheFloatingWindowQuietlyWhileItsCloseBoxTellsThePanel)
{
    auto panel = std::make_unique<Panel>(true, fOwner, "Style", kPanelRect);
    panel->Float();
    // Kept only to ask IsLiveWindow about the address; after docking it must not be dereferenced.
    QV_DockingWnd* window = panel->FloatingWindow();
    panel->Dock(fDock, FOLLOW_RIGHT | FOLLOW_TOP | FOLLOW_BOTTOM);
    EXPECT_FALSE(QV_Wnd::IsLiveWindow(window));
    // Docking also takes the floating window away, but this must not look like the user closing
    // the panel.
    EXPECT_EQ(panel->fClosedCalls, 0);
    EXPECT_EQ(panel->FloatingWindow(), nullptr);
    EXPECT_EQ(panel->DockLayer(), fDock);
    EXPECT_EQ(panel->Layer(), fDock);
    EXPECT_EQ(panel->FollowFlags(), FOLLOW_RIGHT | FOLLOW_TOP | FOLLOW_BOTTOM);
    ASSERT_EQ(fDock->fNotes.size(), 1u);
    EXPECT_EQ(fDock->fNotes[0], std::make_pair(std::string("docked"), static_cast<QV_Handler*>(panel.get())));

    // Docked elsewhere, the panel leaves its first layer: a view lives in one layer only.
    DockLayer* other = new DockLayer;
    fOwner->AddLayer(other);
    // The panel goes straight from one layer to the other, with no Close in between; the first
    // layer is told that it left.
    panel->Dock(other, FOLLOW_LEFT | FOLLOW_TOP);
    EXPECT_EQ(fDock->CountViews(), 0);
    EXPECT_EQ(other->CountViews(), 1);
    EXPECT_EQ(panel->DockLayer(), other);
    ASSERT_EQ(fDock->fNotes.size(), 2u);
    EXPECT_EQ(fDock->fNotes[1].first, "undocked");
    panel->Dock(fDock, FOLLOW_RIGHT | FOLLOW_TOP | FOLLOW_BOTTOM);
    EXPECT_EQ(other->CountViews(), 0);
    // Starts the notes afresh so that the next check sees only what Float causes.
    fDock->fNotes.clear();

    panel->Float();
    ASSERT_EQ(fDock->fNotes.size(), 1u);
    EXPECT_EQ(fDock->fNotes[0].first, "undocked");
    EXPECT_EQ(fDock->CountViews(), 0);
    EXPECT_EQ(panel->DockLayer(), nullptr);
    // Floating brings back all four sides in place of the flags given to Dock, so the panel fills
    // its window as that is resized.
    EXPECT_EQ(panel->FollowFlags(), FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    window = panel->FloatingWindow();
    ASSERT_NE(window, nullptr);

    Platform::NativeEvent close;
    close.kind = Platform::NATIVE_CLOSE;
    // Handed straight to the window procedure, without going through the event queue, so the close
    // is complete on the next line.
    window->WindowProcedure(close);
    EXPECT_FALSE(QV_Wnd::IsLiveWindow(window));
    EXPECT_EQ(panel->fClosedCalls, 1);
    EXPECT_EQ(panel->FloatingWindow(), nullptr);
    EXPECT_EQ(panel->DockLayer(), nullptr);
    EXPECT_EQ(panel->Layer(), nullptr) << "the panel outlives the window's layers";

    panel->Float();
    EXPECT_NE(panel->FloatingWindow(), nullptr) << "a closed panel floats again";
}

TEST_F(DockingPanel, CloseLeavesThePanelInNeitherPlaceAndAlive)
{
    auto panel = std::make_unique<Panel>(false, fOwner, "Tools", kPanelRect);
    panel->Dock(fDock, FOLLOW_LEFT | FOLLOW_TOP);
    // Closing a docked panel destroys no window, so it adds nothing to the count checked further
    // down.
    panel->Close();
    EXPECT_EQ(panel->DockLayer(), nullptr);
    EXPECT_EQ(panel->Layer(), nullptr);
    EXPECT_EQ(fDock->CountViews(), 0);

    panel->Float();
    QV_DockingWnd* window = panel->FloatingWindow();
    panel->Close();
    EXPECT_FALSE(QV_Wnd::IsLiveWindow(window));
    EXPECT_EQ(panel->FloatingWindow(), nullptr);
    EXPECT_EQ(panel->DockLayer(), nullptr);
    EXPECT_EQ(panel->Layer(), nullptr);
    // Unlike Dock, Close on a floating panel does report the closed window; the docked Close above
    // reported nothing.
    EXPECT_EQ(panel->fClosedCalls, 1) << "its window closed";

    // Deleting a floating panel takes its window with it.
    panel->Float();
    window = panel->FloatingWindow();
    // The panel's destructor closes the window, so the window is never left pointing at a deleted
    // panel.
    panel.reset();
    EXPECT_FALSE(QV_Wnd::IsLiveWindow(window));
}

TEST_F(DockingPanel, SaveShapeWritesOnlyForANamedPanelThatIsNotFloating)
{
    auto panel = std::make_unique<Panel>(true, fOwner, "Layers", kPanelRect);
    panel->Float();
    // While the panel floats this writes nothing, even though it is named and remembers its size.
    panel->SaveShape();
    EXPECT_FALSE(fApp.fUserSettings.HasKey("Layers_shape"));

    panel->Dock(fDock, FOLLOW_LEFT | FOLLOW_TOP);
    panel->SetSize(180, 420);
    panel->SaveShape();
    QV_String text;
    ASSERT_TRUE(fApp.fUserSettings.GetStringCopy("Layers_shape", text));
    // Width, a space, then height: the same form the constructor reads back.
    EXPECT_STREQ(text.Buffer(), "180 420");
    panel->Close();

    // Remembers its size and does not float, so only the empty name can stop the write.
    Panel unnamed(true, fOwner, "", kPanelRect);
    unnamed.SaveShape();
    EXPECT_FALSE(fApp.fUserSettings.HasKey("_shape"));
}

TEST_F(DockingPanel, ReturnInAFocusedFieldOfAFloatingPanelReachesTheOwnerAndEscapeOnlyDropsTheFocus)
{
    Log log;
    auto panel = std::make_unique<Panel>(false, fOwner, "Layers", kPanelRect);
    ProbeView* field = new ProbeView(&log, "field", QV_Rect(10, 10, 90, 30), true);
    panel->AddChild(field);
    panel->Float();
    QV_DockingWnd* window = panel->FloatingWindow();
    QV_Layer* layer = panel->Layer();

    field->SetFocus(true);
    ASSERT_EQ(layer->FocusView(), field);
    // The key is given to the floating window and turns up at its owner. The field neither sees it
    // nor loses the focus.
    window->KeyDown(KEY_RETURN, 0);
    EXPECT_EQ(fOwner->fKeys, std::vector<int32_t>{ KEY_RETURN });
    EXPECT_TRUE(viewtest::Lines(log, "field key").empty()) << "Return goes to the owner only";
    EXPECT_EQ(layer->FocusView(), field);

    // Emptied so that the next check is about Escape alone.
    fOwner->fKeys.clear();
    // With a focused field Escape is used up here: the focus goes, and neither the field nor the
    // owner gets the key.
    window->KeyDown(KEY_ESCAPE, 0);
    EXPECT_TRUE(fOwner->fKeys.empty());
    EXPECT_TRUE(viewtest::Lines(log, "field key").empty());
    EXPECT_EQ(layer->FocusView(), nullptr);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(viewtest::Lines(log, "field focus off").size(), 1u);

    // Other keys, and every key without a focus view, go the way of any palette window.
    field->SetFocus(true);
    window->KeyDown('k', 0);
    // 107 is the character code of 'k', and m0 stands for the modifiers passed as 0.
    EXPECT_EQ(viewtest::Lines(log, "field key"), Log{ "field key 107 m0" });
    EXPECT_TRUE(fOwner->fKeys.empty());
    // Without a focus view there is nothing for Escape to drop, so this time the same key goes on
    // to the owner.
    layer->SetFocusView(nullptr);
    window->KeyDown(KEY_ESCAPE, 0);
    EXPECT_EQ(fOwner->fKeys, std::vector<int32_t>{ KEY_ESCAPE });
}
