// The actions window in a running main window, on layers with actions: its placement, rows,
// list input, the commands of its buttons and context menu with their undo levels, the Action
// Name dialog, making actions active along the layer tree, and the button states.
#include <string>
#include <vector>

#include "app/dialogs/newactiondlog.h"
#include "app/palettes/actionwnd.h"
#include "app/palettes/actionwndlayer.h"
#include "app/palettes/actionwndlist.h"
#include "app/palettes/timelinewnd.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/screenquery.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/app/mainlayer/mainlayer_commands_fixture.h"
#include "tests/app/mainwindow/mainwindowrun.h"
#include "tests/app/modalanswer.h"

namespace {

using test::MainWindowRun;
using Codes = std::vector<int32_t>;

// Gives a layer its actions, each keyed on the translation, and leaves it on the mainline.
void AddActions(KavoLayer& layer, const std::vector<std::string>& names)
{
    // Passing true creates an action the layer doesn't have yet and makes it active, so the value
    // set next lands in that action and not in the mainline. The tests rely on the key at 4, for
    // instance when a copied action is checked further down.
    for (const std::string& name : names) {
        layer.ActivatePose(name.c_str(), true);
        layer.fTranslation.SetValue(4, QV_Vector3(1.0f, 2.0f, 3.0f));
    }
    // Without this the last action added would stay active, and a new stage would open with that
    // row marked instead of row 0.
    layer.ActivatePose("", false);
}

// A group (with Walk, when asked) holding "Walker" with Walk and Run, selected, in the main
// window's document, and the actions window opened on it.
struct ActionStage {
    // The order matters: the layers get their actions, then the walker is selected, and only then
    // is the window opened and refreshed, because its rows come from the selected layer.
    ActionStage(KavoWnd& mainWindow, bool groupWalks = true)
        : window(mainWindow)
        , document(*mainWindow.document)
        , group(new GroupLayer)
        , walker(new MeshLayer)
    {
        group->SetName("Group");
        walker->SetName("Walker");
        AddActions(*walker, { "Walk", "Run" });
        group->AddLayer(walker);
        if (groupWalks) {
            // The group gets an action named like one of the walker's but with no keys in it; the
            // shared name is what making an action active looks for in the parent.
            group->ActivatePose("Walk", true);
            group->ActivatePose("", false);
        }
        document.AddLayer(group);
        document.SetSelLayer(walker);
        // The message is dispatched directly, so the window exists by the time its pointer is read
        // from the main window.
        QV_Message open(3254);
        mainWindow.DispatchMessage(&open);
        actions = mainWindow.actionWindow;
        // Post goes through the pointer, so a window that did not open must be left alone here;
        // the first test then reports it with its own assertion.
        if (actions)
            Post(1006);
    }
    // Hands the message straight to the window's handler, so its whole effect, including a modal
    // dialog and its answer, is over on return. Needs an open actions window.
    void Post(int32_t what)
    {
        QV_Message message(what);
        actions->HandleMessage(&message);
    }
    ActionList& List() { return *actions->List(); }
    QV_Button& Button(int32_t index) { return *actions->Layer()->Button(index); }
    // Selects a row as a click does, then the command.
    void Command(int32_t row, int32_t what)
    {
        // Select moves only the list's selection; 5206 is what tells the window about it and
        // brings the buttons up to date. Row 0 is the mainline, so action i sits on row i + 1:
        // Command(1, ...) works on action 0.
        List().Select(row);
        Post(5206);
        Post(what);
    }

