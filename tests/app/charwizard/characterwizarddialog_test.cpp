// The character wizard dialog, driven headless through its own dispatch: construction, the
// part-document popups, presets built in and the user's own, sliders, views, randomizing, the
// preview, and what OK and Cancel leave in the document. Part documents lie in a "Character
// Wizard" folder of a program folder of the test's own; user presets in its settings folder.
#include "app/charwizard/characterwizarddialog.h"

#include "app/dialogs/layerpreview.h"
#include "framework/core/application/alert.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/values/qv_crandom.h"
#include "framework/gui/dialogs/alertlayer.h"
#include "framework/gui/dialogs/alertwnd.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_slider.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_dynamictext.h"
#include "framework/gui/widgets/tabs/qv_tabview.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/framework/gui/dialogs/dialogtestsupport.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/test_files.h"

#include <cmath>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace dialogtest;
using P = CharacterParams;
using W = CharacterWizardDialog;

namespace {

namespace fs = std::filesystem;

// The part documents of the fixture, by kind folder; "Head Props" has no folder.
const std::vector<std::pair<const char*, std::vector<const char*>>> kPartFiles = {
    { "Hands", { "Square.velm", "Female Red Nails.velm", "Long Fingers.velm", "Simple.velm" } },
    { "Feet", { "Bowling Shoes.velm", "Female Sandals.velm", "Simple.velm" } },
    { "Heads", { "Boy Spiky.velm", "Chunk.velm", "Woman Curls.velm" } },
    { "Eyes", { "Basic Velmo.velm", "Cartoon Simple.velm" } },
    { "Mouths", { "Velmo Boy.velm", "Moustache.velm" } },
    { "Noses", { "Velmo Basic.velm", "Round.velm" } },
};

// Reads the labels in menu order, separators included as empty strings.
std::vector<std::string> MenuLabels(const QV_PopupMenu* popup)
{
    std::vector<std::string> labels;
    for (int32_t i = 0; i < popup->Menu()->CountItems(); ++i)
        labels.push_back(popup->Menu()->LabelAt(i).Buffer());
    return labels;
}

// The checked item's label, "" when none is.
std::string Checked(const QV_PopupMenu* popup)
{
    return popup->Menu()->FirstCheckedLabel().Buffer();
}

// The document's file name, "" for none.
std::string FileOf(const KavoDoc* document)
{
    // Null and a document without a name both give "", so tests that need to tell them apart check
    // the pointer.
    return document ? document->Name().Buffer() : "";
}

// The text prompt answers with the next typed text, or Cancel for null.
std::deque<const char*>& Typed()
{
    // One queue shared by all tests in the program, which is why SetUp() empties it.
    static std::deque<const char*> typed;
    return typed;
}

// Gives each test its own program folder and settings folder and answers every prompt without a
// person. Alerts go to test::ShellAlerts, text prompts to the beep hook, and both must be in place
// before a dialog is made or sent a message.
class CharacterWizard : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Points the settings folder at a temporary one, so that presets are not read from or
        // written to the real user's settings.
        fEnv = std::make_unique<test::ScopedEnv>("XDG_CONFIG_HOME", fHome.Path().c_str());
        for (const auto& kind : kPartFiles) {
            const std::string folder = fProgram.Join("Character Wizard/" + std::string(kind.first));
            fs::create_directories(folder);
            for (const char* file : kind.second)
                WritePart(folder + "/" + file);
        }
        // The part folders are complete before they become the program folder, since a dialog
        // lists them while it is constructed.
        QV_App::OverrideProgramFolder(fProgram.Path().c_str());
        test::ShellAlerts::Current() = test::ShellAlerts();
        Typed().clear();
        SetAlertHandler(test::ShellAlerts::Answer);
        // The prompt opens with a beep, before its loop: the answer is queued then.
        Platform::SetBeepHook([] {
            ++Beeps();
            // The prompt is expected to be the last window in the list. Other beeps find a
            // different window, or an alert without a text field, and are merely counted.
            auto* box = dynamic_cast<AlertWnd*>(QV_Wnd::WindowAt(QV_Wnd::CountWindows() - 1));
            if (!box || !box->fLayer || !box->fLayer->fTextField)
                return;
            // An empty queue and a queued null both mean Cancel; the queued null still has to be
            // taken off so that the next prompt gets its own answer.
            const char* typed = Typed().empty() ? nullptr : Typed().front();
            if (!Typed().empty())
                Typed().pop_front();
            if (typed)
                box->fLayer->fTextField->SetValue(typed);
            // The first button accepts the typed text, the second cancels. The click is queued and
            // handled once the prompt's loop runs.
            InjectClick(box, typed ? box->fLayer->fButton1 : box->fLayer->fButton2);
        });
        // The default stroke width is a global that outlives the dialog, so it is kept here and
        // put back in TearDown().
        fSavedWidth = KavoGlobals::CharWizLineWidth;
    }
    void TearDown() override
    {
        KavoGlobals::CharWizLineWidth = fSavedWidth;
        SetAlertHandler(nullptr);
        QV_App::OverrideProgramFolder("");
        DialogTest::TearDown();
        // The environment variable is released last, after the base class has finished its own
        // teardown.
        fEnv.reset();
    }

    // A document of one vector layer named after the file.
    static void WritePart(const std::string& path)
    {
        KavoDoc document;
        auto* layer = new MeshLayer;
        layer->SetName("Front");
        document.AddLayer(layer);
        QV_FileStream stream;
        // Open() returns 0 on success. A failed assertion leaves just this function, so the caller
        // goes on to its next file.
        ASSERT_EQ(stream.Open(path.c_str(), false), 0);
        document.WriteDocument(stream, nullptr);
    }

    // Hands the message straight to the dialog, so its effects are there when the call returns and
    // no message loop has to run.
    static void Send(W& dialog, int32_t what)
    {
        QV_Message message(what);
        dialog.DispatchMessage(&message);
    }
    // Chooses the popup's item as a person does: it becomes the checked one, then its message.
    static void Choose(W& dialog, QV_PopupMenu* popup, int32_t code)
    {
        // The old check is cleared first, so that a search for the first checked item finds the
        // new one.
        popup->Menu()->UncheckAll();
        popup->Menu()->SetChecked(code, true);
        Send(dialog, code);
    }
    // The preview document's character.
    static KavoLayer* Character(W& dialog) { return dialog.PreviewDocument()->fLayers.front(); }

    // Where the tests expect the presets, worked out from the application's settings folder and
    // not asked of the dialog.
    std::string PresetsFolder() const { return std::string(fApp.PrefsFolder().Buffer()) + "/Character Wizard Presets"; }

    // Both folders are members, so they exist before SetUp() fills them and last until the fixture
    // is destroyed.
    test::TempFolder fProgram { "velmo_wizard_program" };
    test::TempFolder fHome { "velmo_wizard_home" };
    std::unique_ptr<test::ScopedEnv> fEnv;
    float fSavedWidth = 1.0f;
};

} // namespace

