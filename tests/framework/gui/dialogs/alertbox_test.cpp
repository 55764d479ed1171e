// Alert boxes and the text prompt: letters, Return and Escape, the buttons' widths and codes,
// icons and left-out lines, the window the box runs in, the prompt's field, the background,
// boxes whose window is closed from elsewhere, and alerts raised on worker threads.
#include "tests/framework/gui/dialogs/dialogtestsupport.h"

#include "framework/core/application/alert.h"
#include "framework/core/text/localize.h"
#include "framework/gui/dialogs/alertbox.h"
#include "framework/gui/dialogs/alertlayer.h"
#include "framework/gui/dialogs/alertwnd.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/screenquery.h"
#include "framework/gui/widgets/labels/qv_staticpicture.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "tests/support/test_files.h"
#include "tests/support/worker_call.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

using namespace dialogtest;

namespace {

// The position is the alert kind, 0 to 2, and the icon test indexes the array with it.
const char* const kIconNames[] = { "information", "exclamation", "question" };

// Run by the beep with which every box opens, once its window is placed and before its loop.
inline std::function<void(AlertWnd&)>& OnAlert()
{
    // The callback outlives a single test while its captures refer to that test's locals, so SetUp
    // and TearDown both clear it.
    static std::function<void(AlertWnd&)> onAlert;
    return onAlert;
}
inline std::vector<int32_t>& Sounds()
{
    static std::vector<int32_t> sounds;
    return sounds;
}

// Every view below the root, depth first, that is of the kind asked for.
template <class Kind>
void CollectViews(QV_View* view, std::vector<Kind*>& found)
{
    // A view is tested before its children, and children in their order, so tests can take the
    // first text found as the first line. Derived kinds match as well.
    if (Kind* match = dynamic_cast<Kind*>(view))
        found.push_back(match);
    for (int32_t i = 0; i < view->CountChildren(); ++i)
        CollectViews(view->ChildAt(i), found);
}
template <class Kind>
std::vector<Kind*> ViewsOf(const QV_Layer& layer)
{
    // The result holds plain pointers into the layer, so it is good for no longer than the layer
    // itself.
    std::vector<Kind*> found;
    for (int32_t i = 0; i < layer.CountViews(); ++i)
        CollectViews(layer.ViewAt(i), found);
    return found;
}

QV_Button* AsButton(QV_View* view)
{
    return dynamic_cast<QV_Button*>(view);
}

// Runs real alert boxes without a user. Alert does not return until its box has ended, so a test
// cannot act on the box afterwards; instead it puts a callback in OnAlert, which the opening beep
// calls. The callback queues keys, clicks or calls, and the box's loop then works through them.
// PostStuckEnd goes last in the queue, so a box that ignores its input fails the test instead of
// hanging it.
class AlertBoxes : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The box's window takes its title from this name, which the window test compares.
        fApp.fName.Set("Velmo Studio");
        // The pictures are loaded while alerts are still only recorded, so a missing one
        // cannot open a box of its own later.
        for (const char* name : kIconNames)
            GetResourceImage(name);
        // Loading the pictures may have recorded alerts, so the list is emptied after that step
        // and not before it.
        ClearRecordedAlerts();
        Sounds().clear();
        OnAlert() = nullptr;
        Platform::SetBeepHook([] {
            ++Beeps();
            Sounds().push_back(Platform::LastBeepSound());
            // The box's window has just been created and is the last in the list. If the last
            // window is of another kind, the cast gives null and the callback is skipped, though
            // the beep is still counted.
            AlertWnd* window = dynamic_cast<AlertWnd*>(QV_Wnd::WindowAt(QV_Wnd::CountWindows() - 1));
            if (window && OnAlert())
                OnAlert()(*window);
        });
        // Comes last, so that the hook is in place before an alert can open a box.
        InstallAlertBox();
    }
    void TearDown() override
    {
        // The handler is taken off before the base fixture goes down, so an alert raised during
        // the teardown does not start a box and its loop.
        SetAlertHandler(nullptr);
        OnAlert() = nullptr;
        DialogTest::TearDown();
        ReleaseResourceImages();
        ClearRecordedAlerts();
    }

    // The event is only queued, addressed by the window's native id; the box sees it once its loop
    // runs.
    static void InjectCharacter(QV_Wnd* window, int32_t character)
    {
        Platform::NativeEvent event = Key(Platform::NATIVE_CHARACTER, character);
        event.window = window->NativeId();
        Platform::InjectNativeEvent(event);
    }
    // Ends a loop that the events queued before left running, and notes that it had to.
    void PostStuckEnd(QV_Wnd* window)
    {
        // Must be posted after the test's own input, or it would end the box before that input is
        // handled. When the input does its work, the box ends first and fStuck stays false.
        PostCall(window, [this, window] {
            fStuck = true;
            window->EndModal(true, kStuck);
        });
    }

    // Three labels with different first letters, so every button can be answered by letter: Yes is
    // 0, No is 1 and Cancel is 2.
    static int SaveChangesQuestion(QV_Wnd* owner)
    {
        return Alert(owner, ALERT_QUESTION, "Save changes to the document?", nullptr, nullptr,
                     Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"), Localize("/Strings/Cancel=Cancel"));
    }

    // Stays set once raised, so tests that loop over cases clear it before each box.
    bool fStuck = false;
};

} // namespace