    KavoWnd& window;
    KavoDoc& document;
    // The document owns them.
    GroupLayer* group;
    MeshLayer* walker;
    // Stays null when the window did not open.
    ActionWnd* actions = nullptr;
    test::ModalAnswers answers;
};

class ActionsRun : public MainWindowRun {};

TEST_F(ActionsRun, TheActionsWindowFirstOpensNearTheScreensBottomRight)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        ActionStage stage(window);
        ASSERT_NE(stage.actions, nullptr);
        ActionWnd& actions = *stage.actions;
        EXPECT_EQ(test::WindowTitle(&actions), "Actions");
        EXPECT_EQ(actions.Kind(), 5);
        // Rectangle edges are inclusive: a width of 128 starting at 0 ends at 127, hence the + 1.
        // For the same reason buttons with 2 free pixels between them differ by 3 below: one
        // ending at 20 is followed by one starting at 23.
        const QV_Rect client = actions.ClientRect();
        EXPECT_EQ(client.right + 1, 128);
        EXPECT_EQ(client.bottom + 1, 256);
        const QV_Rect usable = GetScreenRect();
        // 368 is the client width of 128 plus 240, and 288 is the height of 256 plus 32. With a
        // usable right edge of 1919 the window starts at 1551.
        EXPECT_EQ(actions.FrameOrigin().x, usable.right - 368);
        EXPECT_EQ(actions.FrameOrigin().y, usable.bottom - 288);
        QV_Point least;
        QV_Point most;
        actions.MinMaxSize(least, most);
        // The least width is measured from the Delete button, so the window cannot be made so
        // narrow that this button is cut off.
        EXPECT_EQ(least.x, stage.Button(ActionLayer::DELETE_ACTION).Frame().right + 1);
        EXPECT_EQ(least.y, 200);
        EXPECT_EQ(most.x, 8192);
        EXPECT_EQ(most.y, 8192);
        // The four buttons in a row, 2 pixels apart, the list below them across the width.
        for (int32_t i = 1; i < ActionLayer::BUTTON_COUNT; ++i)
            EXPECT_EQ(stage.Button(i).Frame().left, stage.Button(i - 1).Frame().right + 3) << i;
        EXPECT_EQ(stage.List().Frame().left, 0);
        EXPECT_EQ(stage.List().Width(), 128);
        EXPECT_GT(stage.List().Frame().top, stage.Button(0).Frame().bottom);
    });
}

TEST_F(ActionsRun, TheActionsWindowComesBackAtItsStoredPlace)
{
    // The settings have to be written before RunApp starts the application that reads them. The
    // location is x then y, the shape is the client's width then height, and both differ from the
    // first-time values, so a default cannot pass for a stored one.
    WriteSettings({ { "KavoVersion", "4021" },
                    { "BeginnerMode", "TRUE" },
                    { "ActionWnd_location", "100 120" },
                    { "ActionWnd_shape", "150 300" } });
    RunApp([](test::TestKavo&, KavoWnd& window) {
        ActionStage stage(window);
        const QV_Rect client = stage.actions->ClientRect();
        EXPECT_EQ(client.right + 1, 150);
        EXPECT_EQ(client.bottom + 1, 300);
        EXPECT_EQ(stage.actions->FrameOrigin().x, 100);
        EXPECT_EQ(stage.actions->FrameOrigin().y, 120);
    });
}

