// The Insert Text dialog: the preferences it shows and stores, the alphabetical font list of a
// fonts folder and the stored font found again after fonts came, the Fill and Stroke pair that
// never goes both off, and the preview that follows typing in a shown dialog. The font list is
// filled once per process, so each test makes its fonts folder before the first dialog.
#include "app/dialogs/textdlog.h"

#include "app/application/kavoprefs.h"
#include "framework/core/records/qv_message.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/systemfonts.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/lists/qv_textlist.h"
#include "lib_kavo/kavoglobals.h"
#include "scripting/kavo/qv_fontpreview.h"
#include "tests/app/dialogs/commanddialogsupport.h"
#include "tests/framework/gui/dialogs/dialogtestsupport.h"
#include "tests/support/font_files.h"
#include "tests/support/test_files.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace dialogtest;

namespace {

// The tests copy their fonts from this folder, so a machine without these DejaVu files fails in
// copy_file before a dialog is made.
const std::string kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";
// These are the names as the dialog lists them, and their alphabetical order decides the indices
// in the tests: Bold comes before Book, and both before Mono. With all three fonts the places are
// 0, 1 and 2 for Bold, Sans and Mono; without Bold, Sans is 0 and Mono is 1.
const char kSans[] = "DejaVu Sans Book";
const char kSansBold[] = "DejaVu Sans Bold";
const char kMono[] = "DejaVu Sans Mono Book";
constexpr rgb_color kNavy { 0, 0, 128, 255 };

// The insert-text preferences as a test sets and reads them.
struct Values {
    std::string text;
    bool fill, stroke, oneShape, center;
    int32_t font;
    // This is the name kept in KavoPrefs. KavoGlobals::InsertText_FontName is a separate string
    // that the fixture saves and the tests check on its own.
    std::string fontName;
};

// The values are listed in the order of the members of Values, and several neighbours are bool.
// Swapping two of them would still compile, so both places have to change together.
Values Stored()
{
    return { KavoGlobals::InsertText_Text.Buffer(), KavoGlobals::InsertText_Fill, KavoGlobals::InsertText_Stroke,
             KavoGlobals::InsertText_OneFill, KavoGlobals::InsertText_CenterH, KavoGlobals::InsertText_Font,
             KavoPrefs::InsertTextFontName.Buffer() };
}

// Leaves KavoGlobals::InsertText_FontName alone, which is why SetUp and TearDown handle that one
// separately.
void Store(const Values& values)
{
    KavoGlobals::InsertText_Text = values.text.c_str();
    KavoGlobals::InsertText_Fill = values.fill;
    KavoGlobals::InsertText_Stroke = values.stroke;
    KavoGlobals::InsertText_OneFill = values.oneShape;
    KavoGlobals::InsertText_CenterH = values.center;
    KavoGlobals::InsertText_Font = values.font;
    KavoPrefs::InsertTextFontName = values.fontName.c_str();
}

std::vector<std::string> Items(const QV_TextList& list)
{
    std::vector<std::string> items;
    for (int32_t i = 0; i < list.CountItems(); ++i)
        items.push_back(list.ItemAt(i)->Buffer());
    return items;
}

// Gives an empty string when the selected index has no item, as in a list without fonts, so a test
// can compare the result without a null check.
std::string SelectedItem(const QV_TextList& list)
{
    const QV_String* item = list.ItemAt(list.fSelected);
    return item ? item->Buffer() : "";
}

class TextDialog : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        ASSERT_TRUE(StartFreeType());
        // The preferences and colours are globals shared by the whole process. They are saved
        // before the lines below change them, so that TearDown can put them back for the next
        // test.
        fSaved = Stored();
        fSavedFontName = KavoGlobals::InsertText_FontName;
        fSavedFill = KavoGlobals::FillCol;
        fSavedShape = KavoGlobals::NewShapeProperties;
        KavoGlobals::NewShapeProperties = nullptr;
        // The preview tests count pixels of this colour, so the fill is fixed here and does not
        // depend on what an earlier test left behind.
        KavoGlobals::FillCol = kNavy;
        Store({ "Text", true, false, true, true, 0, "" });
        // A marker that no font has as its name. If it is still there at the end, the dialog has
        // not written the name, which is how the Cancel test tells.
        KavoGlobals::InsertText_FontName = "unset";
    }
    void TearDown() override
    {
        Store(fSaved);
        KavoGlobals::InsertText_FontName = fSavedFontName;
        KavoGlobals::FillCol = fSavedFill;
        KavoGlobals::NewShapeProperties = fSavedShape;
        StopFreeType();
        ReleaseSystemFonts();
        DialogTest::TearDown();
    }

    // The fonts folder: DejaVu Sans, a collection whose first face is DejaVu Sans Mono, and,
    // when asked, DejaVu Sans Bold, whose name sorts before the other two.
    void UseFonts(bool withFonts, bool withBold)
    {
        const std::string fonts = fFolder.Join("fonts");
        // The folder is made even when no font is wanted, so that FontDir then names a folder that
        // exists and is empty.
        std::filesystem::create_directories(fonts);
        if (withFonts) {
            std::filesystem::copy_file(kDejaVuFolder + "DejaVuSans.ttf", fonts + "/DejaVuSans.ttf");
            // The second face of the collection is DejaVu Sans again, which the folder also holds
            // as a file of its own. The lists the tests expect name it once.
            test::WriteFile(fonts + "/pair.ttc",
                            test::BuildCollection({ test::ReadFile(kDejaVuFolder + "DejaVuSansMono.ttf"),
                                                    test::ReadFile(kDejaVuFolder + "DejaVuSans.ttf") }));
        }
        if (withBold)
            std::filesystem::copy_file(kDejaVuFolder + "DejaVuSans-Bold.ttf", fonts + "/DejaVuSans-Bold.ttf");
        fApp.fUserSettings.Set("FontDir", fonts.c_str());
    }

    // A press and a release on the middle of the list's line.
    static void InjectLineClick(QV_Wnd* window, const QV_TextList* list, int32_t line)
    {
        // The point is worked out inside the list, 20 pixels from its left edge and half a line
        // below the line's top, and then converted, because mouse events carry window coordinates.
        const QV_Point at = list->LocalToWindow(QV_Point(20, list->LineTop(line) + list->LineHeight() / 2));
        for (Platform::NativeEventKind kind : { Platform::NATIVE_MOUSE_DOWN, Platform::NATIVE_MOUSE_UP }) {
            Platform::NativeEvent event = Mouse(kind, at.x, at.y);
            // The event needs the window's native id to reach it. Injecting does not wait for the
            // dialog's answer, so a test looks at the result from a later PostCall.
            event.window = window->NativeId();
            Platform::InjectNativeEvent(event);
        }
    }

    // The pixels of the colour in the part of the layer the preview covers.
    static int CountInPreview(QV_FontPreview& preview, const rgb_color& color)
    {
        const QV_PixelBuffer* pixels = preview.LayerImage();
        int count = 0;
        // The null check stands in the loop condition, so a preview that has no image yet counts
        // as 0.
        for (int32_t y = 0; pixels && y < pixels->height; ++y)
            for (int32_t x = 0; x < pixels->width; ++x) {
                const uint8_t* p = pixels->PixelAt(x, y);
                // The bytes are stored as blue, green, red, and the fourth one is not compared.
                // Just exact matches count, so the blended pixels along the edges of the letters
                // are left out.
                count += p[0] == color.b && p[1] == color.g && p[2] == color.r ? 1 : 0;
            }
        return count;
    }

    test::TempFolder fFolder;
    Values fSaved;
    QV_String fSavedFontName;
    rgb_color fSavedFill;
    K_Shape* fSavedShape = nullptr;
};

} // namespace