TEST_F(CharacterWizard, ConstructionShowsTheManWithHisPartsAndMakesThePresetsFolder)
{
    KavoDoc document;
    // The clock is read on both sides of the construction, because the second may change in
    // between; every second from before to after is tried as the seed.
    const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    W dialog(&document, fWindow);
    const uint32_t after = static_cast<uint32_t>(std::time(nullptr));
    // The next draws continue the sequence of a seed taken from the clock during construction,
    // after however many draws the construction made itself.
    std::vector<int32_t> drawn;
    // Six draws in a row are taken as a fingerprint of the place in the random sequence; a chance
    // match that long is very unlikely.
    for (int32_t i = 0; i < 6; ++i)
        drawn.push_back(QV_Rand());
    bool seededFromTheTime = false;
    // Each candidate seed is replayed on its own generator, with the latest six values kept in a
    // sliding window. The search gives up after 100000 steps, which bounds how many draws the
    // construction may make.
    for (uint32_t t = before; t <= after && !seededFromTheTime; ++t) {
        QV_CRandom generator(t);
        std::deque<int32_t> window;
        for (int32_t step = 0; step < 100000 && !seededFromTheTime; ++step) {
            window.push_back(generator.Next());
            if (window.size() > drawn.size())
                window.pop_front();
            // This form of std::equal also compares the lengths, so the first five steps, with a
            // window still too short, cannot match.
            seededFromTheTime = std::equal(window.begin(), window.end(), drawn.begin(), drawn.end());
        }
    }
    EXPECT_TRUE(seededFromTheTime);

    EXPECT_EQ(dialog.fTitle, QV_String("Character Wizard"));
    EXPECT_EQ(dialog.fName, QV_String("CharacterWizardDialog"));
    EXPECT_EQ(std::string(dialog.PresetsFolder().Buffer()), PresetsFolder());
    EXPECT_TRUE(fs::is_directory(PresetsFolder()));
    EXPECT_EQ(dialog.ViewSlider()->fValue, 1);
    EXPECT_EQ(dialog.ViewSlider()->fMinimum, 0);
    // Nine positions for five views: the ones after 4 show views again, mirrored.
    EXPECT_EQ(dialog.ViewSlider()->fMaximum, 8);
    EXPECT_TRUE(dialog.AllViewsBox()->Value());
    EXPECT_TRUE(dialog.WalkBox()->Value());
    // The built-in presets have the codes 9810 to 9816, and the Man is the first.
    EXPECT_EQ(dialog.PresetsPopup()->Menu()->FirstCheckedMsg(), 9810);
    EXPECT_EQ(dialog.Record().CharacterType, CHAR_MAN);
    EXPECT_EQ(FileOf(dialog.Record().HandDoc), "Square.velm");
    EXPECT_EQ(FileOf(dialog.Record().FeetDoc), "Bowling Shoes.velm");
    EXPECT_EQ(FileOf(dialog.Record().HeadDoc), "Boy Spiky.velm");
    EXPECT_EQ(FileOf(dialog.Record().MouthDoc), "Velmo Boy.velm");
    EXPECT_EQ(FileOf(dialog.Record().EyesDoc), "Basic Velmo.velm");
    EXPECT_EQ(FileOf(dialog.Record().NoseDoc), "Velmo Basic.velm");
    EXPECT_EQ(dialog.Record().HeadPropDoc, nullptr);
    EXPECT_EQ(Checked(dialog.PartPopup(W::PART_HANDS)), "Square");
    EXPECT_EQ(dialog.Tabs()->CountTabs(), 5);
    EXPECT_FALSE(dialog.Preview()->fSmooth);
    EXPECT_EQ(dialog.Preview()->Width(), 300);
    EXPECT_EQ(dialog.Preview()->Height(), 500);
    ASSERT_EQ(dialog.PreviewDocument()->CountLayers(), 1);
    EXPECT_EQ(Character(dialog)->LayerType(), LT_SWITCH) << "the preview holds every view";
    EXPECT_EQ(document.CountLayers(), 0) << "nothing reaches the document before OK";
}