TEST_F(ActionsRun, TheListShowsTheMainlineTheActionsAndTheActiveOne)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        ActionStage stage(window);
        ActionList& list = stage.List();
        // One row for the mainline and one for each of the two actions. It is an assertion that
        // stops the test because the rows are read by index next.
        ASSERT_EQ(list.CountRows(), 3);
        EXPECT_EQ(list.RowText(0), QV_String("--- Mainline ---"));
        EXPECT_EQ(list.RowText(1), QV_String("Walk"));
        EXPECT_EQ(list.RowText(2), QV_String("Run"));
        EXPECT_EQ(list.Selection(), 0);
        EXPECT_EQ(list.ActiveRow(), 0);
        EXPECT_FALSE(list.ScrollBar()->IsEnabled()) << "everything fits";

        // The layer is changed behind the window's back, so the list only learns of the new active
        // action from the 1006 that follows.
        stage.walker->ActivatePose("Run", true);
        stage.Post(1006);
        EXPECT_EQ(list.ActiveRow(), 2);
        EXPECT_EQ(list.Selection(), 2) << "the active row is selected after a refresh";
        // The active row carries its picture at the inner left + 2, centred in the row.
        stage.actions->Layer()->RenderViews();
        const QV_BaseImage* picture = GetResourceImage("active_action");
        QV_PixelBuffer mark;
        QV_PixelBuffer shown;
        // GetPixelBuffer returns 0 on success.
        ASSERT_TRUE(picture && picture->GetPixelBuffer(mark) == 0);
        ASSERT_EQ(stage.actions->Layer()->BackImage().GetPixelBuffer(shown), 0);
        // The row's position is in the list's coordinates, while the back image covers the whole
        // window layer, so the point is converted before the pixels are compared. With a row 18
        // high and a picture 10 high, the picture starts 4 pixels below the row's top.
        const QV_Point origin = list.LocalToLayer(
            QV_Point(list.InnerArea().left + 2, list.RowTop(2) + (list.RowHeight() - mark.height) / 2));
        int32_t compared = 0;
        for (int32_t y = 0; y < mark.height; ++y) {
            for (int32_t x = 0; x < mark.width; ++x) {
                const uint8_t* p = mark.PixelAt(x, y);
                // Only fully opaque pixels appear unchanged on the screen; the others are mixed
                // with the row's background and could not match exactly.
                if (p[3] != 255)
                    continue;
                ++compared;
                const uint8_t* q = shown.PixelAt(origin.x + x, origin.y + y);
                EXPECT_TRUE(p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) << x << ", " << y;
            }
        }
        // Keeps the test from passing on a picture without a single opaque pixel.
        EXPECT_GT(compared, 0);
    });
}

TEST_F(ActionsRun, ShortcutKeysShowForTheFirst128ActionsOnly)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        ActionStage stage(window);
        auto* many = new MeshLayer;
        std::vector<std::string> names;
        for (int32_t i = 0; i < 130; ++i)
            names.push_back("a" + std::to_string(i));
        AddActions(*many, names);
        for (int32_t i = 0; i < 128; ++i)
            many->actionKeys[i] = 'A' + i % 26;
        // The document takes the layer over here; it has to be selected as well, since the list
        // shows the selected layer's actions.
        stage.document.AddLayer(many);
        stage.document.SetSelLayer(many);
        stage.Post(1006);
        ActionList& list = stage.List();
        ASSERT_EQ(list.CountRows(), 131);
        EXPECT_EQ(list.ShortcutKey(0), 0) << "the mainline has none";
        EXPECT_EQ(list.ShortcutKey(1), 'A');
        // Row r shows the key at r - 1, so row 128 reads entry 127, the last one filled above: 127
        // % 26 is 23, which gives 'X'. Rows 129 and 130 belong to actions past that entry and must
        // report 0.
        EXPECT_EQ(list.ShortcutKey(128), 'A' + 127 % 26);
        EXPECT_EQ(list.ShortcutKey(129), 0);
        EXPECT_EQ(list.ShortcutKey(130), 0);

        // Scrolling: the wheel by two rows within the range, a selection into view.
        const int32_t height = list.RowHeight();
        // With rows 18 high and a list 230 high this is 131 * 18 - 229 + 7 = 2136, so the end of
        // the range leaves a little room under the last row.
        const int32_t range = 131 * height - (list.Height() - 1) + 7;
        EXPECT_EQ(list.ScrollRange(), range);
        EXPECT_TRUE(list.ScrollBar()->IsEnabled());
        list.MouseWheel(-1.0f, 5, 5, 0, nullptr);
        EXPECT_EQ(list.ScrollOffset(), 2 * height);
        // The first step up undoes the step down; the second would go to two rows above the start
        // and is held at 0.
        list.MouseWheel(1.0f, 5, 5, 0, nullptr);
        list.MouseWheel(1.0f, 5, 5, 0, nullptr);
        EXPECT_EQ(list.ScrollOffset(), 0) << "not above the first row";
        list.Select(130);
        const QV_Rect inner = list.InnerArea();
        // A row below the view is brought up just far enough for its bottom to fit inside the
        // inner area. With rows 18 high and an inner area from 1 to 228 that is 2358 + 1 - 228 - 1
        // = 2130, short of the full range of 2136.
        EXPECT_EQ(list.ScrollOffset(), std::min(height * 131 + inner.top - inner.bottom - 1, range));
        EXPECT_GE(list.RowTop(130), inner.top);
        EXPECT_EQ(list.ScrollBar()->fValue, list.ScrollOffset());
        // 100 steps of two rows are far more than the 131 rows, so only the limit can stop the
        // offset.
        for (int32_t i = 0; i < 100; ++i)
            list.MouseWheel(-1.0f, 5, 5, 0, nullptr);
        EXPECT_EQ(list.ScrollOffset(), range);
        list.Select(3);
        EXPECT_EQ(list.ScrollOffset(), 3 * height) << "a row above the top comes to the top";
        // A negative row is taken as the first one.
        list.Select(-4);
        EXPECT_EQ(list.Selection(), 0);
    });
}