TEST_F(TextDialog, ShowsThePreferencesAndEveryFontAlphabetically)
{
    UseFonts(true, true);
    const struct Case {
        const char* what;
        Values stored;
        std::vector<bool> boxes;
        // The font expected for the stored index, as no name is stored in either row: place 0 is
        // Bold and place 2 is Mono.
        const char* font;
    } cases[] = {
        { "the defaults", { "Text", true, false, true, true, 0, "" }, { true, false, true, true }, kSansBold },
        { "others", { "Hello", false, true, false, false, 2, "" }, { false, true, false, false }, kMono },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The preferences have to be in place before UpdateWidgets(false), which copies them into
        // the fields, the boxes and the preview.
        Store(c.stored);
        TextDlog dialog(nullptr, nullptr);
        dialog.UpdateWidgets(false);
        EXPECT_EQ(Items(*dialog.FontList()), (std::vector<std::string> { kSansBold, kSans, kMono }));
        EXPECT_STREQ(dialog.TextField()->Value(), c.stored.text.c_str());
        EXPECT_EQ(dialog.FillBox()->Value(), c.boxes[0]);
        EXPECT_EQ(dialog.StrokeBox()->Value(), c.boxes[1]);
        EXPECT_EQ(dialog.OneShapeBox()->Value(), c.boxes[2]);
        EXPECT_EQ(dialog.CenterBox()->Value(), c.boxes[3]);
        EXPECT_EQ(SelectedItem(*dialog.FontList()), c.font);
        EXPECT_STREQ(dialog.Preview()->fText.Buffer(), c.stored.text.c_str());
        EXPECT_STREQ(dialog.Preview()->fFontName.Buffer(), c.font);
        EXPECT_EQ(dialog.FocusView(), dialog.TextField());
        // An anchor at 0 and a caret behind the last character mean that the whole text is
        // selected: 0 and 4 for "Text", 0 and 5 for "Hello". The first key typed then replaces it.
        EXPECT_EQ(dialog.TextField()->fAnchor, 0) << "the text is selected";
        EXPECT_EQ(dialog.TextField()->fCaret, static_cast<int32_t>(c.stored.text.size()));
    }
    // Typing and choosing a font reach the dialog at once.
    TextDlog dialog(nullptr, nullptr);
    EXPECT_EQ(dialog.TextField()->fMessage, TextDlog::kTextMessage);
    // Makes the field send its message while typing goes on, which the preview needs to keep up.
    // The font list sends the same message, so one handler serves both.
    EXPECT_TRUE(dialog.TextField()->fConstantMessages);
    EXPECT_EQ(dialog.FontList()->fMessage, TextDlog::kTextMessage);
    EXPECT_EQ(dialog.FillBox()->fMessage, 4701);
    EXPECT_EQ(dialog.StrokeBox()->fMessage, 4702);
    EXPECT_STREQ(dialog.fTitle.Buffer(), "Insert Text");
    EXPECT_STREQ(dialog.fName.Buffer(), "TextDlog");
}

