// The export dialog run modally over a window: its format menu and the codes it stores, the
// options it remembers between exports, the corrections that refuse an OK, the QuickTime size
// question and the save-file step. Save dialogs and alerts answer from a script.
#include "app/exportwindows/animdlog.h"

#include "tests/framework/gui/dialogs/dialogtestsupport.h"
#include "tests/framework/gui/dialogs/opendialog.h"

#include "app/exportwindows/outputformats.h"
#include "framework/core/application/alert.h"
#include "framework/core/application/qv_framework.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/kavoglobals.h"
#include "platform/windows/platform_filedialog.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace dialogtest;

namespace {

// Save dialogs: every request kept, the next scripted path answers, none cancels.
struct SaveScript {
    // Copies of the requests, so a test can look at them after the dialog has closed.
    std::vector<Platform::FileDialogRequest> requests;
    std::deque<std::string> answers;
};
// The presenter is a plain function with no room for a context, so it shares this one script with
// the tests. The script lives as long as the process, which is why SetUp empties it.
SaveScript& Saves()
{
    static SaveScript script;
    return script;
}
bool ScriptedSave(const Platform::FileDialogRequest& request, std::string* path)
{
    // Kept before an answer is looked for, so cancelled requests are counted too.
    Saves().requests.push_back(request);
    // A cancel returns false and leaves the path untouched.
    if (Saves().answers.empty())
        return false;
    *path = Saves().answers.front();
    Saves().answers.pop_front();
    return true;
}

// Alerts: every one kept, answered from the script, else the first button.
struct AlertScript {
    std::vector<AlertRecord> shown;
    std::deque<int> answers;
};
// Shared with the alert handler in the same way as the save script.
AlertScript& Alerts()
{
    static AlertScript script;
    return script;
}
// The result is the index of the button: 0 for the first, 1 for the second.
int ScriptedAlert(const AlertRecord& alert, QV_Wnd*)
{
    Alerts().shown.push_back(alert);
    // An alert the test did not plan for is accepted, so the dialog does not hang, and it still
    // shows up in the list of those shown.
    if (Alerts().answers.empty())
        return 0;
    const int answer = Alerts().answers.front();
    Alerts().answers.pop_front();
    return answer;
}

AnimDlog* OpenExportDialog()
{
    return OpenDialogOf<AnimDlog>();
}

// A menu item chosen as the menu chooses it: the popup keeps the choice and passes it on.
void ChooseFormat(AnimDlog& dialog, int32_t code)
{
    // Dispatched directly rather than posted, so the dialog has handled the choice when this
    // returns and a script can read the widgets at once.
    QV_Message chosen(code);
    dialog.fFormatMenu->DispatchMessage(&chosen);
}

// Labels are copied into strings because the menu goes away with the dialog, while the tests
// compare them afterwards.
std::vector<std::string> MenuLabels(const AnimDlog& dialog)
{
    std::vector<std::string> labels;
    for (int32_t i = 0; i < dialog.fFormatMenu->Menu()->CountItems(); ++i)
        labels.push_back(dialog.fFormatMenu->Menu()->LabelAt(i).Buffer());
    return labels;
}

std::vector<int32_t> MenuCodes(const AnimDlog& dialog)
{
    std::vector<int32_t> codes;
    for (int32_t i = 0; i < dialog.fFormatMenu->Menu()->CountItems(); ++i)
        codes.push_back(dialog.fFormatMenu->Menu()->CodeAt(i));
    return codes;
}

// What the widgets showed.
struct Shown {
    // The tests expect no frame or format of -1, so a script that never ran cannot pass for one
    // that did.
    int32_t start = -1;
    int32_t end = -1;
    int32_t checkedFormat = -1;
    bool layerEffects = false;
    bool halfSize = false;
    bool halfFrameRate = false;
    bool extraSmooth = false;
};

// Has to be called while the dialog is open. The result is a plain copy that can be kept after it
// closes.
Shown Read(AnimDlog& dialog)
{
    Shown shown;
    shown.start = dialog.fStartField->IntValue();
    shown.end = dialog.fEndField->IntValue();
    // This is the message code of the checked item, such as 6455 for AVI, not the format code that
    // the settings store.
    shown.checkedFormat = dialog.fFormatMenu->Menu()->FirstCheckedMsg();
    shown.layerEffects = dialog.fLayerEffects->Value();
    shown.halfSize = dialog.fHalfSize->Value();
    shown.halfFrameRate = dialog.fHalfFrameRate->Value();
    shown.extraSmooth = dialog.fExtraSmooth->Value();
    return shown;
}

class ExportDialog : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        RegisterImageCodecs();
        fOldQuickTime = QuickTimeAvailable;
        QuickTimeAvailable = true;
        fOldPreferred = KavoGlobals::PreferredFormat;
        // The preference is an index in the full list of formats, where PSD stands at 4 and AVI at
        // 5. It is not the format code, which is 4 for AVI.
        KavoGlobals::PreferredFormat = 5;
        // The dialog remembers its last document and options from one export to the next, so what
        // an earlier test left would show up here.
        AnimDlog::ForgetDocument();
        Saves() = SaveScript();
        Alerts() = AlertScript();
        // From here on save dialogs and alerts go to the scripts, so no test waits for a user.
        Platform::SetFileDialogPresenter(ScriptedSave);
        SetAlertHandler(ScriptedAlert);
        fDoc.SetPath("/films/Walk.velm");
        fDoc.SetStartFrame(0);
        fDoc.SetEndFrame(48);
    }
    void TearDown() override
    {
        // The dialog remembers the document by address, and fDoc is destroyed soon after this, so
        // it is forgotten first.
        AnimDlog::ForgetDocument();
        SetAlertHandler(nullptr);
        Platform::SetFileDialogPresenter(nullptr);
        KavoGlobals::PreferredFormat = fOldPreferred;
        QuickTimeAvailable = fOldQuickTime;
        DialogTest::TearDown();
    }

    // Runs the dialog for the document; the script runs inside its loop once it shows, and a
    // dialog the script leaves open ends as stuck.
    int32_t Run(KavoDoc& document, RenderSettings& settings, std::function<void(AnimDlog&, QV_Wnd*)> script)
    {
        // Posted before DoModal because that call does not return until the dialog ends. The modal
        // loop then runs the script. The script is captured by copy, so the posted call holds its
        // own.
        PostCall(fWindow, [this, script] {
            AnimDlog* dialog = OpenExportDialog();
            ASSERT_NE(dialog, nullptr);
            // Taken before the script runs, since the script may close the dialog and the safety
            // end still needs the window.
            QV_Wnd* window = dialog->Window();
            script(*dialog, window);
            PostLateSafetyEnd(window, 4);
        });
        // Cleared before each run, so what a test reads afterwards was stored by this run, and
        // options that reappear in a later dialog cannot come from the settings object.
        settings.Reset();
        // The fixture neither keeps this pointer nor deletes the dialog, so tests read widgets
        // inside the script and use copies afterwards.
        return (new AnimDlog(&document, &settings, fWindow))->DoModal();
    }
    // OK pressed with the mouse, then, in the same loop, the next step.
    void PressOk(AnimDlog& dialog, QV_Wnd* window, std::function<void()> then = nullptr)
    {
        // The click goes in first and the next step is posted behind it, so that step sees the
        // dialog after the OK was handled.
        InjectClick(window, dialog.fDefaultButton);
        if (then)
            PostCall(window, std::move(then));
    }
    // Runs the dialog, reads what it showed and confirms it with the path.
    Shown Export(KavoDoc& document, RenderSettings& settings, const char* path = "/out/movie.avi",
                 std::function<void(AnimDlog&)> edit = nullptr)
    {
        Shown shown;
        // Queued before the run, since the save dialog asks for it while DoModal is still running.
        Saves().answers.push_back(path);
        // Capturing by reference works here because Run returns only when the modal loop is over,
        // so the locals outlive the script.
        EXPECT_EQ(Run(document, settings,
                      [&](AnimDlog& dialog, QV_Wnd* window) {
                          // Read before the edit, so the result holds what the dialog opened with,
                          // not what the test then changed.
                          shown = Read(dialog);
                          if (edit)
                              edit(dialog);
                          PressOk(dialog, window);
                      }),
                  MSG_OK);
        return shown;
    }

    KavoDoc fDoc;
    RenderSettings fSettings;
    bool fOldQuickTime = false;
    int32_t fOldPreferred = 0;
};

} // namespace

