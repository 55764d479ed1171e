// The preferences dialog run on a whole application: every option box both ways, the popups,
// the language table, the account fields, the editor and interface colours, Cancel.
#include "app/dialogs/prefsdlog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/application/kavoprefs.h"
#include "app/librarywindows/librarywnd.h"
#include "app/mainwindow/kavownd.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/shellstate.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_staticpicture.h"
#include "framework/gui/widgets/tabs/qv_tabview.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/app/mainwindow/mainwindowrun.h"
#include "tests/app/modalanswer.h"

namespace {

using G = KavoGlobals;
using P = KavoPrefs;
using C = KavoCredentials;
using test::TestKavo;

// Alpha counts too, so a colour that lost its opacity is reported as different.
bool SameColor(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

class Prefs : public test::MainWindowRun {
protected:
    // Runs the dialog over the main window; the answer sees it shown and says how it ends.
    // Before runs first, once the application has started.
    void Run(const std::function<int32_t(PrefsDlog&)>& answer, const std::function<void(TestKavo&, KavoWnd&)>& before,
             const std::function<void(TestKavo&, KavoWnd&)>& after)
    {
        // The order matters: before sets preferences and globals, the dialog's construction then
        // reads them, answer works on the shown dialog and returns the message that ends it, and
        // after sees what was kept. Either hook may be null.
        RunApp([&](TestKavo& app, KavoWnd& window) {
            if (before)
                before(app, window);
            // The answer has to be registered before DoModal, which returns only when the dialog
            // has ended.
            test::ModalAnswer& shown = fAnswers.Answer<PrefsDlog>(window, answer);
            (new PrefsDlog(&window))->DoModal();
            // Without this check a dialog that never appeared would pass, since the expectations
            // inside answer would not have run.
            EXPECT_TRUE(shown.fShown);
            if (after)
                after(app, window);
        });
    }

    // Replaces the whole folder, so the given names are the only string tables the dialog can
    // find. Each file gets a single entry.
    void WriteStrings(const std::vector<const char*>& names) const
    {
        namespace fs = std::filesystem;
        const std::string folder = fRoot + "/program/Resources/Strings";
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* name : names)
            test::WriteFile(folder + "/" + name, "/Strings/OK=OK\n");
    }

    test::ModalAnswers fAnswers;
};

// How each option box shows its preference: on sets the preference so the box is checked.
struct OptionCase {
    const char* name;
    // For an inverted or numeric preference this maps the wanted box state to the stored value, so
    // the test itself deals only in checked and unchecked.
    std::function<void(bool)> show;
    std::function<bool()> stored;
};

// The position in this list is the index given to OptionBox, so the order has to follow the
// dialog's. Position 7, the inverted library choice, is also used by number in the large fonts
// test.
std::vector<OptionCase> OptionCases()
{
    auto plain = [](const char* name, bool* value) {
        return OptionCase { name, [value](bool on) { *value = on; }, [value] { return *value; } };
    };
    // An integer preference whose box is checked at 0 and unchecked at 1.
    auto zeroChecks = [](const char* name, int32_t* value) {
        return OptionCase { name, [value](bool on) { *value = on ? 0 : 1; },
                            [value] {
                                // Any non-zero value would read as unchecked below, so a stored 2
                                // or -1 has to be caught here.
                                EXPECT_TRUE(*value == 0 || *value == 1);
                                return *value == 0;
                            } };
    };
    return {
        plain("AutoLockKeys", &G::AutoLockKeys),
        plain("ScaleCompensation", &G::ScaleCompensation),
        plain("ConstructionCurves", &G::ConstructionCurvesOn),
        plain("AutoNaming", &G::AutoNaming),
        plain("ZoomBox", &G::ZoomBox),
        plain("MasterAnimChannel", &G::UseMasterAnimChannel),
        plain("TopStatusBar", &G::TopStatusBar),
        { "UseGorveLibrary inverted", [](bool on) { P::UseGorveLibrary = !on; }, [] { return !P::UseGorveLibrary; } },
        plain("InlineLayerNaming", &G::InlineLayerNaming),
        plain("MarkZero", &G::MarkZero),
        plain("DisableDrawingToolsNonZero", &G::DisableDrawingToolsNonZero),
        plain("SMPTE", &G::UseSMPTE),
        plain("DegreesInTimeline", &G::UseDegreesInTimeline),
        plain("DisableCursors", &P::DisableCursors),
        plain("DisableAudioFeedback", &G::DisableAudioFeedback),
        zeroChecks("CurveInterpretation", &G::CurveInterpretation),
        zeroChecks("ImageSamplingMode", &G::ImageSamplingMode),
        plain("AutoSave", &P::AutoSave),
        plain("AutoCenterNewLayers", &G::AutoCenterNewLayers),
    };
}

struct ThemeRow {
    const char* key;
    // Indexed by theme, then by red, green and blue. Alpha is not stored; the comparison expects
    // 255.
    uint8_t rgb[4][3];
};

// The columns are themes 0 to 3, chosen by messages 4250 to 4253. Text, for example, is 0, 0, 0 in
// theme 0 and 255, 255, 255 in theme 1. A new interface colour needs a row here, since the row
// count is compared with INTERFACE_COLOR_COUNT.
const ThemeRow kThemeTable[] = {
    { "WindowBackground", { { 207, 207, 207 }, { 57, 57, 57 }, { 183, 194, 197 }, { 234, 243, 213 } } },
    { "Text", { { 0, 0, 0 }, { 255, 255, 255 }, { 0, 0, 0 }, { 0, 0, 0 } } },
    { "DisabledText", { { 137, 137, 137 }, { 175, 175, 175 }, { 255, 255, 255 }, { 130, 153, 85 } } },
    { "SelectedText", { { 245, 248, 250 }, { 120, 120, 120 }, { 59, 70, 75 }, { 174, 198, 128 } } },
    { "WarningText", { { 255, 0, 0 }, { 219, 219, 219 }, { 68, 100, 110 }, { 192, 0, 0 } } },
    { "WidgetOutline", { { 123, 123, 123 }, { 113, 113, 113 }, { 133, 152, 159 }, { 130, 153, 85 } } },
    { "WidgetFill", { { 204, 204, 204 }, { 148, 148, 148 }, { 202, 211, 214 }, { 219, 229, 205 } } },
    { "WidgetHighlight", { { 228, 228, 228 }, { 209, 209, 209 }, { 246, 247, 248 }, { 226, 230, 218 } } },
    { "WidgetShadow", { { 163, 163, 163 }, { 73, 73, 73 }, { 154, 174, 180 }, { 152, 168, 120 } } },
    { "WidgetMark", { { 179, 5, 5 }, { 255, 177, 25 }, { 46, 55, 58 }, { 47, 71, 1 } } },
    { "ButtonGradient1", { { 223, 223, 223 }, { 60, 60, 60 }, { 241, 242, 243 }, { 181, 198, 148 } } },
    { "ButtonGradient2", { { 170, 170, 170 }, { 100, 100, 100 }, { 132, 153, 158 }, { 236, 241, 225 } } },
    { "TextBackground", { { 215, 214, 197 }, { 164, 164, 164 }, { 215, 221, 223 }, { 240, 244, 232 } } },
    { "DisabledTextBackground", { { 176, 176, 176 }, { 102, 102, 102 }, { 88, 105, 110 }, { 142, 164, 98 } } },
    { "Selection", { { 114, 121, 184 }, { 43, 43, 43 }, { 140, 166, 174 }, { 99, 124, 50 } } },
    { "BoxOutline", { { 150, 150, 150 }, { 164, 164, 164 }, { 117, 149, 159 }, { 203, 219, 171 } } },
    { "BoxGradient1", { { 207, 207, 207 }, { 37, 37, 37 }, { 211, 220, 223 }, { 218, 231, 193 } } },
    { "BoxGradient2", { { 186, 186, 186 }, { 101, 101, 101 }, { 131, 160, 171 }, { 240, 245, 231 } } },
    { "TabBackground", { { 197, 197, 197 }, { 43, 43, 43 }, { 215, 221, 221 }, { 240, 247, 225 } } },
    { "TabGradient1", { { 216, 216, 216 }, { 60, 60, 60 }, { 238, 242, 244 }, { 181, 198, 148 } } },
    { "TabGradient2", { { 144, 144, 144 }, { 100, 100, 100 }, { 136, 152, 158 }, { 236, 241, 225 } } },
    { "ToolTipBackground", { { 238, 238, 186 }, { 110, 49, 0 }, { 85, 166, 193 }, { 187, 220, 124 } } },
    { "ProgressBackground1", { { 241, 245, 247 }, { 255, 228, 135 }, { 196, 206, 210 }, { 232, 240, 216 } } },
    { "ProgressBackground2", { { 234, 204, 204 }, { 255, 177, 25 }, { 177, 195, 201 }, { 188, 232, 102 } } },
    { "ProgressGradient1", { { 239, 243, 245 }, { 202, 202, 202 }, { 158, 184, 192 }, { 235, 247, 213 } } },
    { "ProgressGradient2", { { 161, 184, 201 }, { 96, 96, 96 }, { 119, 185, 207 }, { 249, 252, 242 } } },
    { "ThumbGradient1", { { 203, 205, 225 }, { 255, 177, 25 }, { 205, 212, 215 }, { 182, 198, 150 } } },
    { "ThumbGradient2", { { 101, 126, 145 }, { 255, 205, 5 }, { 165, 190, 199 }, { 48, 52, 40 } } },};

} // namespace

