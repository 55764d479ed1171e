// The Project Settings dialog: presets, proportions, validation, what OK stores and the
// project defaults.
#include "app/dialogs/projdlog.h"

#include "framework/core/records/qv_message.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/app/modalanswer.h"
#include "tests/framework/gui/dialogs/dialogtestsupport.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Puts the values it keeps back when it goes.
class KeptValues {
public:
    // Each argument gets its own closure, which holds a copy taken now and a reference to the
    // original, so the originals must outlive this object. The fold handles the arguments one by
    // one, which lets a single call mix integers, floats, flags and colours.
    template <typename... T>
    void Keep(T&... values)
    {
        (fRestores.push_back([&values, saved = values] { values = saved; }), ...);
    }
    // Restores run in the order of keeping. Were a variable kept twice with a change in between,
    // the later copy would win, so keep each one once and before anything writes to it.
    ~KeptValues()
    {
        for (const std::function<void()>& restore : fRestores)
            restore();
    }

private:
    // Type-erased, because the kept values differ in type.
    std::vector<std::function<void()>> fRestores;
};

// The dialog reads and writes static project defaults that outlive a test, so the fixture saves
// them before the test body and fKept puts them back afterwards. In these tests
// UpdateWidgets(false) loads the document into the widgets, OnValidate() checks the fields and
// UpdateWidgets(true) stores them, in that order.
class ProjectSettings : public dialogtest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        using G = KavoGlobals;
        // A default that a test or the dialog can change must be listed in these calls, or its new
        // value leaks into later tests of the same process.
        fKept.Keep(G::ProjWidth, G::ProjHeight, G::ProjFPS, G::ProjStart, G::ProjEnd, G::ProjBackCol);
        fKept.Keep(G::ProjDofEnabled, G::ProjDofDistance, G::ProjDofRange, G::ProjDofBlur, G::ProjEnable3D);
        fKept.Keep(G::ProjDepthSort, G::ProjDistanceSort, G::ProjNoise, G::ProjRenderStyleFill,
                   G::ProjRenderStyleLine, G::ProjRenderStyleLayer);
    }

    // Calls the handler directly, so its effects can be checked as soon as this returns and no
    // message loop has to run. The message lives on the stack for just that long.
    static void Send(ProjDlog& dialog, int32_t what)
    {
        QV_Message message(what);
        dialog.HandleMessage(&message);
    }
    // The label of the checked preset.
    static std::string Checked(ProjDlog& dialog)
    {
        return dialog.PresetsPopup()->Menu()->FirstCheckedLabel().Buffer();
    }
    static void Shape(KavoDoc& document, int32_t width, int32_t height) { document.SetShape(width, height); }

    // Destroyed with the fixture after TearDown, so the globals come back even when an ASSERT ends
    // a test early.
    KeptValues fKept;
};

} // namespace

TEST_F(ProjectSettings, TheFirstMatchingPresetIsCheckedAndChoosingOneSetsTheSizeAndRatio)
{
    // 700 x 500 is the row that matches no preset and falls back to Custom.
    struct Case {
        int32_t width, height;
        const char* checked;
    } cases[] = {
        { 640, 480, "VGA" }, { 720, 534, "NTSC D1" }, { 700, 500, "Custom" }, { 426, 240, "Web Widescreen" },
    };
    for (const Case& c : cases) {
        KavoDoc document;
        Shape(document, c.width, c.height);
        ProjDlog dialog(&document, nullptr);
        dialog.UpdateWidgets(false);
        EXPECT_EQ(Checked(dialog), c.checked) << c.width << " x " << c.height;
        EXPECT_FLOAT_EQ(dialog.AspectRatio(), static_cast<float>(c.width) / static_cast<float>(c.height));
    }

    KavoDoc document;
    Shape(document, 700, 500);
    // 30 differs from the 24 that the restored defaults use, so a preset that also wrote a rate of
    // its own would be noticed.
    document.SetFps(30.0f);
    ProjDlog dialog(&document, nullptr);
    dialog.UpdateWidgets(false);
    // The preset's position is added to the message code: 2 picks the 788 x 576 entry, and 0, sent
    // below, is Custom.
    Send(dialog, ProjDlog::kPresetMessage + 2);
    EXPECT_EQ(dialog.WidthField()->IntValue(), 788);
    EXPECT_EQ(dialog.HeightField()->IntValue(), 576);
    EXPECT_FLOAT_EQ(dialog.AspectRatio(), 788.0f / 576.0f);
    EXPECT_FLOAT_EQ(dialog.FpsField()->FloatValue(), 30.0f) << "a preset keeps the frame rate";
    // Sent after another preset on purpose: the fields must stay at 788 x 576 and not return to
    // the document's 700 x 500.
    Send(dialog, ProjDlog::kPresetMessage);
    EXPECT_EQ(dialog.WidthField()->IntValue(), 788) << "Custom changes nothing";
    EXPECT_FLOAT_EQ(dialog.AspectRatio(), 788.0f / 576.0f);
}