// A font added before the stored one moves it down the alphabetical list; its name finds it.
TEST_F(TextDialog, TheStoredFontIsFoundByItsNameAndOtherwiseByItsPlace)
{
    UseFonts(true, true);
    // A stored name that is in the list beats the place: Mono is found although place 1 is Sans. A
    // name that is empty, gone or in other case falls back to the place, and a place past the end
    // gives the last font, so 9 selects Mono at 2.
    const struct Case {
        const char* what;
        const char* name;
        int32_t index;
        const char* selected;
    } cases[] = {
        { "a font sorting before it was added", kMono, 1, kMono },
        { "a name and a place that agree", kSans, 1, kSans },
        { "settings from before the name was kept", "", 2, kMono },
        { "a font that is gone", "Gone Font", 0, kSansBold },
        { "a name in other case is another font", "dejavu sans mono book", 1, kSans },
        { "a place past the list", "", 9, kMono },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store({ "Text", true, false, true, true, c.index, c.name });
        TextDlog dialog(nullptr, nullptr);
        dialog.UpdateWidgets(false);
        EXPECT_EQ(SelectedItem(*dialog.FontList()), c.selected);
        EXPECT_STREQ(dialog.Preview()->fFontName.Buffer(), c.selected);
    }
}

// Every widget is set in both rows, so the second row does not depend on what the first one
// stored. The font is kept three times, as a place and as a name in both KavoPrefs and
// KavoGlobals, and all three must agree.
TEST_F(TextDialog, OkStoresTheTextTheFourFlagsAndTheFontByPlaceAndName)
{
    UseFonts(true, false);
    const struct Case {
        const char* text;
        std::vector<bool> boxes;
        int32_t font;
        const char* name;
    } cases[] = {
        { "Hi there", { false, true, false, true }, 1, kMono },
        // Nothing is refused: an empty text is taken.
        { "", { true, true, true, false }, 0, kSans },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        TextDlog dialog(nullptr, nullptr);
        dialog.UpdateWidgets(false);
        dialog.TextField()->SetValue(c.text);
        dialog.FillBox()->SetValue(c.boxes[0]);
        dialog.StrokeBox()->SetValue(c.boxes[1]);
        dialog.OneShapeBox()->SetValue(c.boxes[2]);
        dialog.CenterBox()->SetValue(c.boxes[3]);
        dialog.FontList()->SetSelItem(c.font, false);
        EXPECT_TRUE(dialog.OnValidate());
        dialog.UpdateWidgets(true);
        const Values stored = Stored();
        EXPECT_EQ(stored.text, c.text);
        EXPECT_EQ((std::vector<bool> { stored.fill, stored.stroke, stored.oneShape, stored.center }), c.boxes);
        EXPECT_EQ(stored.font, c.font);
        EXPECT_EQ(stored.fontName, c.name);
        EXPECT_STREQ(KavoGlobals::InsertText_FontName.Buffer(), c.name);
    }
}