TEST_F(CharacterWizard, PartPopupsListTheirFoldersAndReadADocumentOnlyWhenItIsUsed)
{
    KavoDoc document;
    W dialog(&document, fWindow);
    CharacterPartList& hands = dialog.PartList(W::PART_HANDS);
    // The expected labels are taken from the part list in its own order, so the test does not
    // depend on how the folder is sorted.
    std::vector<std::string> expected { "<Generic>" };
    for (int32_t i = 0; i < hands.Count(); ++i)
        expected.push_back(hands.Label(i).Buffer());
    // The first item plus the four files in the Hands folder.
    EXPECT_EQ(expected.size(), 5u);
    EXPECT_EQ(MenuLabels(dialog.PartPopup(W::PART_HANDS)), expected);
    // Item 0 has the code 9840 and stands for no document; document i of the list has 9841 + i.
    EXPECT_EQ(dialog.PartPopup(W::PART_HANDS)->Menu()->CodeAt(1), 9841);
    EXPECT_EQ(MenuLabels(dialog.PartPopup(W::PART_HEADS)).front(), "<Generic>");
    EXPECT_EQ(MenuLabels(dialog.PartPopup(W::PART_FEET)).front(), "<Generic>");
    for (int32_t kind : { W::PART_EYES, W::PART_MOUTHS, W::PART_NOSES })
        EXPECT_EQ(MenuLabels(dialog.PartPopup(kind)).front(), "<None>") << kind;
    EXPECT_EQ(MenuLabels(dialog.PartPopup(W::PART_HEAD_PROPS)), (std::vector<std::string> { "<None>" }))
        << "no folder, only the first item";

    // A document the Man does not use is read only when it is chosen: what its file holds by
    // then is what comes.
    const int32_t square = hands.IndexOf(dialog.Record().HandDoc);
    ASSERT_GE(square, 0);
    // Some document other than the one in use, whichever position Square has.
    const int32_t other = square == 0 ? 1 : 0;
    const std::string otherFile = fProgram.Join("Character Wizard/Hands/" + std::string(hands.Label(other).Buffer()) + ".velm");
    {
        // The file is replaced after the dialog was made. Had the construction already read it,
        // the choice below would bring the old document with one layer instead of two.
        KavoDoc twoLayers;
        twoLayers.AddLayer(new MeshLayer);
        twoLayers.AddLayer(new MeshLayer);
        QV_FileStream stream;
        ASSERT_EQ(stream.Open(otherFile.c_str(), false), 0);
        twoLayers.WriteDocument(stream, nullptr);
    }
    Choose(dialog, dialog.PartPopup(W::PART_HANDS), 9841 + other);
    ASSERT_NE(dialog.Record().HandDoc, nullptr);
    EXPECT_EQ(dialog.Record().HandDoc->CountLayers(), 2) << "read when chosen";
    EXPECT_EQ(hands.IndexOf(dialog.Record().HandDoc), other);
    // The file goes back to one layer. Choosing Square and then the other document again must
    // still give two, which shows that the loaded document is kept and not read anew.
    WritePart(otherFile);
    Choose(dialog, dialog.PartPopup(W::PART_HANDS), 9841 + square);
    Choose(dialog, dialog.PartPopup(W::PART_HANDS), 9841 + other);
    EXPECT_EQ(dialog.Record().HandDoc->CountLayers(), 2) << "and only once";
}

TEST_F(CharacterWizard, BuiltInPresetsChooseTheirPartsByFileNameAndEnableWhatTheyDress)
{
    // The names are the files expected for each part. "first" stands for whatever document the
    // list has at index 0, and "" for no document at all, which is what FileOf() gives for null.
    struct Case {
        int32_t what;
        int32_t type;
        const char* hands;
        const char* feet;
        const char* head;
        const char* mouth;
        const char* eyes;
        const char* nose;
    } cases[] = {
        { 9810, CHAR_MAN, "Square.velm", "Bowling Shoes.velm", "Boy Spiky.velm", "Velmo Boy.velm", "Basic Velmo.velm",
          "Velmo Basic.velm" },
        // Names the folders lack give the first document of the list.
        { 9811, CHAR_WOMAN, "Female Red Nails.velm", "Female Sandals.velm", "Woman Curls.velm", "first", "first",
          "Velmo Basic.velm" },
        { 9812, CHAR_BOY, "Simple.velm", "Bowling Shoes.velm", "first", "first", "Cartoon Simple.velm", "first" },
        { 9813, CHAR_GIRL, "Female Red Nails.velm", "Female Sandals.velm", "first", "first", "first", "first" },
        { 9814, CHAR_CREATURE, "Long Fingers.velm", "", "", "first", "first", "" },
        { 9815, CHAR_BIGHEAD, "Long Fingers.velm", "Simple.velm", "Chunk.velm", "Moustache.velm",
          "Cartoon Simple.velm", "Round.velm" },
        { 9816, CHAR_MANNEQUIN, "", "", "", "", "", "" },
    };
    KavoDoc document;
    W dialog(&document, fWindow);
    auto expect = [&](const char* wanted, int32_t kind, KavoDoc* got) {
        CharacterPartList& list = dialog.PartList(kind);
        // Load(0) names the first document at run time, since its place depends on the order of
        // the list.
        const std::string name = std::string(wanted) == "first" ? FileOf(list.Load(0)) : wanted;
        EXPECT_EQ(FileOf(got), name) << kind;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Send(dialog, c.what);
        const P& record = dialog.Record();
        EXPECT_EQ(record.CharacterType, c.type);
        expect(c.hands, W::PART_HANDS, record.HandDoc);
        expect(c.feet, W::PART_FEET, record.FeetDoc);
        expect(c.head, W::PART_HEADS, record.HeadDoc);
        expect(c.mouth, W::PART_MOUTHS, record.MouthDoc);
        expect(c.eyes, W::PART_EYES, record.EyesDoc);
        expect(c.nose, W::PART_NOSES, record.NoseDoc);
        EXPECT_EQ(record.HeadPropDoc, nullptr);
        // Creature and mannequin have no clothes, so all four clothing widgets are disabled for
        // them together.
        const bool clothed = c.type != CHAR_CREATURE && c.type != CHAR_MANNEQUIN;
        EXPECT_EQ(dialog.PantsPopup()->IsEnabled(), clothed);
        EXPECT_EQ(dialog.ShirtPopup()->IsEnabled(), clothed);
        EXPECT_EQ(dialog.Swatch(W::SWATCH_PANTS)->IsEnabled(), clothed);
        EXPECT_EQ(dialog.Swatch(W::SWATCH_SHIRT)->IsEnabled(), clothed);
        // Head props and their size belong to the creature, which in turn cannot choose a head
        // document.
        EXPECT_EQ(dialog.PartPopup(W::PART_HEAD_PROPS)->IsEnabled(), c.type == CHAR_CREATURE);
        EXPECT_EQ(dialog.SliderOf(&P::HeadPropSize)->IsEnabled(), c.type == CHAR_CREATURE);
        EXPECT_EQ(dialog.PartPopup(W::PART_HEADS)->IsEnabled(), c.type != CHAR_CREATURE);
        // The popups show the record's documents.
        CharacterPartList& heads = dialog.PartList(W::PART_HEADS);
        // The label is found by way of the record's pointer, so this checks that popup and record
        // agree after each preset; no document shows as the first item.
        EXPECT_EQ(Checked(dialog.PartPopup(W::PART_HEADS)),
                  record.HeadDoc ? std::string(heads.Label(heads.IndexOf(record.HeadDoc)).Buffer()) : "<Generic>");
    }
}