// With the box checked the other field is worked out from the stored ratio: 360 wide at 720 / 534
// gives 360 * 534 / 720 = 267. Unchecked, the other field stays and the ratio is taken anew: 800 /
// 480.
TEST_F(ProjectSettings, ConstrainedProportionsFollowTheRatioAndUnconstrainedOnesChangeIt)
{
    struct Case {
        const char* name;
        int32_t width, height;
        bool constrain;
        int32_t typed;
        // True types into the width and reads the height afterwards, false the other way round.
        bool typedWidth;
        // Rounded to whole pixels: a height of 100 at 720 / 534 gives 134.83, shown as 135.
        int32_t otherAfter;
        float ratioAfter;
        // The preset follows the resulting pair of fields, so 320 typed at 4 / 3 ends on 320 x
        // 240, which is Web.
        const char* checked;
    } cases[] = {
        { "width 360 at 720 / 534", 720, 534, true, 360, true, 267, 720.0f / 534.0f, "Custom" },
        { "height 100 at 720 / 534", 720, 534, true, 100, false, 135, 720.0f / 534.0f, "Custom" },
        { "width 320 at 4 / 3", 640, 480, true, 320, true, 240, 640.0f / 480.0f, "Web" },
        { "width 800 unconstrained", 640, 480, false, 800, true, 480, 800.0f / 480.0f, "Custom" },
        { "height 534 unconstrained", 720, 480, false, 534, false, 720, 720.0f / 534.0f, "NTSC D1" },
    };
    for (const Case& c : cases) {
        KavoDoc document;
        Shape(document, c.width, c.height);
        ProjDlog dialog(&document, nullptr);
        dialog.UpdateWidgets(false);
        ASSERT_TRUE(dialog.ConstrainBox()->Value()) << "checked whenever the dialog is built";
        // Cleared only after loading, since a new dialog starts out constrained.
        dialog.ConstrainBox()->SetValue(c.constrain);
        (c.typedWidth ? dialog.WidthField() : dialog.HeightField())->SetValue(c.typed);
        // The field already holds the new number when the message arrives, because the handler
        // works from the fields.
        Send(dialog, c.typedWidth ? ProjDlog::kWidthChanged : ProjDlog::kHeightChanged);
        EXPECT_EQ((c.typedWidth ? dialog.HeightField() : dialog.WidthField())->IntValue(), c.otherAfter) << c.name;
        // The rounded field must not feed back into the ratio: 135 / 100 would be 1.35, while 720
        // / 534 is about 1.3483, and repeated edits would drift.
        EXPECT_FLOAT_EQ(dialog.AspectRatio(), c.ratioAfter) << c.name;
        EXPECT_EQ(Checked(dialog), c.checked) << c.name;
    }
}