TEST(OutputFormats, CodesListNamesAndExtensionsWithAndWithoutQuickTime)
{
    RegisterImageCodecs();
    // The codes below count on this: the four image formats take 0 to 3, so the first movie format
    // is 4.
    ASSERT_EQ(CountImageWriteFormats(), 4);
    // This test has no fixture to restore the flag, so it is kept here and put back at the end.
    const bool oldQuickTime = QuickTimeAvailable;
    QuickTimeAvailable = true;
    EXPECT_TRUE(IsAviFormat(4));
    EXPECT_FALSE(IsAviFormat(5));
    EXPECT_FALSE(IsAviFormat(FORMAT_PSD));
    EXPECT_TRUE(IsQuickTimeFormat(5));
    EXPECT_FALSE(IsQuickTimeFormat(4));
    EXPECT_EQ(FlashFormat(), 6);
    // PSD stands outside the running codes, so it does not shift the movie formats that follow the
    // images.
    EXPECT_EQ(FORMAT_PSD, 4096);
    EXPECT_EQ(MovieKindOfFormat(4), 0);
    EXPECT_EQ(MovieKindOfFormat(5), 1);
    EXPECT_EQ(MovieKindOfFormat(6), -1);
    EXPECT_EQ(MovieKindOfFormat(3), -1);
    ASSERT_EQ(CountFullFormats(), 8);
    // Index and code part at PSD: it is item 4 with code 4096, so each later item has a code one
    // below its index, such as AVI at index 5 with code 4.
    const struct {
        const char* name;
        int32_t code;
    } full[] = { { "JPEG", 0 }, { "BMP", 1 }, { "Targa", 2 }, { "PNG", 3 }, { "PSD", 4096 },
                 { "AVI Movie", 4 }, { "QuickTime Movie", 5 }, { "Flash (SWF)", 6 } };
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_STREQ(FullFormatName(i).Buffer(), full[i].name) << i;
        EXPECT_EQ(FormatOfFullIndex(i), full[i].code) << i;
    }
    // An index past either end of the list gives an empty name.
    EXPECT_TRUE(FullFormatName(8).IsEmpty());
    EXPECT_TRUE(FullFormatName(-1).IsEmpty());
    const struct {
        int32_t code;
        const char* extension;
    } extensions[] = { { 0, "jpg" }, { 1, "bmp" }, { 2, "tga" }, { 3, "png" }, { 4096, "psd" },
                       { 4, "avi" }, { 5, "mov" }, { 6, "swf" } };
    for (const auto& e : extensions)
        EXPECT_STREQ(FormatExtension(e.code).Buffer(), e.extension) << e.code;

    // Without QuickTime, Flash moves up: code 5 now means swf instead of mov, and the list is one
    // shorter. A format code therefore has a meaning only together with this flag.
    QuickTimeAvailable = false;
    EXPECT_TRUE(IsAviFormat(4));
    EXPECT_FALSE(IsQuickTimeFormat(5));
    EXPECT_EQ(FlashFormat(), 5);
    EXPECT_EQ(MovieKindOfFormat(5), -1);
    ASSERT_EQ(CountFullFormats(), 7);
    EXPECT_STREQ(FullFormatName(6).Buffer(), "Flash (SWF)");
    EXPECT_EQ(FormatOfFullIndex(6), 5);
    EXPECT_STREQ(FormatExtension(5).Buffer(), "swf");
    QuickTimeAvailable = oldQuickTime;
}