TEST_F(TextDialog, WithoutFontsNothingIsSelectedAndOkStoresAnEmptyFontName)
{
    UseFonts(false, false);
    // Stores a place and a name that an empty list cannot satisfy. OK must replace them with -1
    // and an empty name and not leave the old choice standing.
    Store({ "Text", true, false, true, true, 1, kSans });
    TextDlog dialog(nullptr, nullptr);
    dialog.UpdateWidgets(false);
    EXPECT_EQ(dialog.FontList()->CountItems(), 0);
    EXPECT_STREQ(dialog.Preview()->fFontName.Buffer(), "");
    EXPECT_TRUE(dialog.OnValidate());
    dialog.UpdateWidgets(true);
    EXPECT_STREQ(KavoGlobals::InsertText_FontName.Buffer(), "");
    EXPECT_STREQ(KavoPrefs::InsertTextFontName.Buffer(), "");
    EXPECT_EQ(KavoGlobals::InsertText_Font, -1);
}

// The clicked box keeps its new state and the other one gives way: switching Fill off while Stroke
// is off turns Stroke on, and the reverse. As long as one box is on, the message changes nothing,
// whichever box sent it.
TEST_F(TextDialog, FillAndStrokeAreNeverBothOff)
{
    UseFonts(false, false);
    const struct Case {
        // The boxes after the click, the box clicked, and the boxes after the dialog's answer.
        bool fill, stroke;
        int32_t clicked;
        bool fillAfter, strokeAfter;
    } cases[] = {
        { false, false, TextDlog::kFillMessage, false, true },
        { false, false, TextDlog::kStrokeMessage, true, false },
        { true, false, TextDlog::kFillMessage, true, false },
        { false, true, TextDlog::kFillMessage, false, true },
        { true, false, TextDlog::kStrokeMessage, true, false },
        { false, true, TextDlog::kStrokeMessage, false, true },
        { true, true, TextDlog::kStrokeMessage, true, true },
    };
    // One dialog serves all rows because both boxes are set anew before each message.
    TextDlog dialog(nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clicked) + (c.fill ? " fill" : "") + (c.stroke ? " stroke" : ""));
        dialog.FillBox()->SetValue(c.fill);
        dialog.StrokeBox()->SetValue(c.stroke);
        // SetValue puts the boxes into the state after a click, and the message then tells the
        // dialog which of them was clicked.
        QV_Message message(c.clicked);
        dialog.HandleMessage(&message);
        EXPECT_EQ(dialog.FillBox()->Value(), c.fillAfter);
        EXPECT_EQ(dialog.StrokeBox()->Value(), c.strokeAfter);
    }
}