// A refused OK writes the nearest allowed value into the field, so the user sees the correction
// and the next OK goes through.
TEST_F(ProjectSettings, ATypedValueOutOfRangeIsCorrectedOnceAndTheSecondOkAccepts)
{
    struct Case {
        const char* name;
        // The getter serves twice: it finds the field to type into, and it is compared further
        // down to pick the matching document value.
        QV_TextControl* (ProjDlog::*field)() const;
        const char* typed;
        bool firstOk;
        // Expected in the field after the first OK, and in the document after storing.
        float shown;
    } cases[] = {
        { "end 0 runs to the end", &ProjDlog::EndField, "0", true, 0.0f },
        { "end below the start", &ProjDlog::EndField, "5", false, 10.0f },
        { "end beyond the limit", &ProjDlog::EndField, "2000000", false, 1000000.0f },
        { "start beyond the limit", &ProjDlog::StartField, "1000001", false, 1000000.0f },
        { "rate 0.5", &ProjDlog::FpsField, "0.5", false, 1.0f },
        { "rate 200", &ProjDlog::FpsField, "200", false, 120.0f },
        { "width 4", &ProjDlog::WidthField, "4", false, 8.0f },
        { "width 9000", &ProjDlog::WidthField, "9000", false, 8192.0f },
        { "height 1080 of a full HD frame", &ProjDlog::HeightField, "1080", true, 1080.0f },
        { "a long animation", &ProjDlog::EndField, "50000", true, 50000.0f },
    };
    for (const Case& c : cases) {
        KavoDoc document;
        Shape(document, 640, 480);
        // A start of 10 gives the end field a lower bound: 5 becomes 10, yet 0 passes because it
        // means running to the end. In the row that moves the start to 1000000, the loaded end of
        // 100 falls behind it, and still just one refusal is allowed.
        document.SetStartFrame(10);
        document.SetEndFrame(100);
        ProjDlog dialog(&document, nullptr);
        dialog.UpdateWidgets(false);
        QV_TextControl* field = (dialog.*c.field)();
        field->SetValue(c.typed);
        // The first call has to come before the field is read, since it is what writes the
        // correction.
        EXPECT_EQ(dialog.OnValidate(), c.firstOk) << c.name;
        EXPECT_FLOAT_EQ(field->FloatValue(), c.shown) << c.name;
        EXPECT_TRUE(dialog.OnValidate()) << c.name << ": the corrected fields are accepted";
        dialog.UpdateWidgets(true);
        // Height is the fallback of this chain, so a row for another field needs its own branch or
        // it is compared with the height.
        const float stored = c.field == &ProjDlog::FpsField       ? document.Fps()
                             : c.field == &ProjDlog::EndField     ? static_cast<float>(document.EndFrame())
                             : c.field == &ProjDlog::StartField   ? static_cast<float>(document.StartFrame())
                             : c.field == &ProjDlog::WidthField   ? static_cast<float>(document.Width())
                                                                  : static_cast<float>(document.Height());
        EXPECT_FLOAT_EQ(stored, c.shown) << c.name;
    }
}

// The rate of 240 lies above the 120 to which a typed 200 is cut. As nothing is typed here, it
// must neither be refused nor changed, or pressing OK would alter a document that the user only
// looked at.
TEST_F(ProjectSettings, ValuesLeftAsLoadedPassUnchangedEvenBeyondTheTypedLimits)
{
    KavoDoc document;
    Shape(document, 1920, 1080);
    document.SetStartFrame(0);
    document.SetEndFrame(3600);
    document.SetFps(240.0f);
    ProjDlog dialog(&document, nullptr);
    dialog.UpdateWidgets(false);
    EXPECT_TRUE(dialog.OnValidate());
    dialog.UpdateWidgets(true);
    EXPECT_EQ(document.Width(), 1920);
    EXPECT_EQ(document.Height(), 1080);
    EXPECT_EQ(document.EndFrame(), 3600);
    EXPECT_FLOAT_EQ(document.Fps(), 240.0f);
}