TEST_F(AlertBoxes, TheSaveChangesQuestionAnswersItsLettersReturnAndEscape)
{
    struct Case {
        const char* name;
        // True sends the key as a typed character, false as a key press, which is how Return and
        // Escape arrive.
        bool typed;
        int32_t key;
        int answer;
    };
    const Case cases[] = {
        { "N typed", true, 'N', 1 },  { "n typed", true, 'n', 1 },
        { "y typed", true, 'y', 0 },  { "C typed", true, 'C', 2 },
        { "Return", false, Platform::PLATFORM_KEY_RETURN, 0 },
        { "Escape", false, Platform::PLATFORM_KEY_ESCAPE, 2 },
    };
    for (const Case& c : cases) {
        // A button pressed by key adds one entry of 200, so the log is emptied for each case to be
        // compared with exactly one.
        Sleeps().clear();
        fStuck = false;
        std::vector<int32_t> keys;
        OnAlert() = [&](AlertWnd& window) {
            // Copied while the box is open, because its layer is gone when Alert returns. The
            // letters are held in lower case, and both 'N' and 'n' still press the second button.
            keys = { window.fLayer->fKey1, window.fLayer->fKey2, window.fLayer->fKey3 };
            if (c.typed)
                InjectCharacter(&window, c.key);
            else
                InjectKey(&window, c.key);
            PostStuckEnd(&window);
        };
        EXPECT_EQ(SaveChangesQuestion(fWindow), c.answer) << c.name;
        EXPECT_FALSE(fStuck) << c.name;
        EXPECT_EQ(keys, (std::vector<int32_t> { 'y', 'n', 'c' })) << c.name;
        EXPECT_EQ(Sleeps(), std::vector<int32_t> { 200 }) << c.name << ": the button is shown pressed";
        // Works off whatever this box left in the queue, so it cannot reach the next one.
        Drain();
    }
}