TEST_F(CharacterWizard, SlidersShowThousandthsAndReadingTakesEveryValue)
{
    KavoDoc document;
    W dialog(&document, fWindow);
    QV_Slider* scale = dialog.SliderOf(&P::Scale);
    ASSERT_NE(scale, nullptr);
    // Positions are the value times 1000: a scale from 0.3 to 1.0 runs from 300 to 1000, and a
    // correction may go down to -0.25.
    EXPECT_EQ(scale->fMinimum, 300);
    EXPECT_EQ(scale->fMaximum, 1000);
    EXPECT_EQ(scale->fValue, 1000);
    EXPECT_EQ(dialog.SliderOf(&P::FacialHorizontalCorrection)->fMinimum, -250);
    EXPECT_EQ(dialog.SliderOf(&P::ArmMuscles)->fMaximum, 2390);

    // Kept for comparing addresses alone; the layer it names must not be used once the preview has
    // been built again.
    KavoLayer* before = Character(dialog);
    scale->SetValue(999);
    dialog.Swatch(W::SWATCH_SKIN)->SetValue(rgb_color { 1, 2, 3, 255 });
    dialog.Swatch(W::SWATCH_LINE)->SetValue(rgb_color { 4, 5, 6, 255 });
    dialog.StrokeWidthField()->SetValue(2.5f);
    dialog.RandomizeWidthBox()->SetValue(true);
    dialog.ScaleCompensationBox()->SetValue(false);
    dialog.ViewSlider()->SetValue(6);
    // The widgets were set from code, which does not by itself reach the record. This message
    // reads them all in one go and builds the preview anew.
    Send(dialog, 9801);
    const P& record = dialog.Record();
    // 999 / 1000 = 0.999: a step of one on the slider survives the way into the record.
    EXPECT_FLOAT_EQ(record.Scale.value, 0.999f);
    EXPECT_EQ(record.SkinColor.b, 3);
    EXPECT_EQ(record.LineColor.r, 4);
    EXPECT_FLOAT_EQ(record.LineWidth, 2.5f);
    EXPECT_TRUE(record.RandomizeLineWidth);
    EXPECT_FALSE(record.ScaleCompensation);
    EXPECT_NE(Character(dialog), before) << "the preview was built again";
    EXPECT_STREQ(dialog.ViewLabel()->fText.Buffer(), "Side") << "and the view shown";
}

TEST_F(CharacterWizard, TheViewSliderShowsEachViewMirroredFromPositionFive)
{
    // From position 5 on the child is 8 - position and the layer is flipped: 5 shows child 3, 6
    // shows 2 and 8 is the front again.
    struct Case {
        int32_t position;
        int32_t child;
        bool mirrored;
        const char* label;
    } cases[] = {
        { 0, 0, false, "Front" },  { 1, 1, false, "Front 3/4" }, { 2, 2, false, "Side" },
        { 3, 3, false, "Back 3/4" }, { 4, 4, false, "Back" },    { 5, 3, true, "Back 3/4" },
        { 6, 2, true, "Side" },    { 7, 1, true, "Front 3/4" },  { 8, 0, true, "Front" },
    };
    KavoDoc document;
    W dialog(&document, fWindow);
    for (const Case& c : cases) {
        dialog.ViewSlider()->SetValue(c.position);
        Send(dialog, 9820);
        auto* views = dynamic_cast<SwitchLayer*>(Character(dialog));
        ASSERT_NE(views, nullptr);
        EXPECT_EQ(views->fFlipH.GetValue(0), c.mirrored) << c.position;
        // A switch layer picks its child by name, so its value at frame 0 is compared with the
        // name of the expected child.
        EXPECT_STREQ(views->GetValue(0).Buffer(), views->Layer(c.child)->Name()) << c.position;
        EXPECT_STREQ(dialog.ViewLabel()->fText.Buffer(), c.label) << c.position;
        // Both side positions count, mirrored or not; neck width and facial correction can be
        // changed in these two alone.
        const bool sideOn = c.position == 2 || c.position == 6;
        EXPECT_EQ(dialog.SliderOf(&P::NeckWidth)->IsEnabled(), sideOn) << c.position;
        EXPECT_EQ(dialog.SliderOf(&P::FacialHorizontalCorrection)->IsEnabled(), sideOn) << c.position;
    }
}