TEST_F(ProjectSettings, OkStoresTheSettingsRebuildsTheDrawingOrderAndKeepsTheStereoSeparation)
{
    KavoDoc document;
    Shape(document, 640, 480);
    // Added first but placed at z = 1, with the other layer at z = -1, so the order of adding and
    // the order by depth differ and a rebuilt list can be told from the old one.
    auto* front = new MeshLayer;
    front->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, 1.0f));
    auto* back = new MeshLayer;
    back->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, -1.0f));
    document.AddLayer(front);
    document.AddLayer(back);
    // Switched off before the rebuild, which leaves the list in the order of adding.
    document.fDepthSort = false;
    document.RebuildLayerList();
    ASSERT_EQ(document.LayerByDepth(0), front);
    // No widget is set for this value below, so it shows whether OK overwrites what the user did
    // not edit.
    document.SetStereoSeparation(0.05f);
    // The starting point for the last check: had the setup left an undo level, a false at the end
    // would prove nothing.
    ASSERT_FALSE(document.IsUndoable());

    ProjDlog dialog(&document, nullptr);
    dialog.UpdateWidgets(false);
    EXPECT_FALSE(dialog.DistanceSortBox()->IsEnabled()) << "only with depth sorting";
    dialog.DepthSortBox()->SetValue(true);
    // The box is set first, so the handler finds the new state and enables the distance box.
    Send(dialog, ProjDlog::kDepthSortToggled);
    EXPECT_TRUE(dialog.DistanceSortBox()->IsEnabled());
    dialog.DistanceSortBox()->SetValue(true);
    dialog.ExtraSwfBox()->SetValue(true);
    dialog.WidthField()->SetValue(1280);
    dialog.HeightField()->SetValue(720);
    dialog.FpsField()->SetValue(25.0f);
    dialog.StartField()->SetValue(3);
    dialog.EndField()->SetValue(90);
    dialog.BackgroundSwatch()->SetValue(rgb_color { 10, 20, 30, 255 });
    ASSERT_TRUE(dialog.OnValidate());
    dialog.UpdateWidgets(true);

    EXPECT_EQ(document.Width(), 1280);
    EXPECT_EQ(document.Height(), 720);
    EXPECT_FLOAT_EQ(document.Fps(), 25.0f);
    EXPECT_EQ(document.StartFrame(), 3);
    EXPECT_EQ(document.EndFrame(), 90);
    EXPECT_EQ(document.BackCol().r, 10);
    EXPECT_EQ(document.BackCol().b, 30);
    EXPECT_TRUE(document.fDepthSort);
    EXPECT_TRUE(document.fDistanceSort);
    EXPECT_TRUE(document.fExtraSwfFrame);
    // The lowest z comes first, so the layer at -1 has moved to position 0.
    EXPECT_EQ(document.LayerByDepth(0), back) << "the drawing order was sorted by depth";
    EXPECT_FLOAT_EQ(document.StereoSeparation(), 0.05f);
    EXPECT_TRUE(document.fDirty);
    EXPECT_FALSE(document.IsUndoable()) << "no undo level";
}

// OnValidate() is not called here, so the handler itself has to bring 200 down to 120 and 2000000
// down to 1000000 before storing them.
TEST_F(ProjectSettings, SaveAsDefaultsStoresCorrectedValuesAndLeavesTheDocumentAlone)
{
    KavoDoc document;
    Shape(document, 640, 480);
    document.SetEndFrame(100);
    ProjDlog dialog(&document, nullptr);
    dialog.UpdateWidgets(false);
    dialog.FpsField()->SetValue("200");
    dialog.EndField()->SetValue(2000000);
    dialog.DepthSortBox()->SetValue(true);
    dialog.BackgroundSwatch()->SetValue(rgb_color { 1, 2, 3, 255 });
    Send(dialog, ProjDlog::kSaveDefaults);
    EXPECT_FLOAT_EQ(KavoGlobals::ProjFPS, 120.0f);
    EXPECT_EQ(KavoGlobals::ProjEnd, 1000000);
    // Fields nobody edited are stored too, with the size loaded from the document.
    EXPECT_EQ(KavoGlobals::ProjWidth, 640);
    EXPECT_EQ(KavoGlobals::ProjHeight, 480);
    EXPECT_TRUE(KavoGlobals::ProjDepthSort);
    EXPECT_EQ(KavoGlobals::ProjBackCol.g, 2);
    EXPECT_EQ(document.EndFrame(), 100);
    // This also relies on the setup calls above leaving the flag clear.
    EXPECT_FALSE(document.fDirty);
}