TEST_F(TextDialog, AShownDialogFollowsTypingInItsPreviewAndOkKeepsTheChoices)
{
    UseFonts(true, false);
    // These are written by the posted calls while the dialog runs, so they must outlive DoModal.
    // The counts start at -1, which keeps a call that never ran apart from a preview without navy
    // pixels.
    std::string previewText, previewFont, chosenFont;
    int navyWhileTyping = -1, navyOfNewFont = -1;
    auto* dialog = new Hooked<TextDlog>(
        [&](Hooked<TextDlog>& shown) {
            QV_Wnd* window = shown.Window();
            // The field has the focus and its text selected: typing replaces it.
            InjectText(window, "Wow");
            // Input and calls are handled in the order they are posted. This one therefore sees
            // the typed text in the preview, but not yet the click on the list that follows.
            PostCall(window, [&] {
                previewText = shown.Preview()->fText.Buffer();
                navyWhileTyping = CountInPreview(*shown.Preview(), kNavy);
            });
            InjectLineClick(window, shown.FontList(), 1);
            PostCall(window, [&] {
                previewFont = shown.Preview()->fFontName.Buffer();
                chosenFont = SelectedItem(*shown.FontList());
                navyOfNewFont = CountInPreview(*shown.Preview(), kNavy);
            });
            // Fill off while Stroke is off turns Stroke on; then Stroke stays as it is.
            InjectClick(window, shown.FillBox());
            // Presses the default button, which ends DoModal with MSG_OK and stores the values. It
            // has to come after the calls above, which still need the open dialog.
            InjectClick(window, shown.fDefaultButton);
            PostSafetyEnd(window);
        },
        nullptr, fWindow);
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    Drain();
    EXPECT_EQ(previewText, "Wow");
    // More than 20 matching pixels is a loose limit: it shows that letters were drawn without
    // depending on their exact shape.
    EXPECT_GT(navyWhileTyping, 20) << "the preview drew the text";
    EXPECT_EQ(chosenFont, kMono);
    EXPECT_EQ(previewFont, kMono);
    EXPECT_GT(navyOfNewFont, 20);
    const Values stored = Stored();
    EXPECT_EQ(stored.text, "Wow");
    // The click on Fill switched it off, and the dialog answered by switching Stroke on, so the
    // stored pair is the reverse of the one SetUp stored.
    EXPECT_FALSE(stored.fill);
    EXPECT_TRUE(stored.stroke);
    EXPECT_EQ(stored.font, 1);
    EXPECT_EQ(stored.fontName, kMono);
    EXPECT_STREQ(KavoGlobals::InsertText_FontName.Buffer(), kMono);
}

// Changes the text and the Stroke box in a shown dialog before pressing Cancel, so there is
// something that could wrongly be kept. Afterwards each value must be the one SetUp stored,
// including the "unset" marker.
TEST_F(TextDialog, CancelStoresNothing)
{
    UseFonts(true, false);
    auto* dialog = new Hooked<TextDlog>(
        [&](Hooked<TextDlog>& shown) {
            InjectText(shown.Window(), "Gone");
            InjectClick(shown.Window(), shown.StrokeBox());
            InjectClick(shown.Window(), shown.fCancelButton);
            PostSafetyEnd(shown.Window());
        },
        nullptr, fWindow);
    EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
    Drain();
    const Values stored = Stored();
    EXPECT_EQ(stored.text, "Text");
    EXPECT_FALSE(stored.stroke);
    EXPECT_EQ(stored.fontName, "");
    EXPECT_STREQ(KavoGlobals::InsertText_FontName.Buffer(), "unset");
}