TEST_F(ExportDialog, TheMenuOffersMoviesAndFlashAndStoresTheFormatAndThePreference)
{
    std::vector<std::string> labels;
    std::vector<int32_t> codes;
    std::string title;
    Saves().answers.push_back("/out/first.avi");
    ASSERT_EQ(Run(fDoc, fSettings,
                  [&](AnimDlog& dialog, QV_Wnd* window) {
                      labels = MenuLabels(dialog);
                      codes = MenuCodes(dialog);
                      title = dialog.fTitle.Buffer();
                      PressOk(dialog, window);
                  }),
              MSG_OK);
    EXPECT_EQ(title, "Export Animation");
    EXPECT_EQ(labels, (std::vector<std::string> { "AVI Movie", "QuickTime Movie", "Flash (SWF)" }));
    // An item's code is MSG_FORMAT_BASE plus its index in the full list. AVI at index 5 has 6455,
    // so the base is 6450.
    EXPECT_EQ(codes, (std::vector<int32_t> { 6455, 6456, 6457 }));

    // Three numberings meet in each case. Item 6456 is index 6 in the full list, which is stored
    // as the preference, and index 6 has format code 5, which goes into the settings.
    const struct {
        int32_t item;
        int32_t preferred;
        int32_t format;
        bool effectsEnabled;
    } cases[] = { { 6455, 5, 4, true }, { 6456, 6, 5, true }, { 6457, 7, 6, false } };
    for (const auto& c : cases) {
        // These start as the opposite of what is expected, so the checks fail if the edit never
        // runs.
        bool effectsEnabled = !c.effectsEnabled, smoothEnabled = !c.effectsEnabled;
        bool otherEnabled = false;
        Export(fDoc, fSettings, "/out/movie", [&](AnimDlog& dialog) {
            ChooseFormat(dialog, c.item);
            effectsEnabled = dialog.fLayerEffects->IsEnabled();
            smoothEnabled = dialog.fExtraSmooth->IsEnabled();
            otherEnabled = dialog.fHalfSize->IsEnabled() && dialog.fHalfFrameRate->IsEnabled();
        });
        EXPECT_EQ(KavoGlobals::PreferredFormat, c.preferred) << c.item;
        EXPECT_EQ(fSettings.fFormat, c.format) << c.item;
        EXPECT_EQ(effectsEnabled, c.effectsEnabled) << c.item;
        EXPECT_EQ(smoothEnabled, c.effectsEnabled) << c.item;
        EXPECT_TRUE(otherEnabled) << c.item;
    }
    // The last choice is checked next time; a preference naming an image sequence or PSD (from
    // batch export) checks AVI.
    const struct {
        // As indices in the full list, 2 is Targa, 4 is PSD and 40 lies past the end. None of them
        // is in this menu, so AVI is checked.
        int32_t preferred;
        int32_t checked;
    } preferences[] = { { 7, 6457 }, { 6, 6456 }, { 2, 6455 }, { 4, 6455 }, { 40, 6455 } };
    for (const auto& p : preferences) {
        // Set again each time because a confirmed export stores its own choice here. The document
        // stays the same, so this also shows that the checked format follows the preference and
        // not the remembered options.
        KavoGlobals::PreferredFormat = p.preferred;
        EXPECT_EQ(Export(fDoc, fSettings).checkedFormat, p.checked) << p.preferred;
    }
}