TEST_F(ProjectSettings, RestoreDefaultsThenCancelKeepsTheDefaultsForTheNextDocumentOnly)
{
    // These values differ from the ones expected after restoring, so a default the dialog forgets
    // to reset keeps its odd value and fails below.
    KavoGlobals::ProjWidth = 100;
    KavoGlobals::ProjDofEnabled = true;
    KavoGlobals::ProjEnable3D = false;
    KavoGlobals::ProjDepthSort = true;
    KavoGlobals::ProjNoise = 3;
    KavoGlobals::ProjRenderStyleLine = 2;
    KavoDoc document;
    // The document differs from the defaults as well, 640 against 720 and 12 against 24, so a
    // restore that reached it would show.
    Shape(document, 640, 480);
    document.SetFps(12.0f);
    document.fExtraSwfFrame = true;
    document.fDepthSort = true;

    auto* dialog = new ProjDlog(&document, fWindow);
    test::ModalAnswers answers;
    // Runs while the dialog is up, and the code it returns becomes the result of DoModal().
    test::ModalAnswer& answer = answers.Answer<ProjDlog>(*fWindow, [](ProjDlog& shown) {
        QV_Message restore(ProjDlog::kRestoreDefaults);
        shown.HandleMessage(&restore);
        EXPECT_EQ(shown.WidthField()->IntValue(), 720);
        EXPECT_EQ(shown.HeightField()->IntValue(), 534);
        EXPECT_FLOAT_EQ(shown.FpsField()->FloatValue(), 24.0f);
        EXPECT_EQ(shown.StartField()->IntValue(), 1);
        EXPECT_EQ(shown.EndField()->IntValue(), 240);
        EXPECT_EQ(shown.BackgroundSwatch()->Value().r, 234);
        EXPECT_FALSE(shown.DepthSortBox()->Value());
        EXPECT_FALSE(shown.DistanceSortBox()->IsEnabled());
        EXPECT_FALSE(shown.ExtraSwfBox()->Value());
        EXPECT_EQ(std::string(shown.PresetsPopup()->Menu()->FirstCheckedLabel().Buffer()), "NTSC D1");
        EXPECT_FLOAT_EQ(shown.AspectRatio(), 720.0f / 534.0f);
        return MSG_CANCEL;
    });
    // Posted beforehand, because DoModal() does not return until the dialog has closed.
    PostSafetyEnd(fWindow);
    EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
    // Without this, a callback that never ran would skip all its checks unnoticed.
    EXPECT_TRUE(answer.fShown);

    // The defaults were written when the restore message was handled, and Cancel does not take
    // them back.
    EXPECT_EQ(KavoGlobals::ProjWidth, 720);
    EXPECT_EQ(KavoGlobals::ProjHeight, 534);
    EXPECT_FLOAT_EQ(KavoGlobals::ProjFPS, 24.0f);
    EXPECT_EQ(KavoGlobals::ProjStart, 1);
    EXPECT_EQ(KavoGlobals::ProjEnd, 240);
    EXPECT_EQ(KavoGlobals::ProjBackCol.g, 234);
    EXPECT_EQ(KavoGlobals::ProjBackCol.a, 255);
    EXPECT_FALSE(KavoGlobals::ProjDofEnabled);
    EXPECT_FLOAT_EQ(KavoGlobals::ProjDofDistance, 2.0f);
    EXPECT_FLOAT_EQ(KavoGlobals::ProjDofRange, 1.0f);
    // Measured against the restored height of 534, about 0.0225. With the document's 480 it would
    // be 0.025.
    EXPECT_FLOAT_EQ(KavoGlobals::ProjDofBlur, 12.0f / 534.0f);
    EXPECT_TRUE(KavoGlobals::ProjEnable3D);
    EXPECT_FALSE(KavoGlobals::ProjDepthSort);
    EXPECT_FALSE(KavoGlobals::ProjDistanceSort);
    EXPECT_EQ(KavoGlobals::ProjNoise, 0);
    EXPECT_EQ(KavoGlobals::ProjRenderStyleLine, 0);

    EXPECT_EQ(document.Width(), 640);
    EXPECT_FLOAT_EQ(document.Fps(), 12.0f);
    EXPECT_TRUE(document.fExtraSwfFrame);
    EXPECT_TRUE(document.fDepthSort);
}