TEST_F(Prefs, EveryOptionBoxShowsItsPreferenceAndOkStoresItBack)
{
    const std::vector<OptionCase> cases = OptionCases();
    // Stops before the dialog runs if a box was added or removed without its case, because the
    // loop below passes list positions to OptionBox.
    ASSERT_EQ(cases.size(), static_cast<size_t>(PrefsDlog::kOptionCount));
    // Both directions are run: a box stuck in one state would look right in one pass but not in
    // the other.
    for (const bool shown : { true, false }) {
        SCOPED_TRACE(shown ? "shown checked, unchecked on OK" : "shown unchecked, checked on OK");
        Run(
            [&](PrefsDlog& dialog) {
                for (size_t i = 0; i < cases.size(); ++i) {
                    SCOPED_TRACE(cases[i].name);
                    EXPECT_EQ(dialog.OptionBox(static_cast<int32_t>(i))->Value(), shown);
                    dialog.OptionBox(static_cast<int32_t>(i))->SetValue(!shown);
                }
                return MSG_OK;
            },
            [&](TestKavo&, KavoWnd&) {
                for (const OptionCase& c : cases)
                    c.show(shown);
            },
            [&](TestKavo&, KavoWnd&) {
                for (const OptionCase& c : cases)
                    EXPECT_EQ(c.stored(), !shown) << c.name;
                EXPECT_EQ(::DisableCursors, P::DisableCursors) << "the windows obey the new cursor choice";
            });
    }
}