TEST_F(AlertBoxes, LettersPressOnlyWhenNoTwoLabelsBeginAlike)
{
    struct Case {
        const char* labels[3];
        int32_t typed;
        // -1: the letter presses nothing and the box stays open.
        int answer;
    };
    // The first letters are compared without regard to case, so "Save" and "skip" clash. One clash
    // switches off all the letters, which is why 'c' fails beside "Save" and "Skip". An answer is
    // the label's position, not a count of the buttons shown: "Discard" answers 2 although the
    // middle label is missing. The bytes C3 A9 decode to the single character 0xE9.
    const Case cases[] = {
        { { "Save", "skip", nullptr }, 's', -1 },
        { { "Save", "Skip", "Cancel" }, 'c', -1 },
        { { "OK", "Cancel", "close" }, 'c', -1 },
        { { "Open", "Cancel", "OK" }, 'o', -1 },
        { { "Open", "Cancel", "OK" }, 'c', -1 },
        // A missing label has no letter to clash with.
        { { "OK", nullptr, nullptr }, 'o', 0 },
        { { "Keep", nullptr, "Discard" }, 'D', 2 },
        // A label's first character counts whole, beyond ASCII too.
        { { "\xC3\xA9tendre", "Annuler", nullptr }, 0xE9, 0 },
    };
    for (const Case& c : cases) {
        Sleeps().clear();
        fStuck = false;
        const std::string name = std::string(c.labels[0]) + " " + std::to_string(c.typed);
        OnAlert() = [&](AlertWnd& window) {
            InjectCharacter(&window, c.typed);
            PostStuckEnd(&window);
        };
        const int answer = Alert(fWindow, ALERT_INFORMATION, "Line", nullptr, nullptr, c.labels[0], c.labels[1],
                                 c.labels[2]);
        if (c.answer < 0) {
            // Here being stuck is the success: the letter ended nothing, and the posted call had
            // to close the box.
            EXPECT_TRUE(fStuck) << name;
            EXPECT_TRUE(Sleeps().empty()) << name << ": no button was pressed";
        } else {
            EXPECT_FALSE(fStuck) << name;
            EXPECT_EQ(answer, c.answer) << name;
        }
        Drain();
    }
    // The layer can be built without a window or a loop, so its keys are read directly.
    AlertLayer clashing(ALERT_INFORMATION, "Line", nullptr, nullptr, "Save", "Skip", "Cancel");
    EXPECT_EQ(clashing.fKey1, -1);
    EXPECT_EQ(clashing.fKey2, -1);
    EXPECT_EQ(clashing.fKey3, -1) << "no letter at all, not even the one that does not clash";
}

TEST_F(AlertBoxes, ButtonsShareTheWidestLabelsWidthAndOnlyTheFirstIsTheDefault)
{
    QV_Font* large = LargeFont();
    ASSERT_NE(large, nullptr);
    const char* const longLabel = "Replace the whole document";
    struct Case {
        const char* labels[3];
        int32_t width;
    };
    // Each expected width is the widest label's text plus 32, but at least 48, and every button of
    // the box takes it, so "No" becomes as wide as the long label beside it.
    const Case cases[] = {
        { { ".", nullptr, nullptr }, 48 },
        { { "OK", nullptr, nullptr }, std::max(48, large->TextWidth("OK") + 32) },
        { { "Yes", "No", longLabel }, large->TextWidth(longLabel) + 32 },
        { { longLabel, nullptr, "No" }, large->TextWidth(longLabel) + 32 },
    };
    // The minimum shows only when the text is narrower than 16 pixels; with a wider font the first
    // case would prove nothing.
    ASSERT_LT(large->TextWidth(".") + 32, 48) << "the first case must show the minimum";
    for (const Case& c : cases) {
        AlertLayer layer(ALERT_INFORMATION, "Line", nullptr, nullptr, c.labels[0], c.labels[1], c.labels[2]);
        // The views get their sizes here, so the widths must not be read earlier.
        layer.FitToViews();
        QV_View* buttons[] = { layer.fButton1, layer.fButton2, layer.fButton3 };
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string(c.labels[0]) + " button " + std::to_string(i + 1));
            if (!c.labels[i]) {
                EXPECT_EQ(buttons[i], nullptr) << "a null label means no button";
                continue;
            }
            QV_Button* button = AsButton(buttons[i]);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->Width(), c.width);
            EXPECT_STREQ(button->fLabel.Buffer(), c.labels[i]);
            // Buttons send -1, -2 and -3, so index and code convert by -1 - i. The escape codes
            // checked in later tests use the same scale.
            EXPECT_EQ(button->fMessage, -1 - i);
            EXPECT_EQ(button->fIsDefault, i == 0);
        }
    }
    // Button 1 leftmost, in a row at the right.
    AlertLayer layer(ALERT_INFORMATION, "A line much longer than the three buttons are wide together", nullptr,
                     nullptr, "A", "B", "C");
    layer.FitToViews();
    // Width() - 1 is the button's last column. It is compared with the layer's last column less
    // the margin of 8.
    const int32_t right = layer.fButton3->LocalToWindow(QV_Point(layer.fButton3->Width() - 1, 0)).x;
    EXPECT_EQ(right, layer.Width() - 1 - 8);
    EXPECT_LT(layer.fButton1->LocalToWindow(QV_Point(0, 0)).x, layer.fButton2->LocalToWindow(QV_Point(0, 0)).x);
}