TEST_F(ActionsRun, AClickSelectsTheRowUnderItAndTheRightButtonOpensTheMenu)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        ActionStage stage(window);
        ActionList& list = stage.List();
        const int32_t height = list.RowHeight();
        struct Case {
            int32_t y;
            int32_t selected;
        };
        // A row owns the pixels from its top to its top + height - 1; the next pixel belongs to
        // the row after it. Points above the first row and below the last one both give the
        // mainline, not the nearest action.
        const Case cases[] = {
            { list.RowTop(1), 1 },
            { list.RowTop(1) + height - 1, 1 },
            { list.RowTop(1) + height, 2 },
            { list.RowTop(0) - 2, 0 },
            { list.RowTop(2) + height + 3, 0 },
        };
        for (const Case& c : cases) {
            // Each case starts from row 0, so a selection left by the case before cannot satisfy
            // it.
            list.Select(0);
            list.DispatchMouseDown(10, c.y, MOUSE_BUTTON_LEFT, 0, nullptr);
            list.DispatchMouseUp(10, c.y, MOUSE_BUTTON_LEFT, 0, nullptr);
            EXPECT_EQ(list.Selection(), c.selected) << c.y;
        }
        // The last case ended on the mainline, which cannot be deleted. The test posted no 5206
        // itself, so the dark button shows that the click sent it.
        EXPECT_FALSE(stage.Button(ActionLayer::DELETE_ACTION).IsEnabled()) << "5206 followed the last click";
        list.DispatchMouseDown(10, list.RowTop(2), MOUSE_BUTTON_LEFT, 0, nullptr);
        list.DispatchMouseUp(10, list.RowTop(2), MOUSE_BUTTON_LEFT, 0, nullptr);
        EXPECT_TRUE(stage.Button(ActionLayer::DELETE_ACTION).IsEnabled());

        QV_Menu& menu = *stage.actions->ContextMenu();
        EXPECT_EQ(menu.Title(), QV_String("Action Options"));
        // In menu order: make active, insert as a reference, insert as a copy, rename, delete. The
        // buttons and the menu share these codes, and 5201, the new action, is not in the menu.
        const Codes codes { 5205, 5202, 5203, 5208, 5204 };
        ASSERT_EQ(menu.CountItems(), 5);
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(menu.CodeAt(i), codes[i]);
        // The menu opens on the press, so it is checked and closed before the button is released.
        list.DispatchMouseDown(10, list.RowTop(1), MOUSE_BUTTON_RIGHT, 0, nullptr);
        EXPECT_EQ(menu.Window(), stage.actions) << "shown";
        menu.Close();
        list.DispatchMouseUp(10, list.RowTop(1), MOUSE_BUTTON_RIGHT, 0, nullptr);

        // A double-click release makes the row's action active.
        QV_Message doubleClick(0);
        // The list recognises a double-click by this flag in the message that comes with the mouse
        // event, so the same message goes with the press and the release.
        doubleClick.Set("doubleclick", true);
        list.DispatchMouseDown(10, list.RowTop(1), MOUSE_BUTTON_LEFT, 0, &doubleClick);
        list.DispatchMouseUp(10, list.RowTop(1), MOUSE_BUTTON_LEFT, 0, &doubleClick);
        EXPECT_EQ(QV_String(stage.walker->CurrentAction()), QV_String("Walk"));
    });
}