TEST_F(CharacterWizard, PopupsReadThePartsAndClothingAndAHeadDocumentLocksTheHeadShape)
{
    KavoDoc document;
    W dialog(&document, fWindow);
    // The clothing type is the code less 9840: 9841 gives 1 and 9842 gives 2, while the first item
    // stands for 0.
    Choose(dialog, dialog.PantsPopup(), 9841);
    EXPECT_EQ(dialog.Record().PantsType, 1);
    Choose(dialog, dialog.ShirtPopup(), 9842);
    EXPECT_EQ(dialog.Record().ShirtType, 2);
    Choose(dialog, dialog.PantsPopup(), 9842);
    EXPECT_EQ(dialog.Record().PantsType, 2);

    Choose(dialog, dialog.PartPopup(W::PART_HEADS), 9842);
    // For parts the first item is no document, so 9842 is index 1 of the list. Load() gives back
    // the same pointer the record holds.
    EXPECT_EQ(dialog.Record().HeadDoc, dialog.PartList(W::PART_HEADS).Load(1));
    // The three head scales shape the drawn outline, which a head document replaces, so their
    // sliders are locked until the first item is chosen again.
    for (auto field : { &P::TopHeadScale, &P::MiddleHeadScale, &P::BottomHeadScale })
        EXPECT_FALSE(dialog.SliderOf(field)->IsEnabled());
    Choose(dialog, dialog.PartPopup(W::PART_HEADS), 9840);
    EXPECT_EQ(dialog.Record().HeadDoc, nullptr);
    for (auto field : { &P::TopHeadScale, &P::MiddleHeadScale, &P::BottomHeadScale })
        EXPECT_TRUE(dialog.SliderOf(field)->IsEnabled());

    Choose(dialog, dialog.PartPopup(W::PART_EYES), 9840);
    EXPECT_EQ(dialog.Record().EyesDoc, nullptr) << "<None>";

    dialog.WalkBox()->SetValue(false);
    // Setting the box from code sends nothing; this message is what makes the dialog look at it
    // and enable or disable the walk's sliders.
    Send(dialog, 9804);
    EXPECT_FALSE(dialog.SliderOf(&P::StepsPerSecond)->IsEnabled());
    EXPECT_FALSE(dialog.SliderOf(&P::TorsoBend)->IsEnabled());
    dialog.WalkBox()->SetValue(true);
    Send(dialog, 9804);
    EXPECT_TRUE(dialog.SliderOf(&P::StepHeight)->IsEnabled());
}

TEST_F(CharacterWizard, UserPresetsAreSavedUnderACleanNameChosenAndDeleted)
{
    KavoDoc document;
    W dialog(&document, fWindow);
    Send(dialog, 9801);
    // A scale other than the Man's 1.0, so that the value coming back later must have come from
    // the file.
    dialog.SliderOf(&P::Scale)->SetValue(800);
    Send(dialog, 9801);

    // The prompt's answer is queued before the message, because the prompt opens and closes within
    // the Send() that follows.
    Typed() = { "a/b:c!" };
    Send(dialog, 9802);
    const std::string file = PresetsFolder() + "/abc";
    ASSERT_TRUE(fs::exists(file));
    QV_Message saved;
    ASSERT_TRUE(saved.Load(file.c_str()));
    // The name is stored first and the record's values after it, so the order of the entries is
    // checked by index.
    EXPECT_STREQ(saved.NameAt(0), "PresetName");
    const char* name = nullptr;
    ASSERT_TRUE(saved.GetString("PresetName", name));
    EXPECT_STREQ(name, "abc");
    EXPECT_STREQ(saved.NameAt(1), "CharacterType");
    QV_Menu* menu = dialog.PresetsPopup()->Menu();
    // Seven built-in presets, the separator and the new one. User presets are numbered from 9900
    // in list order.
    ASSERT_EQ(menu->CountItems(), 9);
    EXPECT_TRUE(menu->LabelAt(7).IsEmpty()) << "a separator before the user's presets";
    EXPECT_EQ(menu->CodeAt(8), 9900);
    EXPECT_EQ(menu->FirstCheckedMsg(), 9900);

    // Another preset, then back to abc: the record and its parts come back.
    Send(dialog, 9815);
    EXPECT_EQ(dialog.Record().CharacterType, CHAR_BIGHEAD);
    Send(dialog, 9900);
    EXPECT_EQ(dialog.Record().CharacterType, CHAR_MAN);
    EXPECT_FLOAT_EQ(dialog.Record().Scale.value, 0.8f);
    EXPECT_EQ(FileOf(dialog.Record().HandDoc), "Square.velm");
    EXPECT_EQ(dialog.SliderOf(&P::Scale)->fValue, 800);

    // The same name again asks before replacing; No keeps the file as it was.
    dialog.SliderOf(&P::Scale)->SetValue(500);
    Send(dialog, 9801);
    Typed() = { "abc" };
    // The answers are button numbers: 1 is the second button, No, and 0 the first, Yes.
    test::ShellAlerts::Current().answers = { 1 };
    Send(dialog, 9802);
    ASSERT_EQ(test::ShellAlerts::Current().shown.size(), 1u);
    EXPECT_EQ(test::ShellAlerts::Current().Messages()[0], "A preset of that name exists. Replace it?");
    EXPECT_EQ(test::ShellAlerts::Current().shown[0].kind, ALERT_QUESTION);
    EXPECT_EQ(test::ShellAlerts::Current().shown[0].buttons, (std::vector<std::string> { "Yes", "No" }));
    // The file is read back from disk, since the record in the dialog already has the new scale of
    // 0.5 and would prove nothing.
    QV_Message kept;
    ASSERT_TRUE(kept.Load(file.c_str()));
    float scale = 0.0f;
    ASSERT_TRUE(kept.FindFloat("Scale", scale));
    EXPECT_FLOAT_EQ(scale, 0.8f);
    Typed() = { "abc" };
    test::ShellAlerts::Current().answers = { 0 };
    Send(dialog, 9802);
    ASSERT_TRUE(kept.Load(file.c_str()));
    ASSERT_TRUE(kept.FindFloat("Scale", scale));
    EXPECT_FLOAT_EQ(scale, 0.5f) << "Yes replaces it";

    // Names that leave nothing, or only a folder's name, save nothing; Cancel neither.
    for (const char* typed : { "", "/:!", ".", "..", "\x01\x02" }) {
        // The empty text, forbidden characters alone, the two folder names and control characters
        // all clean to an empty name, which must not be written.
        Typed() = { typed };
        Send(dialog, 9802);
    }
    Typed() = { nullptr };
    Send(dialog, 9802);
    // An end iterator is a default-made one, so this counts the files: "abc" is still alone in the
    // folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(PresetsFolder()), fs::directory_iterator()), 1);

    // "-" asks, No keeps, Yes deletes and goes back to the Man.
    test::ShellAlerts::Current() = test::ShellAlerts();
    // The user's preset is made the checked one by hand. Send() does not move the check, so after
    // the next line the record is the Bighead while "-" still refers to abc; the return to the Man
    // can then be seen.
    menu->UncheckAll();
    menu->SetChecked(9900, true);
    Send(dialog, 9815);
    test::ShellAlerts::Current().answers = { 1 };
    Send(dialog, 9803);
    EXPECT_TRUE(fs::exists(file));
    ASSERT_EQ(test::ShellAlerts::Current().shown.size(), 1u);
    EXPECT_EQ(test::ShellAlerts::Current().Messages()[0], "Delete this character preset?");
    EXPECT_EQ(test::ShellAlerts::Current().shown[0].buttons, (std::vector<std::string> { "Yes", "No" }));
    // One answer was queued and used up by the question before, so this one gets the handler's own
    // answer when the queue is empty, which is Yes here.
    Send(dialog, 9803);
    EXPECT_FALSE(fs::exists(file));
    // With the last user preset the separator goes too, which leaves the seven built-in items.
    EXPECT_EQ(menu->CountItems(), 7);
    EXPECT_EQ(menu->FirstCheckedMsg(), 9810);
    EXPECT_EQ(dialog.Record().CharacterType, CHAR_MAN);

    // With a built-in preset checked "-" does nothing.
    test::ShellAlerts::Current() = test::ShellAlerts();
    // The check went back to the Man, so there is no file to delete and not even a question may
    // appear.
    Send(dialog, 9803);
    EXPECT_TRUE(test::ShellAlerts::Current().shown.empty());
}