TEST_F(AlertBoxes, ClickingAButtonAnswersItsIndex)
{
    for (int chosen = 0; chosen < 3; ++chosen) {
        fStuck = false;
        OnAlert() = [&](AlertWnd& window) {
            QV_View* buttons[] = { window.fLayer->fButton1, window.fLayer->fButton2, window.fLayer->fButton3 };
            // The click is queued like a key and handled by the loop; the loop variable can be
            // captured by reference because Alert returns before it changes.
            InjectClick(&window, buttons[chosen]);
            PostStuckEnd(&window);
        };
        EXPECT_EQ(SaveChangesQuestion(fWindow), chosen);
        EXPECT_FALSE(fStuck);
        Drain();
    }
    // The log is not cleared between the rounds, so this covers all three clicks. Only presses
    // made by key wait for the 200 to pass.
    EXPECT_TRUE(Sleeps().empty()) << "a click shows its own press";
}

TEST_F(AlertBoxes, AnIconKindShowsItsPictureBesideTheLinesAndOtherKindsStartTheTextAtTheMargin)
{
    // Runs one past each end of the icon kinds 0 to 2, so -1 and 3 show that an unknown kind
    // simply has no picture.
    for (int kind = -1; kind <= 3; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        AlertLayer layer(kind, "First", nullptr, "Third", "OK", nullptr, nullptr);
        layer.FitToViews();
        const std::vector<QV_StaticPicture*> pictures = ViewsOf<QV_StaticPicture>(layer);
        const std::vector<QV_StaticText*> texts = ViewsOf<QV_StaticText>(layer);
        // Three lines are passed with the middle one null, and it must not leave an empty text
        // view between the others.
        ASSERT_EQ(texts.size(), 2u) << "the null line is left out";
        EXPECT_STREQ(texts[0]->fText.Buffer(), "First");
        EXPECT_STREQ(texts[1]->fText.Buffer(), "Third");
        EXPECT_LT(texts[0]->LocalToWindow(QV_Point(0, 0)).y, texts[1]->LocalToWindow(QV_Point(0, 0)).y);
        const int32_t textLeft = texts[0]->LocalToWindow(QV_Point(0, 0)).x;
        EXPECT_EQ(texts[1]->LocalToWindow(QV_Point(0, 0)).x, textLeft) << "lines are left-aligned";
        if (kind < 0 || kind > 2) {
            EXPECT_TRUE(pictures.empty());
            EXPECT_EQ(textLeft, 8);
            continue;
        }
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0]->fImage, GetResourceImage(kIconNames[kind]));
        EXPECT_EQ(pictures[0]->LocalToWindow(QV_Point(0, 0)).x, 8);
        // The margin of 8, then the picture, then a gap of 8: a picture 32 wide would put the text
        // at 48.
        EXPECT_EQ(textLeft, 8 + pictures[0]->Width() + 8);
    }
}

TEST_F(AlertBoxes, ABoxWithoutButtonsEndsWithReturnAndWithEscapeBothAnsweringZero)
{
    for (int32_t key : { Platform::PLATFORM_KEY_RETURN, Platform::PLATFORM_KEY_ESCAPE }) {
        fStuck = false;
        Sleeps().clear();
        // Starts at a value the test does not expect, so a callback that never ran would be
        // noticed.
        int32_t escapeCode = 0;
        size_t texts = 0;
        OnAlert() = [&](AlertWnd& window) {
            escapeCode = window.fLayer->fEscapeCode;
            texts = ViewsOf<QV_StaticText>(*window.fLayer).size();
            EXPECT_TRUE(ViewsOf<QV_Button>(*window.fLayer).empty());
            InjectKey(&window, key);
            PostStuckEnd(&window);
        };
        // Kind 3 has no icon, and only the second line is given, so the box holds a single text
        // view and nothing to press.
        EXPECT_EQ(Alert(fWindow, 3, nullptr, "Working...", nullptr, nullptr, nullptr, nullptr), 0) << key;
        EXPECT_FALSE(fStuck) << key;
        // With no buttons, Escape still carries the first button's code, and -1 converts to the
        // answer 0.
        EXPECT_EQ(escapeCode, -1);
        EXPECT_EQ(texts, 1u);
        EXPECT_TRUE(Sleeps().empty()) << "nothing to show pressed";
        Drain();
    }
}