TEST_F(ExportDialog, WithoutQuickTimeTheMenuHoldsTwoItemsAndFlashHasTheNextCode)
{
    QuickTimeAvailable = false;
    std::vector<int32_t> codes;
    Saves().answers.push_back("/out/movie.swf");
    ASSERT_EQ(Run(fDoc, fSettings,
                  [&](AnimDlog& dialog, QV_Wnd* window) {
                      codes = MenuCodes(dialog);
                      // With QuickTime present this item is the QuickTime movie. Here the same
                      // index 6 is Flash, hence format 5 and the name Walk.swf.
                      ChooseFormat(dialog, 6456);
                      PressOk(dialog, window);
                  }),
              MSG_OK);
    EXPECT_EQ(codes, (std::vector<int32_t> { 6455, 6456 }));
    EXPECT_EQ(KavoGlobals::PreferredFormat, 6);
    EXPECT_EQ(fSettings.fFormat, 5);
    ASSERT_FALSE(Saves().requests.empty());
    EXPECT_EQ(Saves().requests.back().fileName, "Walk.swf");
}

TEST_F(ExportDialog, TheSameDocumentKeepsItsOptionsAndAnotherStartsFromTheDefaultsAndItsRange)
{
    // Every option is moved away from its default, so the second export can tell remembered values
    // from fresh ones.
    Shown first = Export(fDoc, fSettings, "/out/a.avi", [](AnimDlog& dialog) {
        dialog.fStartField->SetValue(12);
        dialog.fEndField->SetValue(30);
        ChooseFormat(dialog, 6456);
        dialog.fLayerEffects->SetValue(false);
        dialog.fHalfSize->SetValue(true);
        dialog.fHalfFrameRate->SetValue(true);
        dialog.fExtraSmooth->SetValue(false);
    });
    EXPECT_EQ(first.start, 0);
    EXPECT_EQ(first.end, 48);
    EXPECT_TRUE(first.layerEffects && first.extraSmooth);
    EXPECT_FALSE(first.halfSize || first.halfFrameRate);
    EXPECT_EQ(fSettings.fStartFrame, 12);
    EXPECT_EQ(fSettings.fEndFrame, 30);
    EXPECT_FALSE(fSettings.fLayerEffects);
    EXPECT_TRUE(fSettings.fHalfSize && fSettings.fHalfFrameRate);
    EXPECT_FALSE(fSettings.fExtraSmoothImages);

    // Run has cleared the settings by now, so these values can only come from what the dialog
    // itself remembers.
    Shown again = Export(fDoc, fSettings);
    EXPECT_EQ(again.start, 12);
    EXPECT_EQ(again.end, 30);
    EXPECT_EQ(again.checkedFormat, 6456);
    EXPECT_FALSE(again.layerEffects || again.extraSmooth);
    EXPECT_TRUE(again.halfSize && again.halfFrameRate);
    EXPECT_EQ(AnimDlog::LastDocument(), &fDoc);

    // Another document: defaults, its start and its effective end. An end of 0 means the
    // animation's length, raised to the start when shorter.
    const struct {
        // With keys up to 72 and an end of 0, a start of 2 shows 72, while a start of 90 lies
        // behind the last key and shows 90.
        int32_t start;
        int32_t end;
        int32_t lastKey;
        int32_t shownEnd;
    } others[] = { { 5, 60, 0, 60 }, { 2, 0, 72, 72 }, { 90, 0, 72, 90 } };
    for (const auto& o : others) {
        KavoDoc other;
        other.SetPath("/films/Other.velm");
        other.SetStartFrame(o.start);
        other.SetEndFrame(o.end);
        // A key on the camera zoom is enough to give the animation a length.
        if (o.lastKey > 0)
            other.fCameraZoom.SetValue(o.lastKey, 2.0f);
        Shown shown = Export(other, fSettings);
        EXPECT_EQ(shown.start, o.start);
        EXPECT_EQ(shown.end, o.shownEnd) << o.start << " " << o.end;
        EXPECT_TRUE(shown.layerEffects && shown.extraSmooth);
        EXPECT_FALSE(shown.halfSize || shown.halfFrameRate);
        EXPECT_EQ(shown.checkedFormat, 6456) << "the format is a preference";
        // The next document may be built at the same address as this one, and the dialog knows
        // documents by address, so it would be taken for the same one and show the old range.
        AnimDlog::ForgetDocument();
    }
}