TEST_F(ActionsRun, NewActionProposesTheNextNameAndMakesItActive)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        ActionStage stage(window);
        // Any frame but 1 would do: the command has to bring the document back to frame 1, which
        // would not show if it were there already.
        stage.document.SetCurFrame(7);
        const int32_t level = stage.document.fUndoLevel;
        stage.document.fDirty = false;
        stage.actions->fSent.clear();
        // The answer has to be in place before 5201 is posted, because the post does not return
        // until the dialog has closed.
        stage.answers.Answer<NewActionDlog>(window, [](NewActionDlog& dialog) {
            EXPECT_EQ(std::string(dialog.fNameField->Value()), "Action 3");
            EXPECT_EQ(std::string(dialog.fKeyField->Value()), "");
            // The leading blank and the lower case are deliberate: the stored key must come out as
            // 'J'.
            dialog.fKeyField->SetValue(" j");
            dialog.UpdateWidgets(true);
            return MSG_OK;
        });
        stage.Post(5201);
        ASSERT_EQ(stage.walker->CountActions(), 3);
        // The new action goes to the end: index 2 in the layer, key entry 2, and row 3 in the
        // list.
        EXPECT_EQ(QV_String(stage.walker->ActionName(2)), QV_String("Action 3"));
        EXPECT_EQ(QV_String(stage.walker->CurrentAction()), QV_String("Action 3"));
        EXPECT_EQ(stage.walker->actionKeys[2], 'J');
        EXPECT_TRUE(stage.walker->fTranslation.ActiveAction() && stage.walker->fTranslation.HasKey(0))
            << "the new action has its key at frame 0";
        EXPECT_EQ(stage.document.CurFrame(), 1);
        EXPECT_EQ(stage.document.fUndoLevel, level + 1);
        EXPECT_TRUE(stage.document.fDirty);
        // The order of the messages is part of the check. The list has its fourth row right
        // afterwards without a Post from the test.
        EXPECT_EQ(stage.actions->fSent, (Codes { 1001, 1000, 1006 }));
        EXPECT_EQ(stage.List().CountRows(), 4);
        EXPECT_EQ(stage.List().Selection(), 3);

        // Five actions: the button goes dark and the command asks nothing.
        stage.walker->ActivatePose("", false);
        // Three actions and these two make five, where the command stops in this run. The limit
        // belongs to the window's command and button, not to the layer, which took 130 actions in
        // the shortcut test.
        AddActions(*stage.walker, { "Jump", "Swim" });
        stage.Post(1006);
        EXPECT_FALSE(stage.Button(ActionLayer::NEW_ACTION).IsEnabled());
        // An answer is registered although no dialog should appear: fShown then tells whether one
        // did, and a dialog opened by mistake is cancelled.
        test::ModalAnswer& unasked = stage.answers.Answer(window, MSG_CANCEL);
        stage.Post(5201);
        EXPECT_FALSE(unasked.fShown);
        EXPECT_EQ(stage.walker->CountActions(), 5);
    });
}