TEST_F(AlertBoxes, TheBoxBeepsOnceRunsInACentredOwnedKindTwoWindowAndIgnoresACloseRequest)
{
    // Filled in while the box is open, since its window no longer exists when Alert returns. The
    // starting values are ones the checks reject, so a callback or posted call that did not run
    // shows up as a failure.
    struct Seen {
        int32_t kind = -1;
        std::string title;
        QV_Wnd* owner = nullptr;
        int32_t layers = 0;
        QV_Rect client;
        QV_Rect layerFrame;
        QV_Point position;
        bool ownerEnabledWhileOpen = true;
        bool openAfterClose = false;
    } seen;
    OnAlert() = [&](AlertWnd& window) {
        seen.kind = window.Kind();
        seen.title = Platform::NativeWindowTitle(window.NativeHandle());
        seen.owner = window.Owner();
        seen.layers = window.CountLayers();
        seen.client = window.ClientRect();
        seen.layerFrame = window.fLayer->Frame();
        seen.position = ClientPosition(&window);
        // The order matters: the close request is queued first, then a call that notes the box is
        // still there, then the Return that really ends it. Were the close obeyed, the call would
        // not find the box open.
        InjectClose(&window);
        PostCall(&window, [&, owner = fWindow] {
            seen.openAfterClose = true;
            seen.ownerEnabledWhileOpen = Platform::NativeWindowEnabled(owner->NativeHandle());
        });
        InjectKey(&window, Platform::PLATFORM_KEY_RETURN);
        PostStuckEnd(&window);
    };
    EXPECT_EQ(Alert(fWindow, ALERT_EXCLAMATION, "Error saving file!", "Disk full.", nullptr, "OK", nullptr, nullptr), 0);
    EXPECT_FALSE(fStuck);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(Sounds(), std::vector<int32_t> { 48 });
    EXPECT_EQ(seen.kind, 2);
    EXPECT_EQ(seen.title, "Velmo Studio");
    EXPECT_EQ(seen.owner, fWindow);
    EXPECT_EQ(seen.layers, 1);
    EXPECT_TRUE(seen.openAfterClose) << "a close request does not end the box";
    EXPECT_FALSE(seen.ownerEnabledWhileOpen);
    EXPECT_TRUE(Platform::NativeWindowEnabled(fWindow->NativeHandle())) << "the owner is enabled again";
    EXPECT_EQ(seen.layerFrame.left, 0);
    EXPECT_GT(seen.layerFrame.right, 48);
    // Both rectangles have inclusive edges, so the client area matches the layer exactly, without
    // adding or taking away a pixel.
    EXPECT_EQ(seen.client, QV_Rect(0, 0, seen.layerFrame.right, seen.layerFrame.bottom)) << "fitted to the layer";
    const QV_Rect usable = GetScreenRect();
    // The edges are inclusive, hence the + 1. On a usable area from 0 to 1023, a box 300 wide
    // starts at (1024 - 300) / 2 = 362.
    const int32_t width = seen.client.right + 1, height = seen.client.bottom + 1;
    EXPECT_EQ(seen.position, QV_Point(usable.left + (usable.right - usable.left + 1 - width) / 2,
                                      usable.top + (usable.bottom - usable.top + 1 - height) / 2));
    EXPECT_EQ(QV_Wnd::CountWindows(), 1) << "the box's window is gone";
}