TEST_F(Prefs, InterpolationPopupShowsTheDefaultModeAndStoresTheChosenOne)
{
    const struct {
        // The first seven are modes with an item of their own. INTERP_CYCLE, INTERP_POSE and
        // values outside the modes, 99 and -1, have none and show the first item, 4201.
        int32_t stored;
        int32_t checked;
    } shownCases[] = {
        { INTERP_SMOOTH, 4201 }, { INTERP_LINEAR, 4202 }, { INTERP_STEP, 4203 },    { INTERP_EASE, 4204 },
        { INTERP_NOISY, 4205 },  { INTERP_EASE_IN, 4206 }, { INTERP_EASE_OUT, 4207 }, { INTERP_CYCLE, 4201 },
        { INTERP_POSE, 4201 },   { 99, 4201 },              { -1, 4201 },
    };
    // In item order, so modes[pick - 4201] is the mode an item stores: 4203 gives modes[2],
    // INTERP_STEP.
    const int32_t modes[] = { INTERP_SMOOTH, INTERP_LINEAR, INTERP_STEP, INTERP_EASE, INTERP_NOISY, INTERP_EASE_IN,
                              INTERP_EASE_OUT };
    // Eleven cases step through the seven items: the first seven pick 4201 to 4207, and the eighth
    // starts over at 4201 because 7 % 7 is 0.
    size_t next = 0;
    for (const auto& c : shownCases) {
        SCOPED_TRACE(c.stored);
        // Each run also picks one item, so every item is stored once.
        const int32_t pick = 4201 + static_cast<int32_t>(next++ % 7);
        Run(
            [&](PrefsDlog& dialog) {
                QV_Menu* menu = dialog.InterpPopup()->Menu();
                EXPECT_EQ(menu->FirstCheckedMsg(), c.checked);
                // The old check is removed first, so that the picked item is the only one OK can
                // find.
                menu->UncheckAll();
                menu->SetChecked(pick, true);
                return MSG_OK;
            },
            [&](TestKavo&, KavoWnd&) { G::DefaultInterp = c.stored; },
            [&](TestKavo&, KavoWnd&) { EXPECT_EQ(G::DefaultInterp, modes[pick - 4201]); });
    }
}