TEST_F(ExportDialog, AnEndLeftAtTheDocumentsEndFollowsItAndATypedEndStays)
{
    Export(fDoc, fSettings);
    EXPECT_EQ(fSettings.fEndFrame, 48);
    // The last export ended at 48, which was the document's own end, so the field follows the
    // document to 96. The edit then types 40 after that value has been read.
    fDoc.SetEndFrame(96);
    EXPECT_EQ(Export(fDoc, fSettings, "/out/a.avi", [](AnimDlog& dialog) { dialog.fEndField->SetValue(40); }).end,
              96);
    // The remembered 40 was not the document's end of 96 when it was confirmed, so the change to
    // 120 does not touch it.
    fDoc.SetEndFrame(120);
    EXPECT_EQ(Export(fDoc, fSettings).end, 40) << "typed by hand";
    EXPECT_EQ(fSettings.fEndFrame, 40);
}

TEST_F(ExportDialog, EntireAnimationSetsTheDocumentsRangeAndFocusesTheStart)
{
    const struct {
        int32_t start;
        int32_t end;
        int32_t lastKey;
        int32_t wantEnd;
    } cases[] = { { 10, 80, 0, 80 }, { 10, 0, 50, 50 }, { 60, 0, 50, 60 } };
    // The ends come out as in the previous tests: a set end is taken as it is, and an end of 0
    // becomes the last key at 50, or the start when that is 60.
    for (const auto& c : cases) {
        KavoDoc document;
        document.SetStartFrame(c.start);
        document.SetEndFrame(c.end);
        if (c.lastKey > 0)
            document.fCameraZoom.SetValue(c.lastKey, 2.0f);
        int32_t start = -1, end = -1;
        bool focused = false;
        EXPECT_EQ(Run(document, fSettings,
                      [&](AnimDlog& dialog, QV_Wnd* window) {
                          // 3 and 4 are not expected in any case, so the fields have to be written
                          // by the command to pass.
                          dialog.fStartField->SetValue(3);
                          dialog.fEndField->SetValue(4);
                          // The focus is put on the other field first, otherwise its move to the
                          // start field could not be seen.
                          dialog.SetFocusView(dialog.fEndField);
                          QV_Message entire(AnimDlog::MSG_ENTIRE_ANIMATION);
                          dialog.DispatchMessage(&entire);
                          start = dialog.fStartField->IntValue();
                          end = dialog.fEndField->IntValue();
                          focused = dialog.FocusView() == dialog.fStartField;
                          // Escape ends the dialog without an OK, so no save path has to be
                          // scripted.
                          InjectKey(window, Platform::PLATFORM_KEY_ESCAPE);
                      }),
                  MSG_CANCEL);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.wantEnd);
        EXPECT_TRUE(focused);
        AnimDlog::ForgetDocument();
    }
}