// An export worker's alert (a missing channel icon, say) must not run the box's loop on the
// worker, where nothing would ever end it.
TEST_F(AlertBoxes, AWorkersAlertAnswersAtOnceAndItsBoxOpensOnTheInterfaceThreadWhenTheLoopRuns)
{
    struct Opened {
        std::thread::id thread;
        QV_Wnd* owner;
        std::string firstLine;
    };
    // The callback runs on whichever thread opens the box, so the list is locked while it is added
    // to.
    std::mutex openedMutex;
    std::vector<Opened> opened;
    // Written by the thread that opens the box and read by the test when it has to end a stuck
    // worker, hence atomic.
    std::atomic<uint32_t> boxWindow{ 0 };
    const std::thread::id interfaceThread = std::this_thread::get_id();
    OnAlert() = [&](AlertWnd& window) {
        const std::vector<QV_StaticText*> texts = ViewsOf<QV_StaticText>(*window.fLayer);
        {
            std::lock_guard<std::mutex> lock(openedMutex);
            opened.push_back(Opened { std::this_thread::get_id(), window.Owner(),
                                      texts.empty() ? "" : texts[0]->fText.Buffer() });
        }
        boxWindow = window.NativeId();
        // A box wrongly opened on the worker is left to hang there, as it would for the user.
        if (std::this_thread::get_id() != interfaceThread)
            return;
        // Escape answers "Cancel" here, but that answer goes nowhere, as the worker had its own
        // long before.
        InjectKey(&window, Platform::PLATFORM_KEY_ESCAPE);
        PostStuckEnd(&window);
    };
    {
        QV_Wnd* owner = fWindow;
        test::WorkerCall worker([owner] {
            return Alert(owner, ALERT_EXCLAMATION, "Uh-oh, that ain't right...", "Missing resource image!",
                         "ChannelIcon", "OK", "Cancel", nullptr);
        });
        if (worker.Returned()) {
            // With "OK" and "Cancel" Escape would give 1, so 0 shows that the answer did not come
            // from a box.
            EXPECT_EQ(worker.Answer(), 0) << "the first button's answer, not Escape's";
        } else {
            ADD_FAILURE() << "the worker is stuck in the alert box's loop";
            // Sends Escape to the box that the worker opened, so that its loop can end and the
            // test fails instead of hanging.
            Platform::NativeEvent escape = Key(Platform::NATIVE_KEY_DOWN, Platform::PLATFORM_KEY_ESCAPE);
            escape.window = boxWindow;
            Platform::InjectNativeEvent(escape);
        }
    }
    ASSERT_TRUE(opened.empty()) << "no box opens before the interface thread's loop runs";
    EXPECT_EQ(Beeps(), 0);

    // Runs the interface thread's loop. The waiting box opens inside this call, and the Escape
    // queued by the callback ends it.
    Drain();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].thread, interfaceThread);
    // The worker named fWindow as the owner, but the box that is opened later has none.
    EXPECT_EQ(opened[0].owner, nullptr);
    EXPECT_EQ(opened[0].firstLine, "Uh-oh, that ain't right...");
    EXPECT_FALSE(fStuck) << "Escape ended the box";
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(QV_Wnd::CountWindows(), 1) << "the box's window is gone";
}