TEST_F(CharacterWizard, MoreThanAHundredUserPresetsListTheFirstHundred)
{
    // The presets have to lie in the folder before the dialog is made, because it lists them
    // during construction.
    fs::create_directories(PresetsFolder());
    for (int32_t i = 0; i < 105; ++i) {
        QV_Message preset;
        // A name alone is enough for a file to be listed; the values it lacks do not matter here.
        preset.Set("PresetName", ("p" + std::to_string(i)).c_str());
        ASSERT_TRUE(preset.Save((PresetsFolder() + "/p" + std::to_string(i)).c_str()));
    }
    KavoDoc document;
    W dialog(&document, fWindow);
    QV_Menu* menu = dialog.PresetsPopup()->Menu();
    ASSERT_EQ(menu->CountItems(), 7 + 1 + 100);
    // The hundredth preset has the code 9900 + 99 = 9999, the last of the four-digit numbers.
    EXPECT_EQ(menu->CodeAt(menu->CountItems() - 1), 9999);
}

TEST_F(CharacterWizard, RandomizingKeepsAMannequinsPartsAndDrawsTheOthers)
{
    KavoDoc document;
    W dialog(&document, fWindow);
    // The mannequin is chosen first and then randomized by 9817; its type stays and it must not
    // receive any part documents.
    Send(dialog, 9816);
    Send(dialog, 9817);
    // A reference to the dialog's own record, so it shows the new state after each later message.
    const P& record = dialog.Record();
    EXPECT_EQ(record.CharacterType, CHAR_MANNEQUIN);
    for (const KavoDoc* part : { record.HandDoc, record.FeetDoc, record.HeadDoc, record.MouthDoc, record.EyesDoc,
                                 record.NoseDoc, record.HeadPropDoc })
        EXPECT_EQ(part, nullptr);

    // The Man and the Creature. The creature's preset has no feet or head document, but
    // randomizing draws both for it.
    for (int32_t preset : { 9810, 9814 }) {
        Send(dialog, preset);
        // The draws differ from round to round, so several rounds make a part that is sometimes
        // left empty more likely to be caught.
        for (int32_t round = 0; round < 4; ++round) {
            Send(dialog, 9817);
            EXPECT_NE(record.HandDoc, nullptr);
            EXPECT_NE(record.FeetDoc, nullptr);
            EXPECT_NE(record.HeadDoc, nullptr);
            EXPECT_NE(record.MouthDoc, nullptr);
            EXPECT_NE(record.EyesDoc, nullptr);
            EXPECT_EQ(record.NoseDoc != nullptr, preset != 9814) << "a creature has no nose";
            // The popup has to follow the draw: with a hand document in the record the first item
            // may no longer be checked.
            EXPECT_NE(Checked(dialog.PartPopup(W::PART_HANDS)), "<Generic>");
        }
    }
}