TEST_F(ExportDialog, OutOfRangeFramesAreCorrectedAndEachCorrectionRefusesThatOk)
{
    // Frames are held within 0 and 1000000, and an end before the start is raised to it: 10 and 5
    // become 10 and 10.
    const struct {
        const char* start;
        const char* end;
        int32_t wantStart;
        int32_t wantEnd;
    } cases[] = { { "1000001", "1000001", 1000000, 1000000 }, { "-1", "5", 0, 5 }, { "10", "5", 10, 10 },
                  { "3", "2000000", 3, 1000000 } };
    for (const auto& c : cases) {
        Saves() = SaveScript();
        Saves().answers.push_back("/out/fixed.avi");
        const int32_t beepsBefore = Beeps();
        int32_t start = -1, end = -1;
        // No run makes 99 requests, so this value left in place shows that the second step never
        // ran.
        size_t requestsAfterFirst = 99;
        EXPECT_EQ(Run(fDoc, fSettings,
                      [&](AnimDlog& dialog, QV_Wnd* window) {
                          dialog.fStartField->SetValue(c.start);
                          dialog.fEndField->SetValue(c.end);
                          // The window is copied because it is a parameter of the outer script,
                          // which has returned when this posted step runs. The test's own locals
                          // live until Run returns and can be used by reference.
                          PressOk(dialog, window, [&, window] {
                              start = dialog.fStartField->IntValue();
                              end = dialog.fEndField->IntValue();
                              requestsAfterFirst = Saves().requests.size();
                              PressOk(dialog, window);
                          });
                      }),
                  MSG_OK)
            << c.start;
        EXPECT_EQ(start, c.wantStart) << c.start;
        EXPECT_EQ(end, c.wantEnd) << c.start;
        EXPECT_EQ(requestsAfterFirst, 0u) << "the first OK was refused";
        // There is one beep for the refused OK, even in the first case where both fields are
        // corrected, and none for the second OK.
        EXPECT_EQ(Beeps(), beepsBefore + 1);
        EXPECT_EQ(fSettings.fStartFrame, c.wantStart);
        EXPECT_EQ(fSettings.fEndFrame, c.wantEnd);
    }
}