TEST_F(AlertBoxes, ThePromptShowsItsTextAllSelectedAndFocusedAboveTwoDefaultLookingButtons)
{
    // Eight characters with a line break in the middle. The field drops the break, which leaves
    // the seven of "oldname" and puts the caret at 7.
    QV_String text("old\nname");
    struct Seen {
        int32_t fieldWidth = 0;
        std::string fieldText;
        bool focused = false;
        bool isFocusView = false;
        int32_t anchor = -1;
        int32_t caret = -1;
        std::vector<int32_t> widths;
        std::vector<bool> defaults;
        int32_t escapeCode = 0;
        std::vector<int32_t> keys;
        bool hasPicture = true;
    } seen;
    OnAlert() = [&](AlertWnd& window) {
        // Posted rather than read at once, because the beep comes before the loop and focus and
        // selection are checked with the box running.
        PostCall(&window, [&, layer = window.fLayer] {
            QV_TextControl* field = layer->fTextField;
            seen.fieldWidth = field->Width();
            seen.fieldText = field->Value();
            seen.focused = field->IsFocused();
            seen.isFocusView = layer->FocusView() == field;
            seen.anchor = field->fAnchor;
            seen.caret = field->fCaret;
            for (QV_View* view : { layer->fButton1, layer->fButton2 }) {
                seen.widths.push_back(view->Width());
                seen.defaults.push_back(AsButton(view)->fIsDefault);
            }
            seen.escapeCode = layer->fEscapeCode;
            seen.keys = { layer->fKey1, layer->fKey2, layer->fKey3 };
            seen.hasPicture = !ViewsOf<QV_StaticPicture>(*layer).empty();
        });
        InjectKey(&window, Platform::PLATFORM_KEY_ESCAPE);
        PostStuckEnd(&window);
    };
    EXPECT_FALSE(AlertOkCancel(fWindow, "Name of the new folder:", text));
    EXPECT_FALSE(fStuck);
    EXPECT_GE(seen.fieldWidth, 256);
    EXPECT_EQ(seen.fieldText, "oldname");
    EXPECT_TRUE(seen.focused);
    EXPECT_TRUE(seen.isFocusView);
    EXPECT_EQ(seen.anchor, 0);
    EXPECT_EQ(seen.caret, 7) << "all of the text is selected";
    // Both take the OK label's width; a longer Cancel label keeps the button's own room
    // (its width + 16) rather than being cut off.
    const int32_t okWidth = std::max(48, LargeFont()->TextWidth("OK") + 32);
    // If "OK" were 20 wide and "Cancel" 50, the first button would take max(48, 52) = 52 and the
    // second max(52, 66) = 66.
    const int32_t cancelWidth = std::max(okWidth, LargeFont()->TextWidth("Cancel") + 16);
    EXPECT_EQ(seen.widths, (std::vector<int32_t> { okWidth, cancelWidth }));
    EXPECT_EQ(seen.defaults, (std::vector<bool> { true, true }));
    // The second button's code, so Escape cancels the prompt.
    EXPECT_EQ(seen.escapeCode, -2);
    // The prompt gives its buttons no letters; otherwise typing a "c" or an "o" into the field
    // could press one.
    EXPECT_EQ(seen.keys, (std::vector<int32_t> { -1, -1, -1 }));
    EXPECT_FALSE(seen.hasPicture);
    EXPECT_EQ(Beeps(), 1);
}

TEST_F(AlertBoxes, ThePromptKeepsTheStringOnCancelAndHandsBackTheFieldOnOk)
{
    enum Input { CLICK_OK, RETURN_KEY, CLICK_CANCEL, ESCAPE_KEY };
    struct Case {
        const char* name;
        Input input;
        const char* typed;
        bool accepted;
        const char* result;
    };
    // Accepting hands back what the field holds, so even an unedited text loses its line break.
    // Cancelling leaves the caller's string alone, break included.
    const Case cases[] = {
        { "OK unedited", CLICK_OK, "", true, "oldname" },
        { "Return after typing", RETURN_KEY, "ab", true, "ab" },
        { "OK after typing", CLICK_OK, "Walk", true, "Walk" },
        { "Cancel after typing", CLICK_CANCEL, "ab", false, "old\nname" },
        { "Escape after typing", ESCAPE_KEY, "ab", false, "old\nname" },
    };
    for (const Case& c : cases) {
        fStuck = false;
        // Made anew for each case, since an accepted prompt overwrites it.
        QV_String text("old\nname");
        OnAlert() = [&](AlertWnd& window) {
            // The whole text is selected, so typing replaces it.
            for (const char* p = c.typed; *p; ++p)
                InjectCharacter(&window, *p);
            switch (c.input) {
            case CLICK_OK: InjectClick(&window, window.fLayer->fButton1); break;
            case CLICK_CANCEL: InjectClick(&window, window.fLayer->fButton2); break;
            case RETURN_KEY: InjectKey(&window, Platform::PLATFORM_KEY_RETURN); break;
            case ESCAPE_KEY: InjectKey(&window, Platform::PLATFORM_KEY_ESCAPE); break;
            }
            PostStuckEnd(&window);
        };
        EXPECT_EQ(AlertOkCancel(fWindow, "Name:", text), c.accepted) << c.name;
        EXPECT_FALSE(fStuck) << c.name;
        EXPECT_STREQ(text.Buffer(), c.result) << c.name;
        Drain();
    }
}