TEST_F(Prefs, StartupFileKeepsAChosenPathAndFallsBackToAnEmptyDocumentOnCancel)
{
    const std::string custom = File("custom.velm");
    // Both paths name real documents, so the test does not depend on how a missing file is
    // treated.
    test::WriteDocument(custom);
    const std::string chosen = File("chosen.velm");
    test::WriteDocument(chosen);
    const struct {
        const char* name;
        // The word "Startup" shows item 4210 and a file path shows 4212.
        std::string stored;
        int32_t shown;
        // -1: untouched; 4212 with or without an answer from the chooser.
        int32_t pick;
        // Null puts no answer in the queue, which the chooser treats as cancelled.
        const char* chooserAnswer;
        std::string after;
        // Cancelling the chooser does not return to the old choice: from 4210 the check moves to
        // 4211. Choosing a file moves it to 4212.
        int32_t checkedAfterPick;
    } cases[] = {
        { "default", "Startup", 4210, -1, nullptr, "Startup", 4210 },
        { "empty", "", 4211, -1, nullptr, "", 4211 },
        { "custom, untouched", custom, 4212, -1, nullptr, custom, 4212 },
        { "other, chooser cancelled", "Startup", 4210, 4212, nullptr, "", 4211 },
        { "other, a file chosen", "", 4211, 4212, chosen.c_str(), chosen, 4212 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The chooser's answers and requests are shared state; a fresh object keeps the requests
        // of one case out of the count in the next.
        test::ShellDialogs::Current() = test::ShellDialogs();
        if (c.chooserAnswer)
            test::ShellDialogs::Current().answers.push_back(c.chooserAnswer);
        Run(
            [&](PrefsDlog& dialog) {
                QV_Menu* menu = dialog.StartupPopup()->Menu();
                EXPECT_EQ(menu->FirstCheckedMsg(), c.shown);
                if (c.pick > 0) {
                    QV_Message pick(c.pick);
                    dialog.HandleMessage(&pick);
                }
                EXPECT_EQ(menu->FirstCheckedMsg(), c.checkedAfterPick);
                return MSG_OK;
            },
            [&](TestKavo&, KavoWnd&) { P::StartupFile.Set(c.stored.c_str()); },
            [&](TestKavo& app, KavoWnd&) {
                EXPECT_STREQ(P::StartupFile.Buffer(), c.after.c_str());
                const auto& requests = test::ShellDialogs::Current().requests;
                // An untouched popup must not open the chooser, even where the setting is already
                // a path.
                if (c.pick < 0) {
                    EXPECT_TRUE(requests.empty());
                    return;
                }
                ASSERT_EQ(requests.size(), 1u);
                EXPECT_EQ(requests[0].kind, Platform::FILE_DIALOG_OPEN);
                EXPECT_EQ(requests[0].title, "Open");
                ASSERT_FALSE(requests[0].filters.empty());
                EXPECT_EQ(requests[0].filters[0].name, std::string(app.fName.Buffer()) + " Files");
                EXPECT_EQ(requests[0].filters[0].pattern, "*.velm;*.kavo;*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg");
            });
    }
}

TEST_F(Prefs, LanguagesComeFromTheStringTablesWithUnknownCodesKeepingTheirPlace)
{
    // XX is a code the dialog has no name for: it takes a place in the list but gets no item.
    WriteStrings({ "Strings.EN.txt", "Strings.FR.txt", "Strings.XX.txt", "Strings.DE.txt" });
    // The folder's own order decides the entries: read it the way the dialog does.
    std::vector<std::string> listed;
    // directory_iterator gives no particular order, so the expected list cannot be written down in
    // advance. The folder is not changed between this reading and the dialog's.
    for (const auto& entry : std::filesystem::directory_iterator(fRoot + "/program/Resources/Strings"))
        listed.push_back(entry.path().filename().string());
    // EN heads the list wherever the folder lists it, and the loop below skips it so that it is
    // not entered twice.
    std::vector<std::string> expected = { "EN" };
    for (const std::string& name : listed) {
        // Cuts off the 8 characters of "Strings." and the 4 of ".txt": for Strings.FR.txt, 14 - 12
        // leaves 2 characters from position 8, FR.
        const std::string code = name.substr(8, name.size() - 12);
        if (code != "EN")
            expected.push_back(code);
    }
    // An item's message is 4220 plus this position, and XX is counted. With the order FR, XX, DE
    // the items are 4220, 4221 and 4223, and 4222 is left unused.
    auto entryOf = [&](const char* code) {
        for (size_t i = 0; i < expected.size(); ++i) {
            if (expected[i] == code)
                return static_cast<int32_t>(i);
        }
        return -1;
    };
    const struct {
        const char* locale;
        // -1 is what FirstCheckedMsg returns with nothing checked, as for a locale without a table
        // or without an item.
        int32_t checked;
        const char* pick;
        // Where nothing is checked, OK keeps the old locale: PT stays PT and does not become EN.
        const char* after;
    } cases[] = {
        { "FR", 4220 + entryOf("FR"), "DE", "DE" },
        { nullptr, 4220, nullptr, "EN" },
        { "PT", -1, nullptr, "PT" },
        // Its entry is kept but has no item to check.
        { "XX", -1, nullptr, "XX" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale ? c.locale : "no Locale");
        Run(
            [&](PrefsDlog& dialog) {
                std::vector<std::string> codes;
                for (const QV_String& code : dialog.Languages())
                    codes.push_back(code.Buffer());
                EXPECT_EQ(codes, expected);
                QV_Menu* menu = dialog.LanguagePopup()->Menu();
                EXPECT_EQ(menu->CountItems(), 3) << "no item for XX";
                EXPECT_STREQ(menu->ItemLabel(4220).Buffer(), "English");
                EXPECT_STREQ(menu->ItemLabel(4220 + entryOf("FR")).Buffer(), "Français");
                EXPECT_STREQ(menu->ItemLabel(4220 + entryOf("DE")).Buffer(), "Deutsch");
                EXPECT_EQ(menu->FirstCheckedMsg(), c.checked);
                if (c.pick) {
                    menu->UncheckAll();
                    menu->SetChecked(4220 + entryOf(c.pick), true);
                }
                return MSG_OK;
            },
            [&](TestKavo& app, KavoWnd&) {
                if (c.locale)
                    app.fUserSettings.Set("Locale", c.locale);
                else
                    app.fUserSettings.RemoveName("Locale");
            },
            [&](TestKavo& app, KavoWnd&) {
                QV_String locale("EN");
                app.fUserSettings.GetStringCopy("Locale", locale);
                EXPECT_STREQ(locale.Buffer(), c.after);
            });
    }
}

TEST_F(Prefs, LanguageTableEdges)
{
    std::vector<std::string> names;
    // Forty tables exceed the list's limit of 32, and the codes L0 to L39 have no language name.
    for (int32_t i = 0; i < 40; ++i)
        names.push_back("Strings.L" + std::to_string(i) + ".txt");
    names.push_back("Strings");
    // These pointers go into the strings of names, so names must not grow or change until
    // WriteStrings has returned.
    std::vector<const char*> files;
    for (const std::string& name : names)
        files.push_back(name.c_str());
    WriteStrings(files);
    Run(
        [](PrefsDlog& dialog) {
            // EN takes one of the places, so at most 31 of the others fit.
            EXPECT_EQ(dialog.Languages().size(), 32u);
            EXPECT_EQ(dialog.LanguagePopup()->Menu()->CountItems(), 1);
            return MSG_CANCEL;
        },
        nullptr, nullptr);

    // Without the folder the list still holds EN, so the popup is not empty.
    std::filesystem::remove_all(fRoot + "/program/Resources/Strings");
    Run(
        [](PrefsDlog& dialog) {
            EXPECT_EQ(dialog.Languages().size(), 1u);
            EXPECT_EQ(dialog.LanguagePopup()->Menu()->CountItems(), 1);
            EXPECT_STREQ(dialog.LanguagePopup()->Menu()->ItemLabel(4220).Buffer(), "English");
            return MSG_CANCEL;
        },
        nullptr, nullptr);
}

TEST_F(Prefs, StrokeWidthIsInPixelsOfTheProjectHeight)
{
    Run(
        [](PrefsDlog& dialog) {
            // The stored width is a fraction of the project height: 4 / 480 times 480 shows as 4,
            // and the typed 6 is stored as 6 / 480 = 0.0125.
            EXPECT_FLOAT_EQ(dialog.StrokeWidthField()->FloatValue(), 4.0f);
            dialog.StrokeWidthField()->SetValue("6");
            return MSG_OK;
        },
        [](TestKavo&, KavoWnd&) {
            G::ProjHeight = 480;
            G::LineWidth = 4.0f / 480.0f;
        },
        [](TestKavo&, KavoWnd&) { EXPECT_FLOAT_EQ(G::LineWidth, 6.0f / 480.0f); });
}

TEST_F(Prefs, EditorResetSetsTheDefaultsAndReloadsTheOptions)
{
    // Reset writes the colours and the line width at once, before the dialog ends, so it is run
    // with both endings: OK keeps the result and Cancel has to undo it.
    for (const int32_t end : { MSG_OK, MSG_CANCEL }) {
        SCOPED_TRACE(end == MSG_OK ? "OK" : "Cancel");
        // Differs from all six default colours, so each of them must visibly change on reset.
        const rgb_color odd { 10, 20, 30, 255 };
        Run(
            [&](PrefsDlog& dialog) {
                dialog.OptionBox(0)->SetValue(false);
                dialog.StrokeWidthField()->SetValue("9");
                QV_Message reset(4230);
                dialog.HandleMessage(&reset);
                // The option boxes are loaded again from the preferences, not set to defaults:
                // AutoLockKeys was stored as true before the dialog opened.
                EXPECT_TRUE(dialog.OptionBox(0)->Value()) << "the unconfirmed change is gone";
                EXPECT_TRUE(SameColor(G::BackCol, { 241, 242, 228, 255 }));
                EXPECT_TRUE(SameColor(G::ElemCol, { 51, 102, 102, 255 }));
                EXPECT_TRUE(SameColor(G::SelCol, { 255, 0, 0, 255 }));
                EXPECT_TRUE(SameColor(G::InacCol, { 203, 152, 152, 255 }));
                EXPECT_TRUE(SameColor(G::FillCol, { 255, 255, 255, 255 }));
                EXPECT_TRUE(SameColor(G::LineCol, { 0, 0, 0, 255 }));
                EXPECT_FLOAT_EQ(G::LineWidth, 4.0f / 600.0f);
                EXPECT_FLOAT_EQ(dialog.StrokeWidthField()->FloatValue(), 4.0f);
                for (const PrefsDlog::ColorRow& row : dialog.ColorRows())
                    EXPECT_TRUE(SameColor(row.swatch->Value(), *row.color));
                return end;
            },
            [&](TestKavo&, KavoWnd&) {
                G::AutoLockKeys = true;
                G::ProjHeight = 600;
                G::LineWidth = 12.0f / 600.0f;
                G::BackCol = G::ElemCol = G::SelCol = G::InacCol = G::FillCol = G::LineCol = odd;
            },
            [&](TestKavo&, KavoWnd&) {
                EXPECT_TRUE(G::AutoLockKeys);
                if (end == MSG_OK) {
                    EXPECT_FLOAT_EQ(G::LineWidth, 4.0f / 600.0f);
                    EXPECT_TRUE(SameColor(G::SelCol, { 255, 0, 0, 255 }));
                    return;
                }
                EXPECT_FLOAT_EQ(G::LineWidth, 12.0f / 600.0f) << "Cancel puts the width back too";
                for (const rgb_color* color : { &G::BackCol, &G::ElemCol, &G::SelCol, &G::InacCol, &G::FillCol,
                                                &G::LineCol })
                    EXPECT_TRUE(SameColor(*color, odd));
            });
    }
}

TEST_F(Prefs, ThemesSetEveryInterfaceColour)
{
    ASSERT_EQ(sizeof(kThemeTable) / sizeof(kThemeTable[0]), static_cast<size_t>(INTERFACE_COLOR_COUNT));
    // The themes are applied one after another in the same dialog. 4261 comes last and brings back
    // theme 0 after theme 3, so its effect shows.
    const struct {
        int32_t message;
        int32_t theme;
    } cases[] = { { 4250, 0 }, { 4251, 1 }, { 4252, 2 }, { 4253, 3 }, { 4261, 0 } };
    Run(
        [&](PrefsDlog& dialog) {
            for (const auto& c : cases) {
                SCOPED_TRACE(c.message);
                QV_Message theme(c.message);
                dialog.HandleMessage(&theme);
                for (const ThemeRow& row : kThemeTable) {
                    // Found by key, so the order of the rows need not match the colour indices.
                    const int32_t index = FindInterfaceColor(row.key);
                    // The ASSERT macros need a function returning void, and this lambda returns
                    // the end message; so a failed lookup is reported and its row skipped.
                    EXPECT_GE(index, 0) << row.key;
                    if (index < 0)
                        continue;
                    const uint8_t* rgb = row.rgb[c.theme];
                    EXPECT_TRUE(SameColor(InterfaceColor(index), { rgb[0], rgb[1], rgb[2], 255 })) << row.key;
                }
                for (const PrefsDlog::ColorRow& row : dialog.ColorRows())
                    EXPECT_TRUE(SameColor(row.swatch->Value(), *row.color));
            }
            // OK keeps the last theme applied, that of 4261, in which Text is 0, 0, 0.
            return MSG_OK;
        },
        nullptr,
        [](TestKavo&, KavoWnd&) { EXPECT_TRUE(SameColor(InterfaceColor(IC_TEXT), { 0, 0, 0, 255 })); });
}

TEST_F(Prefs, SwatchesEditLiveAndCancelRestoresAllColours)
{
    // The colours as they were when the dialog opened, kept outside Run because the dialog's rows
    // are not available in the after hook.
    std::vector<rgb_color> opened;
    std::vector<const rgb_color*> edited;
    Run(
        [&](PrefsDlog& dialog) -> int32_t {
            const std::vector<PrefsDlog::ColorRow>& rows = dialog.ColorRows();
            // The 28 interface colours of kThemeTable and the six editor colours that the reset
            // sets.
            EXPECT_EQ(rows.size(), 34u);
            for (const PrefsDlog::ColorRow& row : rows) {
                EXPECT_TRUE(row.swatch->fLive);
                opened.push_back(*row.color);
                edited.push_back(row.color);
            }
            // A change in the picker arrives as the swatch's message with the colour; only the
            // shown page's swatches can be clicked.
            dialog.Tabs()->SelectTab(3);
            // Holds the widget fill's swatch, found by the address of the colour it edits and so
            // independent of the row order.
            QV_ColorSwatch* text = nullptr;
            for (const PrefsDlog::ColorRow& row : rows) {
                if (row.color == &InterfaceColor(IC_WIDGET_FILL))
                    text = row.swatch;
            }
            EXPECT_NE(text, nullptr);
            if (!text)
                return MSG_CANCEL;
            QV_Message picked(4260);
            picked.Set("color", rgb_color { 1, 2, 3, 255 });
            // The swatch takes the colour and passes it on; the interface colour changes without
            // an OK.
            text->HandleMessage(&picked);
            EXPECT_TRUE(SameColor(InterfaceColor(IC_WIDGET_FILL), { 1, 2, 3, 255 })) << "at once";
            // Here the swatch is set by code; the 4260 sent to the dialog itself then brings its
            // value into the colour.
            rows[0].swatch->SetValue({ 9, 9, 9, 255 });
            QV_Message changed(4260);
            dialog.HandleMessage(&changed);
            EXPECT_TRUE(SameColor(*rows[0].color, { 9, 9, 9, 255 }));
            QV_Message theme(4251);
            dialog.HandleMessage(&theme);
            // A theme and a reset on top of the single edits: Cancel has to go back to the colours
            // at opening, not just one step.
            QV_Message reset(4230);
            dialog.HandleMessage(&reset);
            return MSG_CANCEL;
        },
        [](TestKavo&, KavoWnd&) {
            // Neither this colour nor the text colour below is a default, so a Cancel that
            // restored defaults instead would be noticed.
            G::BackCol = { 1, 1, 1, 255 };
            InterfaceColor(IC_TEXT) = { 77, 66, 55, 255 };
        },
        [&](TestKavo&, KavoWnd&) {
            ASSERT_EQ(opened.size(), edited.size());
            for (size_t i = 0; i < opened.size(); ++i)
                EXPECT_TRUE(SameColor(*edited[i], opened[i])) << "colour row " << i;
        });
}

TEST_F(Prefs, LargeFontsGoToTheSettingsAndTheLibraryReopensInItsNewKind)
{
    const struct {
        bool libraryOpen;
        // True is the page layout, false the folder browser; it is the value of UseGorveLibrary
        // before the dialog.
        bool pageBefore;
    } cases[] = { { false, true }, { true, true }, { true, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.libraryOpen ? "library open" : "library closed") +
                     (c.pageBefore ? ", page layout" : ", folder browser"));
        // Kept for its address alone, to tell a reopened window from the old one; it is not
        // dereferenced once the dialog has run.
        LibraryWnd* before = nullptr;
        Run(
            [](PrefsDlog& dialog) {
                dialog.LargeFontsBox()->SetValue(true);
                // Box 7 shows UseGorveLibrary inverted, and flipping it swaps the layout whichever
                // one was set.
                dialog.OptionBox(7)->SetValue(!dialog.OptionBox(7)->Value());
                return MSG_OK;
            },
            [&](TestKavo& app, KavoWnd& window) {
                // Starts false so that the true found afterwards must come from the dialog.
                app.fUserSettings.Set("UseLargeFonts", false);
                // 3255 toggles the library window; it takes its layout when it opens.
                if (window.libraryWindow)
                    Send(window, 3255);
                // Has to stand between the two toggles: an open library would keep the layout it
                // was opened with.
                P::UseGorveLibrary = c.pageBefore;
                if (c.libraryOpen)
                    Send(window, 3255);
                ASSERT_EQ(window.libraryWindow != nullptr, c.libraryOpen);
                before = window.libraryWindow;
                if (before) {
                    EXPECT_EQ(before->PageLayer() != nullptr, c.pageBefore);
                }
            },
            [&](TestKavo& app, KavoWnd& window) {
                bool large = false;
                EXPECT_TRUE(app.fUserSettings.GetBool("UseLargeFonts", large));
                EXPECT_TRUE(large);
                EXPECT_EQ(P::UseGorveLibrary, !c.pageBefore);
                // Changing the layout must not open a library that was closed.
                if (!c.libraryOpen) {
                    EXPECT_EQ(window.libraryWindow, nullptr);
                    return;
                }
                ASSERT_NE(window.libraryWindow, nullptr) << "opened again";
                EXPECT_NE(window.libraryWindow, before) << "closed first";
                // In the other layout.
                EXPECT_EQ(window.libraryWindow->LibraryKind(),
                          c.pageBefore ? LibraryWnd::kFolderLayout : LibraryWnd::kPageLayout);
                EXPECT_EQ(window.libraryWindow->PageLayer() != nullptr, !c.pageBefore);
                EXPECT_EQ(window.libraryWindow->BrowserLayer() != nullptr, c.pageBefore);
            });
    }
}