TEST_F(ActionsRun, TheActionNameDialogCleansTheNameAndTheKey)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        struct Case {
            const char* name;
            const char* key;
            bool valid;
            const char* nameAfter;
            int32_t keyAfter;
        };
        // The key is the first character that is not a blank, in upper case, or 0 when there is
        // none: "xy" gives 'X'. Quotation marks are taken out of the name before it is judged, so
        // a name of two quotes counts as empty and is refused.
        const Case cases[] = {
            { "Walk", "  k", true, "Walk", 'K' },
            { "Walk", "", true, "Walk", 0 },
            { "Walk", "   ", true, "Walk", 0 },
            { "\"Big\" step", "xy", true, "Big step", 'X' },
            { "\"\"", "k", false, "Start", 0 },
            { "", "k", false, "Start", 0 },
        };
        for (const Case& c : cases) {
            // The dialog writes its results into these two variables, so they are declared before
            // it and outlive it.
            QV_String name("Start");
            int32_t key = 'q';
            auto* dialog = new NewActionDlog(name, key, &window);
            // With false the values go into the fields, with true the fields go back into the
            // variables.
            dialog->UpdateWidgets(false);
            EXPECT_EQ(std::string(dialog->fNameField->Value()), "Start");
            EXPECT_EQ(std::string(dialog->fKeyField->Value()), "Q") << "shown in upper case";
            dialog->fNameField->SetValue(c.name);
            dialog->fKeyField->SetValue(c.key);
            const bool valid = dialog->OnValidate();
            EXPECT_EQ(valid, c.valid) << c.name;
            // Only an accepted name is copied out. After a refusal the caller's name must still be
            // "Start", and the field shows it again.
            if (valid) {
                dialog->UpdateWidgets(true);
                EXPECT_EQ(name, QV_String(c.nameAfter)) << c.name;
                EXPECT_EQ(key, c.keyAfter) << c.name << " / " << c.key;
            } else {
                EXPECT_EQ(std::string(dialog->fNameField->Value()), c.nameAfter) << "the first name comes back";
                EXPECT_EQ(name, QV_String("Start"));
            }
            // The dialog is never run here, so the test deletes it itself.
            delete dialog;
        }
    });
}

TEST_F(ActionsRun, RenameDeleteAndInsertWorkOnTheSelectedRowWithOneUndoLevel)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        ActionStage stage(window);
        MeshLayer& walker = *stage.walker;
        walker.actionKeys[0] = 'W';
        stage.Post(1006);

        // Rename keeps the key with the action.
        const std::string before = test::SavedText(walker);
        // This level serves the whole test: each command adds one to it and each undo takes it
        // away again, so later checks still compare with level and level + 1.
        const int32_t level = stage.document.fUndoLevel;
        stage.answers.Answer<NewActionDlog>(window, [](NewActionDlog& dialog) {
            EXPECT_EQ(std::string(dialog.fNameField->Value()), "Walk");
            EXPECT_EQ(std::string(dialog.fKeyField->Value()), "W");
            dialog.fNameField->SetValue("Stroll");
            dialog.fKeyField->SetValue("s");
            dialog.UpdateWidgets(true);
            return MSG_OK;
        });
        stage.Command(1, 5208);
        EXPECT_EQ(QV_String(walker.ActionName(0)), QV_String("Stroll"));
        EXPECT_EQ(walker.actionKeys[0], 'S');
        EXPECT_EQ(stage.List().RowText(1), QV_String("Stroll"));
        EXPECT_EQ(stage.document.fUndoLevel, level + 1);
        stage.document.Undo();
        EXPECT_EQ(test::SavedText(walker), before);
        // Undo was called on the document and not through the window, so the list needs a refresh
        // before its rows are used again.
        stage.Post(1006);

        // Delete asks nothing.
        stage.Command(2, 5204);
        ASSERT_EQ(walker.CountActions(), 1);
        EXPECT_EQ(QV_String(walker.ActionName(0)), QV_String("Walk"));
        EXPECT_EQ(stage.document.fUndoLevel, level + 1);
        stage.document.Undo();
        EXPECT_EQ(test::SavedText(walker), before);
        stage.Post(1006);
        // A command that does nothing must not leave an undo level behind either.
        stage.Command(0, 5204);
        EXPECT_EQ(walker.CountActions(), 2) << "not the mainline";
        EXPECT_EQ(stage.document.fUndoLevel, level);

        // Inserting at the current frame: a reference key, or the action's keys.
        stage.document.SetCurFrame(10);
        stage.actions->fSent.clear();
        stage.Command(1, 5202);
        EXPECT_EQ(walker.fTranslation.GetKeyInterpMode(10), INTERP_POSE);
        EXPECT_EQ(stage.document.fUndoLevel, level + 1);
        // fSent holds what the window sends out, not what it is given: the 5206 and 5202 posted by
        // Command do not appear in it.
        EXPECT_EQ(stage.actions->fSent, (Codes { 1001, 1006 }));
        stage.document.Undo();
        stage.Command(1, 5203);
        EXPECT_TRUE(walker.fTranslation.HasKey(13)) << "the action's frame 1 plays at 10, its key at 4 at 13";
        // A copy puts ordinary keys on the mainline, where a reference would leave one INTERP_POSE
        // key at frame 10.
        EXPECT_NE(walker.fTranslation.GetKeyInterpMode(10), INTERP_POSE);
        stage.document.Undo();
        EXPECT_EQ(test::SavedText(walker), before);
        // The mainline row inserts the mainline, as a copy.
        stage.actions->fSent.clear();
        // The same code that inserted a reference for row 1 has to fall back to a copy for row 0.
        stage.Command(0, 5202);
        EXPECT_EQ(stage.document.fUndoLevel, level + 1);
        EXPECT_NE(walker.fTranslation.GetKeyInterpMode(10), INTERP_POSE) << "never as a reference";
        EXPECT_EQ(stage.actions->fSent, (Codes { 1001, 1006 }));
    });
}