TEST_F(CharacterWizard, ThePreviewPlacesTheCharacterAndZoomsOntoTheHeadOnTheFaceTab)
{
    KavoDoc document;
    W dialog(&document, fWindow);
    const P& record = dialog.Record();
    const float H = record.HeadHeight.value, T = record.TorsoHeight.value, L = record.LegLength.value;
    // The figure's height in the record's own units; dividing by it turns each part into a share
    // of the whole.
    const float S = H + T + L;
    EXPECT_EQ(dialog.PreviewDocument()->EndFrame(), 32768);
    KavoLayer* character = Character(dialog);
    // The legs' share of the height, less 0.7, puts the figure's origin where the whole body fits
    // the preview.
    EXPECT_FLOAT_EQ(character->fTranslation.GetValue(0).y, L / S - 0.7f);
    // At the Man's scale of 1.0 this is 1.25, and a smaller character appears smaller.
    EXPECT_FLOAT_EQ(character->fScale.GetValue(0).x, 1.25f * record.Scale.value);
    EXPECT_EQ(dialog.Preview()->fDoc, dialog.PreviewDocument());
    EXPECT_EQ(dialog.Preview()->fLayer, character);

    // One tick after the Face tab is chosen the head fills the preview.
    dialog.Tabs()->SelectTab(W::kFaceTab);
    // Changing the tab does not alter the preview by itself; the next tick notices it.
    Send(dialog, W::kTick);
    // The tick has built the character again, so the pointer has to be fetched anew.
    character = Character(dialog);
    // The head is to take 0.9 of the height, whatever its share: a head of a quarter of the figure
    // gives 0.9 / 0.25 = 3.6. The record's own scale plays no part here.
    const float m = 0.9f / (H / S);
    EXPECT_FLOAT_EQ(character->fScale.GetValue(0).x, m);
    // The point three quarters up the head is scaled by m and moved down by as much. With a head
    // share of 0.25 it lies at 0.9375 of the height, so the shift is 0.9375 x 3.6 = 3.375.
    EXPECT_FLOAT_EQ(character->fTranslation.GetValue(0).y, L / S - (T + L + 0.75f * H) * m / S);
    // Child 2 is the side view, the third in the switch, which is moved a little to the left on
    // this tab.
    EXPECT_FLOAT_EQ(static_cast<GroupLayer*>(character)->Layer(2)->fTranslation.GetValue(0).x, -0.05f);
    dialog.Tabs()->SelectTab(W::kBodyTab);
    Send(dialog, W::kTick);
    EXPECT_FLOAT_EQ(Character(dialog)->fScale.GetValue(0).x, 1.25f * record.Scale.value);

    // While the mouse is held only the shown view is built; the release builds them all.
    dialog.MouseDown(1, 1, 1, 0, nullptr);
    Send(dialog, 9801);
    EXPECT_EQ(Character(dialog)->LayerType(), LT_SWITCH);
    EXPECT_EQ(static_cast<GroupLayer*>(Character(dialog))->CountLayers(), 1);
    dialog.MouseUp(1, 1, 1, 0, nullptr);
    EXPECT_EQ(static_cast<GroupLayer*>(Character(dialog))->CountLayers(), 5);
}

TEST_F(CharacterWizard, TheMovementTabPlaysTheWalkByTheClockAndTheTimerTicksTwicePerFrame)
{
    KavoDoc document;
    // On the heap because it is handed to the window as a layer; it is taken out of the window
    // again before it is deleted.
    auto* dialog = new W(&document, fWindow);
    KavoDoc* preview = dialog->PreviewDocument();
    // Half the length of a frame, so each frame of the animation gets two ticks.
    EXPECT_FLOAT_EQ(dialog->TimerPeriod(), 0.5f / preview->Fps());
    fWindow->AddLayer(dialog);
    dialog->Tabs()->SelectTab(W::kMovementTab);
    const float fps = preview->Fps();
    // The test's clock moves a second at once and the tick then reads it; the frame follows from
    // the elapsed time, not from the number of ticks.
    windowtest::Advance(1.0f);
    Tick(dialog->TimerPeriod());
    // The stopwatch ran 1 s plus the tick since the dialog was made.
    const float seconds = 1.0f + dialog->TimerPeriod();
    // The remainder wraps the count after 32768 frames, the preview's end frame, and the 1 added
    // makes the frames run from 1 to 32768.
    EXPECT_EQ(preview->CurFrame(), int32_t(std::lround(seconds * fps)) % 32768 + 1);
    dialog->Tabs()->SelectTab(W::kBodyTab);
    Tick(dialog->TimerPeriod());
    EXPECT_EQ(preview->CurFrame(), 0) << "the other tabs stand at frame 0";
    fWindow->RemoveLayer(dialog);
    delete dialog;
}

TEST_F(CharacterWizard, SetAsDefaultKeepsTheStrokeWidthAndOkRefusesWidthsOutsideZeroTo255)
{
    KavoDoc document;
    W dialog(&document, fWindow);
    dialog.StrokeWidthField()->SetValue(3.5f);
    // The default is stored at once, without OK. TearDown() puts the global back for the other
    // tests.
    Send(dialog, 9805);
    EXPECT_FLOAT_EQ(KavoGlobals::CharWizLineWidth, 3.5f);

    struct Case {
        const char* typed;
        // What the field holds after the refused OK: the nearest width allowed, 255 for 300 and 0
        // for -1.
        std::string shown;
    } cases[] = { { "300", "255" }, { "-1", "0" } };
    for (const Case& c : cases) {
        std::string shownAfter;
        bool stillOpen = false;
        auto* shown = new W(&document, fWindow);
        // Set back in each round, so that the count below is of this dialog's beeps alone.
        Beeps() = 0;
        QV_Wnd* owner = fWindow;
        // The call is queued before DoModal() and runs inside its loop. The locals are captured by
        // reference, which works because DoModal() does not return before the dialog is closed.
        PostCall(owner, [&, shown] {
            // The window is asked for in here, since the dialog gets its own when it is shown.
            QV_Wnd* window = shown->Window();
            shown->StrokeWidthField()->SetValue(c.typed);
            InjectClick(window, shown->fDefaultButton);
            // Queued behind the click, so it runs after the OK button was handled. Reaching it
            // with the field still readable shows that the dialog refused to close.
            PostCall(window, [&, shown] {
                shownAfter = shown->StrokeWidthField()->Value();
                stillOpen = true;
                shown->SendWhat(MSG_CANCEL);
            });
            PostSafetyEnd(window);
        });
        // The result is that of the later Cancel; had OK been accepted, it would be MSG_OK.
        EXPECT_EQ(shown->DoModal(), MSG_CANCEL);
        EXPECT_TRUE(stillOpen) << c.typed;
        EXPECT_EQ(shownAfter, c.shown) << c.typed;
        EXPECT_EQ(Beeps(), 1) << c.typed;
        EXPECT_EQ(document.CountLayers(), 0) << "Cancel builds nothing";
        EXPECT_FALSE(document.fDirty);
        Drain();
    }
}