TEST_F(Prefs, ThePasswordFieldNeverShowsTheStoredPassword)
{
    const struct {
        const char* name;
        // Null leaves the field as shown; an empty text clears it.
        const char* user;
        const char* password;
        bool privateUploads;
        const char* storedUser;
        // An empty password field means keep the stored one, even under a new user name. Without a
        // user name both are cleared, although a password was typed.
        const char* storedPassword;
    } cases[] = {
        { "untouched", nullptr, nullptr, true, "maker", "s3cret" },
        { "a new password", nullptr, "fresh!", false, "maker", "fresh!" },
        { "a new user, empty password", "other", nullptr, true, "other", "s3cret" },
        { "no user name", "", "typed", false, "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run(
            [&](PrefsDlog& dialog) {
                EXPECT_STREQ(dialog.UserField()->Value(), "maker");
                EXPECT_STREQ(dialog.PasswordField()->Value(), "");
                EXPECT_EQ(dialog.PasswordField()->fKind, FIELD_PASSWORD);
                EXPECT_FALSE(dialog.PrivateBox()->Value());
                if (c.user)
                    dialog.UserField()->SetValue(c.user);
                if (c.password)
                    dialog.PasswordField()->SetValue(c.password);
                dialog.PrivateBox()->SetValue(c.privateUploads);
                return MSG_OK;
            },
            [](TestKavo&, KavoWnd&) {
                C::YTU.Set("maker");
                C::YTP.Set("s3cret");
                P::YouTubePrivateUploads = false;
            },
            [&](TestKavo& app, KavoWnd&) {
                EXPECT_STREQ(C::YTU.Buffer(), c.storedUser);
                EXPECT_STREQ(C::YTP.Buffer(), c.storedPassword);
                EXPECT_EQ(P::YouTubePrivateUploads, c.privateUploads);
                // The account goes to the credentials and must not appear under these keys in the
                // user settings.
                EXPECT_FALSE(app.fUserSettings.HasKey("YTP"));
                EXPECT_FALSE(app.fUserSettings.HasKey("YTU"));
            });
    }
}