TEST_F(ActionsRun, MakeActiveClimbsTheLayersThatShareTheAction)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        struct Case {
            const char* what;
            bool groupWalks;
            const char* groupAction;
        };
        const Case cases[] = {
            { "the parent has Walk: it is active up there", true, "Walk" },
            { "the parent lacks Walk: the tree goes back to the mainline", false, "" },
        };
        for (const Case& c : cases) {
            ActionStage stage(window, c.groupWalks);
            // The group starts in an action that is neither of the expected results, so both
            // ending in Walk and ending on the mainline are real changes. It had no Run before;
            // passing true creates it.
            stage.group->ActivatePose("Run", true);
            stage.document.SetSelLayer(stage.walker);
            stage.Post(1006);
            // The frame is set while the walker is on the mainline. Making Walk active must store
            // this 300 and go to frame 1, and returning to the mainline must use it again.
            stage.document.SetCurFrame(300);
            stage.Command(1, 5205);
            EXPECT_EQ(QV_String(stage.walker->CurrentAction()), QV_String("Walk")) << c.what;
            EXPECT_EQ(QV_String(stage.group->CurrentAction()), QV_String(c.groupAction)) << c.what;
            EXPECT_EQ(stage.actions->RememberedFrame(), 300) << c.what;
            EXPECT_EQ(stage.document.CurFrame(), 1) << c.what;

            // The mainline again: back to the remembered frame, which the timeline shows.
            window.timelinePanel->HorizontalBar()->SetValue(0);
            stage.Command(0, 5205);
            EXPECT_EQ(QV_String(stage.walker->CurrentAction()), QV_String("")) << c.what;
            EXPECT_EQ(QV_String(stage.group->CurrentAction()), QV_String("")) << c.what;
            EXPECT_EQ(stage.document.CurFrame(), 300) << c.what;
            EXPECT_GT(window.timelinePanel->HorizontalBar()->fValue, 0) << "scrolled: " << c.what;
            // Both cases run in the same main window, so this one's actions window is closed and
            // the next stage opens its own.
            window.actionWindow->DestroyWindow();
        }
    });
}