TEST_F(ExportDialog, AFrameTooLargeForQuickTimeAsksOnceBeforeTheFileIsChosen)
{
    fDoc.SetShape(5000, 3000);
    // Index 6 in the full list is the QuickTime movie.
    KavoGlobals::PreferredFormat = 6;
    // Cancel refuses the OK; the next OK asks again, is answered OK and the save dialog closes
    // the export dialog without a second question.
    Alerts().answers = { 1, 0 };
    Saves().answers.push_back("/out/big.mov");
    size_t requestsAfterCancel = 99;
    EXPECT_EQ(Run(fDoc, fSettings,
                  [&](AnimDlog& dialog, QV_Wnd* window) {
                      PressOk(dialog, window, [&, window] {
                          // The question comes before the save dialog, so a refusal must leave no
                          // save request behind.
                          requestsAfterCancel = Saves().requests.size();
                          PressOk(dialog, window);
                      });
                  }),
              MSG_OK);
    EXPECT_EQ(requestsAfterCancel, 0u);
    ASSERT_EQ(Alerts().shown.size(), 2u);
    const AlertRecord& question = Alerts().shown[0];
    EXPECT_EQ(question.kind, ALERT_QUESTION);
    EXPECT_STREQ(question.message.Buffer(), "Project dimensions are too large for QuickTime");
    EXPECT_STREQ(question.detail.Buffer(), "Would you like to automatically reduce the rendered size?");
    EXPECT_STREQ(question.button1.Buffer(), "OK");
    EXPECT_STREQ(question.button2.Buffer(), "Cancel");
    EXPECT_STREQ(fSettings.fOutputPath.Buffer(), "/out/big.mov");

    // AVI, or a frame QuickTime takes, asks nothing.
    Alerts() = AlertScript();
    // The frame is still 5000 x 3000 here, so the format alone makes the difference.
    KavoGlobals::PreferredFormat = 5;
    Export(fDoc, fSettings);
    // The limit concerns the sides and not the area: 4000 x 4000 has 16 million pixels, more than
    // the 15 million of 5000 x 3000, yet it raises no question.
    fDoc.SetShape(4000, 4000);
    KavoGlobals::PreferredFormat = 6;
    Export(fDoc, fSettings);
    EXPECT_TRUE(Alerts().shown.empty());
}

TEST_F(ExportDialog, OkAsksForTheFileWithTheDefaultNameAndACancelledSaveKeepsTheDialogOpen)
{
    const struct {
        int32_t item;
        const char* name;
    } cases[] = { { 6455, "Walk.avi" }, { 6456, "Walk.mov" }, { 6457, "Walk.swf" } };
    for (const auto& c : cases) {
        // The empty script makes the first save dialog cancel. It also drops the requests of the
        // case before, so exactly two are expected below.
        Saves() = SaveScript();
        bool openAfterCancel = false;
        int32_t formatStored = -1;
        // The first save dialog is cancelled, the second answers.
        EXPECT_EQ(Run(fDoc, fSettings,
                      [&](AnimDlog& dialog, QV_Wnd* window) {
                          ChooseFormat(dialog, c.item);
                          PressOk(dialog, window, [&, window] {
                              // Being alive is not enough: the dialog found must be the same one,
                              // not another opened in its place.
                              openAfterCancel = QV_Wnd::IsLiveWindow(window) && OpenExportDialog() == &dialog;
                              formatStored = fSettings.fFormat;
                              // Queued only now, after the first save dialog has been cancelled,
                              // so it answers the second one.
                              Saves().answers.push_back("/out/chosen");
                              PressOk(dialog, window);
                          });
                      }),
                  MSG_OK)
            << c.name;
        EXPECT_TRUE(openAfterCancel) << c.name;
        EXPECT_EQ(formatStored, FormatOfFullIndex(c.item - AnimDlog::MSG_FORMAT_BASE)) << "stored before asking";
        ASSERT_EQ(Saves().requests.size(), 2u);
        const Platform::FileDialogRequest& request = Saves().requests[0];
        EXPECT_EQ(request.kind, Platform::FILE_DIALOG_SAVE);
        EXPECT_EQ(request.title, "Save As");
        EXPECT_EQ(request.fileName, c.name);
        EXPECT_EQ(request.initialFolder, "/films");
        // The path is stored as the save dialog returned it, with no extension added.
        EXPECT_STREQ(fSettings.fOutputPath.Buffer(), "/out/chosen");
    }

    // A name without an extension gets one; a document never saved proposes its own name in the
    // current folder.
    KavoDoc unsaved;
    Saves() = SaveScript();
    // The loop above ended on Flash and left that as the preference, so AVI is set again for the
    // names expected below.
    KavoGlobals::PreferredFormat = 5;
    Export(unsaved, fSettings);
    ASSERT_EQ(Saves().requests.size(), 1u);
    EXPECT_EQ(Saves().requests[0].fileName, "Untitled.avi");
    EXPECT_EQ(Saves().requests[0].initialFolder, "");

    KavoDoc plain;
    plain.SetPath("/films/Walk");
    Saves() = SaveScript();
    Export(plain, fSettings);
    ASSERT_EQ(Saves().requests.size(), 1u);
    EXPECT_EQ(Saves().requests[0].fileName, "Walk.avi");
}