TEST_F(Prefs, TheBadgeLinksOnlyToAWebAddressOfTheInstallation)
{
    const struct {
        // Null removes the setting, which leaves the badge without a link.
        const char* setting;
        // Addresses with the http and https schemes are taken over unchanged; a setting with the
        // javascript or file scheme gives the same result as none.
        const char* link;
    } cases[] = {
        { nullptr, "" },
        { "https://video.example/home", "https://video.example/home" },
        { "http://video.example", "http://video.example" },
        { "javascript:alert(1)", "" },
        { "file:///etc/passwd", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "no setting");
        Run(
            [&](PrefsDlog& dialog) {
                EXPECT_STREQ(dialog.Badge()->fUrl.Buffer(), c.link);
                EXPECT_STREQ(dialog.Badge()->fToolTipText.Buffer(), c.link);
                return MSG_CANCEL;
            },
            [&](TestKavo& app, KavoWnd&) {
                if (c.setting)
                    app.fAppSettings.Set("VideoServiceAddress", c.setting);
                else
                    app.fAppSettings.RemoveName("VideoServiceAddress");
            },
            nullptr);
    }
}

TEST_F(Prefs, OpensOnTheTabAskedFor)
{
    // Run is not used because the tab has to be chosen between building the dialog and DoModal.
    RunApp([&](TestKavo&, KavoWnd& window) {
        // -1 remains if the answer never runs, so the final check also proves that the dialog was
        // shown.
        int32_t selected = -1;
        fAnswers.Answer<PrefsDlog>(window, [&](PrefsDlog& dialog) {
            selected = dialog.Tabs()->Selected();
            return MSG_CANCEL;
        });
        PrefsDlog* dialog = new PrefsDlog(&window);
        EXPECT_EQ(dialog->Tabs()->CountTabs(), 4);
        dialog->ActivateTab(1);
        dialog->DoModal();
        EXPECT_EQ(selected, 1);
    });
}