TEST_F(ActionsRun, ButtonsAndMenuItemsFollowTheRowTheActiveActionAndTheFrame)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        enum { MAINLINE = 0, WALK = 1, RUN = 2 };
        struct Case {
            int32_t row;
            const char* active;
            int32_t frame;
            bool reference, copy, remove, makeActive;
        };
        // A reference needs an action's row, the mainline active and a frame above 0. A copy needs
        // a frame above 0 and a row other than the active one, whichever is active. Delete needs
        // an action's row, and make active any row but the active one. So Run at frame 1 allows
        // both inserts from the mainline, but only the copy while Walk is active, and Walk cannot
        // be copied into itself.
        const Case cases[] = {
            { MAINLINE, "", 0, false, false, false, false },
            { MAINLINE, "", 5, false, false, false, false },
            { MAINLINE, "Walk", 0, false, false, false, true },
            { MAINLINE, "Walk", 1, false, true, false, true },
            { MAINLINE, "Walk", 5, false, true, false, true },
            { WALK, "Walk", 5, false, false, true, false },
            { RUN, "", 0, false, false, true, true },
            { RUN, "", 1, true, true, true, true },
            { RUN, "", 5, true, true, true, true },
            { RUN, "Walk", 0, false, false, true, true },
            { RUN, "Walk", 1, false, true, true, true },
        };
        ActionStage stage(window);
        QV_Menu& menu = *stage.actions->ContextMenu();
        // Finds an item by its code, whatever its place in the menu. A code that is not there
        // counts as disabled.
        auto enabled = [&](int32_t code) {
            for (int32_t i = 0; i < menu.CountItems(); ++i) {
                if (menu.CodeAt(i) == code)
                    return menu.IsEnabledAt(i);
            }
            return false;
        };
        for (const Case& c : cases) {
            // The row is selected only after the refresh, because 1006 moves the selection to the
            // active row. The frame is set before 5206, since the button states depend on it.
            stage.walker->ActivatePose(c.active, true);
            stage.Post(1006);
            stage.document.SetCurFrame(c.frame);
            stage.List().Select(c.row);
            stage.Post(5206);
            const std::string what = std::to_string(c.row) + " '" + c.active + "' at " + std::to_string(c.frame);
            EXPECT_TRUE(stage.Button(ActionLayer::NEW_ACTION).IsEnabled()) << what;
            EXPECT_EQ(stage.Button(ActionLayer::INSERT_REFERENCE).IsEnabled(), c.reference) << what;
            EXPECT_EQ(stage.Button(ActionLayer::INSERT_COPY).IsEnabled(), c.copy) << what;
            EXPECT_EQ(stage.Button(ActionLayer::DELETE_ACTION).IsEnabled(), c.remove) << what;
            // 5207 shows the menu and brings its items up to date; they keep their states after it
            // is closed, so they can be read then.
            stage.Post(5207);
            menu.Close();
            EXPECT_EQ(enabled(5205), c.makeActive) << what;
            EXPECT_EQ(enabled(5202), c.reference) << what;
            EXPECT_EQ(enabled(5203), c.copy) << what;
            EXPECT_EQ(enabled(5204), c.remove) << what;
            EXPECT_EQ(enabled(5208), c.row != MAINLINE) << what;
        }
    });
}

TEST_F(ActionsRun, WithoutADocumentTheWindowDoesNothing)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        ActionStage stage(window);
        // Only the window lets go of the document. The stage's layers live on in it, so they can
        // still be checked below.
        stage.actions->SetDocument(nullptr, &window);
        for (int32_t i = 0; i < ActionLayer::BUTTON_COUNT; ++i)
            EXPECT_FALSE(stage.Button(i).IsEnabled()) << i;
        EXPECT_EQ(stage.List().CountRows(), 0);
        test::ModalAnswer& unasked = stage.answers.Answer(window, MSG_CANCEL);
        // Runs through all the window's command codes, including the selection message 5206 and
        // the menu's 5207, none of which may touch a layer or open a dialog.
        for (int32_t what = 5201; what <= 5208; ++what)
            stage.Post(what);
        EXPECT_FALSE(unasked.fShown);
        EXPECT_EQ(stage.walker->CountActions(), 2);
        EXPECT_EQ(stage.document.fUndoLevel, 0);
        for (int32_t i = 0; i < ActionLayer::BUTTON_COUNT; ++i)
            EXPECT_FALSE(stage.Button(i).IsEnabled()) << "still dark: " << i;
    });
}

} // namespace