TEST_F(AlertBoxes, TheLayerFillsItselfWithTheBoxGradientUnderItsViews)
{
    // Set before the layer is made and drawn. Pure red over pure blue lets each end of the
    // gradient be told by a single channel.
    InterfaceColor(IC_BOX_GRADIENT1) = rgb_color { 250, 0, 0, 255 };
    InterfaceColor(IC_BOX_GRADIENT2) = rgb_color { 0, 0, 250, 255 };
    AlertLayer layer(3, "Line", nullptr, nullptr, "OK", nullptr, nullptr);
    // The layer needs its size before it is drawn, and must be drawn before its pixels are read.
    layer.FitToViews();
    layer.RenderViews();
    QV_PixelBuffer pixels;
    ASSERT_EQ(layer.BackImage().GetPixelBuffer(pixels), 0);
    // Column 2 lies inside the margin of 8, where no view covers the gradient.
    const rgb_color top = GetImagePixel(pixels, 2, 0);
    const rgb_color bottom = GetImagePixel(pixels, 2, layer.Height() - 1);
    const rgb_color middle = GetImagePixel(pixels, 2, layer.Height() / 2);
    EXPECT_GT(top.r, 230) << clicktest::Describe(top);
    EXPECT_LT(top.b, 20) << clicktest::Describe(top);
    EXPECT_GT(bottom.b, 230) << clicktest::Describe(bottom);
    EXPECT_LT(bottom.r, 20) << clicktest::Describe(bottom);
    // Halfway down, red and blue should each be near 125. The limit of 60 leaves room for rounding
    // but fails on a hard switch between two flat colours.
    EXPECT_GT(middle.r, 60) << "a gradient runs top to bottom: " << clicktest::Describe(middle);
    EXPECT_GT(middle.b, 60) << clicktest::Describe(middle);
    const rgb_color background = InterfaceColor(IC_WINDOW_BACKGROUND);
    EXPECT_FALSE(clicktest::SameColor(GetImagePixel(pixels, layer.Width() - 2, 1), background))
        << "no corner is left in the window's background";
}

TEST_F(AlertBoxes, ABoxWhoseWindowIsClosedFromElsewhereAnswersAsEscapeWould)
{
    OnAlert() = [&](AlertWnd& window) {
        // Posted so that the window goes while the box's loop is running, without EndModal having
        // set an answer. The same callback serves all three boxes below.
        PostCall(&window, [w = &window] { w->DestroyWindow(); });
        PostStuckEnd(&window);
    };
    // Each box falls back to its own Escape answer: 2 for three buttons, false for the prompt and
    // 0 for a box without buttons.
    EXPECT_EQ(SaveChangesQuestion(fWindow), 2) << "the last button, never the loop's own code";
    Drain();
    QV_String text("kept");
    EXPECT_FALSE(AlertOkCancel(fWindow, "Name:", text));
    EXPECT_STREQ(text.Buffer(), "kept");
    Drain();
    EXPECT_EQ(Alert(fWindow, 0, "Line", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    // The flag is not cleared between the boxes, so one check speaks for all three.
    EXPECT_FALSE(fStuck);
    EXPECT_TRUE(Platform::NativeWindowEnabled(fWindow->NativeHandle()));
}

// Uses no fixture, because the fixture's own window would already have started the video system.
TEST(AlertBoxWithoutADisplay, IsAnsweredAsEscapeAtOnceAndLeavesNoWindowBehind)
{
    // No window exists yet, so the video system starts afresh and fails on this driver.
    ASSERT_EQ(QV_Wnd::CountWindows(), 0);
    // Must stay in scope to the end, so that the prompt below meets the failing driver as well.
    test::ScopedEnv driver("SDL_VIDEODRIVER", "no_such_driver");
    AlertRecord alert { 3, "Line", "", "", "OK", "Cancel", "" };
    alert.given = 0x19;
    // Two labels make "Cancel" the last button, whose index is 1.
    EXPECT_EQ(ShowAlertBox(alert, nullptr), 1) << "the last button, without a loop that nothing could end";
    QV_String text("kept");
    // The prompt counts as cancelled when it cannot be shown, so the caller's string is kept.
    EXPECT_FALSE(AlertOkCancel(nullptr, "Name:", text));
    EXPECT_STREQ(text.Buffer(), "kept");
    // Both attempts failed part way, and neither may leave a window in the list.
    EXPECT_EQ(QV_Wnd::CountWindows(), 0);
}