TEST_F(CharacterWizard, OkInsertsAllViewsSelectedAndTellsTheMainWindow)
{
    KavoDoc document;
    auto* own = new MeshLayer;
    document.AddLayer(own);
    // A layer of the document's own is selected first, so that the move of the selection to the
    // new character can be seen.
    document.SetSelLayer(own);
    auto* dialog = new W(&document, fWindow);
    PostCall(fWindow, [&, dialog] {
        InjectClick(dialog->Window(), dialog->fDefaultButton);
        PostSafetyEnd(dialog->Window());
    });
    // Emptied just before the dialog runs, so that the messages searched below come from this run.
    fApp.fWhats.clear();
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    ASSERT_EQ(document.CountLayers(), 2);
    // The character goes in after the existing layer, which keeps index 0.
    KavoLayer* character = document.Layer(1);
    EXPECT_EQ(character->LayerType(), LT_SWITCH);
    EXPECT_EQ(document.fSelLayer, character);
    EXPECT_TRUE(document.fDirty);
    const auto at1005 = std::find(fApp.fWhats.begin(), fApp.fWhats.end(), 1005);
    ASSERT_NE(at1005, fApp.fWhats.end());
    // The search starts at the 1005 that was found, so a 1006 sent before it does not count: the
    // order of the two is part of the test.
    EXPECT_NE(std::find(at1005, fApp.fWhats.end(), 1006), fApp.fWhats.end());
    Drain();
}

TEST_F(CharacterWizard, OneViewWithoutASwitchIsMirroredFromPositionFiveAndTheWalkBoxChoosesTheTimeline)
{
    for (bool walkOnMain : { true, false }) {
        KavoDoc document;
        // Without a window the dialog is never shown; the two steps of OK are called directly,
        // first the validation and then UpdateWidgets(true), which builds into the document.
        W dialog(&document, nullptr);
        dialog.AllViewsBox()->SetValue(false);
        // Position 7 is view 8 - 7 = 1, the front 3/4 view, mirrored.
        dialog.ViewSlider()->SetValue(7);
        dialog.WalkBox()->SetValue(walkOnMain);
        ASSERT_TRUE(dialog.OnValidate());
        dialog.UpdateWidgets(true);
        ASSERT_EQ(document.CountLayers(), 1);
        KavoLayer* character = document.Layer(0);
        // A single view needs no switch around it, so the bone layer itself stands in the document
        // and carries the flip and the view's name.
        EXPECT_EQ(character->LayerType(), LT_BONE);
        EXPECT_EQ(document.fSelLayer, character);
        EXPECT_TRUE(character->fFlipH.GetValue(0));
        EXPECT_NE(std::string(character->Name()).find("Front 3/4"), std::string::npos) << character->Name();
        // With the box on, the walk goes onto the main timeline and no pose is made; with it off,
        // the walk is kept as a pose named "Walk".
        EXPECT_EQ(character->HasPose("Walk"), !walkOnMain) << walkOnMain;
    }
}

TEST_F(CharacterWizard, OkIsOneStepToUndoAndKeepsTheEarlierHistory)
{
    KavoDoc document;
    auto* own = new MeshLayer;
    own->SetName("own");
    document.AddLayer(own);
    document.SetSelLayer(own);
    // The step is recorded before the rename, so that undoing it brings the name "own" back.
    document.PrepUndo(own);
    own->SetName("renamed");
    {
        // The dialog is gone before anything is undone, so the history may not lean on it.
        W dialog(&document, nullptr);
        dialog.UpdateWidgets(true);
    }
    ASSERT_EQ(document.CountLayers(), 2);
    EXPECT_TRUE(document.fDirty);
    document.Undo();
    EXPECT_EQ(document.CountLayers(), 1) << "undo takes the character out";
    // The selection returns with the same step, and to the very same layer object.
    EXPECT_EQ(document.fSelLayer, own);
    document.Undo();
    EXPECT_STREQ(own->Name(), "own") << "the earlier step is still there";
    // Two steps were undone, so two are redone: the rename first, then the character, which comes
    // back complete with its switch.
    document.Redo();
    document.Redo();
    EXPECT_EQ(document.CountLayers(), 2);
    EXPECT_EQ(document.Layer(1)->LayerType(), LT_SWITCH);
}

TEST_F(CharacterWizard, APartPopupListsNoMoreDocumentsThanItsNumbersHold)
{
    const std::string folder = fProgram.Join("Character Wizard/Feet");
    // With the fixture's three files the folder holds 63 documents, more than the popup can
    // number.
    for (int32_t i = 0; i < 60; ++i)
        WritePart(folder + "/extra " + std::to_string(i) + ".velm");
    KavoDoc document;
    W dialog(&document, fWindow);
    QV_Menu* menu = dialog.PartPopup(W::PART_FEET)->Menu();
    // The first item and 51 documents; the remaining twelve files are left out.
    ASSERT_EQ(menu->CountItems(), 52) << "9840 and 9841 to 9891";
    EXPECT_EQ(menu->CodeAt(menu->CountItems() - 1), 9891);
}

TEST_F(CharacterWizard, APresetFileOfNoHeightKeepsThePreviewFinite)
{
    fs::create_directories(PresetsFolder());
    QV_Message preset;
    preset.Set("PresetName", "flat");
    // Together these three make the height that the preview divides by, so a sum of zero is the
    // worst case.
    for (const char* key : { "HeadHeight", "TorsoHeight", "LegLength" })
        preset.Set(key, "0.000000");
    ASSERT_TRUE(preset.Save((PresetsFolder() + "/flat").c_str()));
    KavoDoc document;
    W dialog(&document, fWindow);
    // Both tabs are tried because the Face tab divides by the head's share as well as by the whole
    // height.
    for (int32_t tab : { W::kBodyTab, W::kFaceTab }) {
        dialog.Tabs()->SelectTab(tab);
        Send(dialog, 9900);
        // The zeros must really have reached the record; if they had been replaced on the way in,
        // the checks below would pass without testing anything.
        ASSERT_FLOAT_EQ(dialog.Record().HeadHeight.value, 0.0f);
        const QV_Vector3 scale = Character(dialog)->fScale.GetValue(0);
        const QV_Vector3 place = Character(dialog)->fTranslation.GetValue(0);
        EXPECT_TRUE(std::isfinite(scale.x) && std::isfinite(place.y)) << tab;
    }
}
