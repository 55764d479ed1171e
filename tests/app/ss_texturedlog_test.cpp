// The image texture's editor: its widgets, the scripted file choice, the exclusive fill modes,
// the preview they redraw, and what Cancel and OK leave in the edited effect.
#include "app/ss_texturedlog.h"

#include "tests/app/effecteditortest.h"

#include "app/styleeditors.h"
#include "framework/graphics/imagefiles/qv_imagecache.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_radiobutton.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/styles/ss_sketchy.h"
#include "platform/windows/platform_filedialog.h"
#include "tests/lib_kavo/layers/image/imagelayer_fixtures.h"
#include "tests/support/test_files.h"

#include <memory>
#include <string>
#include <vector>

using namespace dialogtest;
using namespace effecteditortest;

namespace {

using TextureEditor = Hooked<SS_TextureDlog, SS_Texture>;

// The path the scripted file dialog hands back. Empty stands for a dialog that the user cancelled,
// and that is its state at the start of a test.
std::string gChosen;
// One entry per file dialog opened, so its size also proves that a click opened the dialog exactly
// once.
std::vector<std::string> gAsked;

// Takes the place of the native file dialog once SetUp has installed it. The answer comes from
// gChosen and the request is logged in gAsked, so a test can set the choice beforehand and examine
// the question afterwards.
bool ScriptedChoice(const Platform::FileDialogRequest& request, std::string* path)
{
    std::string patterns;
    for (const Platform::FileFilter& filter : request.filters)
        patterns += filter.pattern;
    // Title and patterns are joined by one space, so a title of "Open" gives an entry that starts
    // with "Open ", as the file choice test expects.
    gAsked.push_back(request.title + " " + patterns);
    *path = gChosen;
    // False tells the caller that nothing was chosen, although the path has been overwritten with
    // an empty string by then.
    return !gChosen.empty();
}

// The preview's pixels, to tell whether a change redrew it.
std::vector<uint32_t> PreviewPixels(const StyleDlog& dialog)
{
    QV_PixelBuffer pixels;
    std::vector<uint32_t> copy;
    // An image without pixels gives an empty vector. Two such results compare equal, so a preview
    // that was never allocated counts as not redrawn.
    if (dialog.fPreviewImage.GetPixelBuffer(pixels) != 0)
        return copy;
    // The pixels are copied out row by row because the next redraw changes the image's own buffer,
    // and a kept pointer would show the new picture on both sides of the comparison.
    for (int32_t y = 0; y < pixels.height; ++y) {
        for (int32_t x = 0; x < pixels.width; ++x)
            copy.push_back(*reinterpret_cast<const uint32_t*>(pixels.PixelAt(x, y)));
    }
    return copy;
}

// Puts the scripted dialog and two image files in place around each test. The files differ in
// colour, so a changed path shows up in the preview's pixels as well as in the text.
class SS_TextureDlogTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        Platform::SetFileDialogPresenter(ScriptedChoice);
        // Both globals outlive a test, so an earlier choice or request would otherwise leak into
        // the next one.
        gChosen.clear();
        gAsked.clear();
        first = fFolder.Join("first.png");
        second = fFolder.Join("second.png");
        // One green pixel, so tiling and stretching look different.
        ASSERT_TRUE(test::WritePng(first, 6, 6, test::ColorOf(255, 0, 0), 0, 0, test::ColorOf(0, 255, 0)));
        ASSERT_TRUE(test::WritePng(second, 6, 6, test::ColorOf(0, 0, 255)));
    }
    void TearDown() override
    {
        // Undoes the process-wide settings before the base fixture is taken down: the presenter
        // from SetUp and the editor table that a test may have installed.
        Platform::SetFileDialogPresenter(nullptr);
        ShapeStyleEditors::Installed = nullptr;
        DialogTest::TearDown();
    }

    test::TempFolder fFolder { "texturedlog" };
    std::string first, second;
    FramedDocument fFramed { 0 };
    SS_Texture fEffect;
};

} // namespace

TEST_F(SS_TextureDlogTest, TheTableOpensItForATextureWithItsTitleAndACopyOfPathAndMode)
{
    fEffect.fPath = first.c_str();
    fEffect.fFillMode = 1;
    // The effect holds pixels before the editor opens. Without this, the later check that its
    // image is empty would pass even if the editor had left the image alone.
    ASSERT_TRUE(fEffect.LoadTexture());
    InstallStyleEditors();
    QV_Dialog* dialog = MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_TEXTURE, &fEffect, rgb_color {}, rgb_color {},
                                        0.0f, fWindow, &fFramed.document);
    auto* editor = dynamic_cast<SS_TextureDlog*>(dialog);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->fTitle, QV_String("Texture"));
    // The preview draws fStyle, so it must point at the working copy for edits to show before OK.
    EXPECT_EQ(editor->fStyle, &editor->fWorkCopy);
    EXPECT_EQ(editor->fWorkCopy.fPath, QV_String(first.c_str()));
    EXPECT_EQ(editor->fWorkCopy.fFillMode, 1);
    QV_PixelBuffer pixels;
    EXPECT_NE(fEffect.fImage.GetPixelBuffer(pixels), 0) << "the edited effect reloads its file";
    // This editor was made but not run with DoModal, so the test has to delete it.
    delete dialog;

    // The command says texture but the effect is of another class. The table must refuse on the
    // effect's actual type, since the command alone would lead to a wrong cast.
    SS_Sketchy other;
    EXPECT_EQ(MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_TEXTURE, &other, rgb_color {}, rgb_color {}, 0.0f, fWindow,
                              &fFramed.document),
              nullptr);
}

TEST_F(SS_TextureDlogTest, LaysOutTheCentredButtonTheLabelAndTheIndentedModes)
{
    fEffect.fPath = first.c_str();
    fEffect.fFillMode = 0;
    // Set inside the hook and checked at the end, because a hook that did not run would skip its
    // expectations silently.
    bool shown = false;
    auto* editor = new TextureEditor(&fEffect, &fFramed.document, fWindow, [&](TextureEditor& dialog) {
        shown = true;
        ASSERT_NE(dialog.fSelectButton, nullptr);
        EXPECT_EQ(dialog.fSelectButton->fMessage, MSG_TEXTURE_SELECT);
        EXPECT_EQ(dialog.fSelectButton->Alignment(), QV_View::ALIGN_CENTER);
        EXPECT_EQ(dialog.fSelectButton->fLabel, QV_String("first.png")) << "the button names the file";
        EXPECT_EQ(dialog.fTileButton->Indent() - dialog.fSelectButton->Indent(), 16);
        EXPECT_EQ(dialog.fOtherModeButton->Indent(), dialog.fTileButton->Indent());
        EXPECT_EQ(dialog.fTileButton->Frame().left, dialog.fOtherModeButton->Frame().left);
        EXPECT_TRUE(dialog.fTileButton->Value());
        EXPECT_FALSE(dialog.fOtherModeButton->Value());
        InjectClick(dialog.Window(), dialog.fCancelButton);
        // Queued behind the click, so it matters only if the click on Cancel fails to end the
        // modal loop.
        PostSafetyEnd(dialog.Window());
    });
    EXPECT_EQ(editor->DoModal(), MSG_CANCEL);
    EXPECT_TRUE(shown);
}

TEST_F(SS_TextureDlogTest, ChoosingStretchUnchecksTileAndRedrawsAndCancelKeepsTheEffect)
{
    fEffect.fPath = first.c_str();
    fEffect.fFillMode = 0;
    // The starting values are the opposite of the expected ones, so a posted call that does not
    // run makes the test fail.
    bool tileAfter = true, stretchAfter = false, redrawn = false;
    int32_t modeAfter = -1;
    auto* editor = new TextureEditor(&fEffect, &fFramed.document, fWindow, [&](TextureEditor& dialog) {
        QV_Wnd* window = dialog.Window();
        // Shared ownership is needed because the hook has returned, and its locals are gone, by
        // the time the posted calls run.
        auto before = std::make_shared<std::vector<uint32_t>>();
        // The queue order carries the test: take the old pixels, click Stretch, read the new
        // state, then cancel. The results go into the test's own variables because the editor is
        // gone after DoModal.
        PostCall(window, [&dialog, before] { *before = PreviewPixels(dialog); });
        InjectClick(window, dialog.fOtherModeButton);
        PostCall(window, [&, before] {
            tileAfter = dialog.fTileButton->Value();
            stretchAfter = dialog.fOtherModeButton->Value();
            modeAfter = dialog.fWorkCopy.fFillMode;
            redrawn = PreviewPixels(dialog) != *before;
        });
        InjectClick(window, dialog.fCancelButton);
        PostSafetyEnd(window);
    });
    EXPECT_EQ(editor->DoModal(), MSG_CANCEL);
    EXPECT_FALSE(tileAfter);
    EXPECT_TRUE(stretchAfter);
    EXPECT_EQ(modeAfter, 1);
    EXPECT_TRUE(redrawn) << "a red tiled disc becomes a stretched one";
    EXPECT_EQ(fEffect.fFillMode, 0);
    EXPECT_EQ(fEffect.fPath, QV_String(first.c_str()));
}

TEST_F(SS_TextureDlogTest, AChosenFileBecomesTheCopysPathAndOKWritesPathAndModeBack)
{
    fEffect.fPath = first.c_str();
    fEffect.fFillMode = 1;
    // The effect starts as first.png stretched (mode 1) and should end as second.png tiled (mode
    // 0), so both written fields have to change.
    gChosen = second;
    std::string label;
    QV_String copyPath;
    bool redrawn = false;
    auto* editor = new TextureEditor(&fEffect, &fFramed.document, fWindow, [&](TextureEditor& dialog) {
        QV_Wnd* window = dialog.Window();
        auto before = std::make_shared<std::vector<uint32_t>>();
        PostCall(window, [&dialog, before] { *before = PreviewPixels(dialog); });
        InjectClick(window, dialog.fSelectButton);
        PostCall(window, [&, before] {
            label = dialog.fSelectButton->fLabel.Buffer();
            copyPath = dialog.fWorkCopy.fPath;
            redrawn = PreviewPixels(dialog) != *before;
        });
        // Tile is clicked after the pixels have been compared, so the redraw seen above comes from
        // the new file alone.
        InjectClick(window, dialog.fTileButton);
        InjectClick(window, dialog.fDefaultButton);
        PostSafetyEnd(window);
    });
    EXPECT_EQ(editor->DoModal(), MSG_OK);
    // Asserted rather than expected, because the next lines index the first entry.
    ASSERT_EQ(gAsked.size(), 1u);
    EXPECT_EQ(gAsked[0].substr(0, 5), "Open ");
    EXPECT_NE(gAsked[0].find("*.png"), std::string::npos) << "the image formats' pattern";
    EXPECT_EQ(label, "second.png");
    EXPECT_EQ(copyPath, QV_String(second.c_str()));
    EXPECT_TRUE(redrawn) << "red became blue";
    EXPECT_EQ(fEffect.fPath, QV_String(second.c_str()));
    EXPECT_EQ(fEffect.fFillMode, 0);
    QV_PixelBuffer pixels;
    EXPECT_NE(fEffect.fImage.GetPixelBuffer(pixels), 0) << "no pixels of the old file kept";
    ASSERT_TRUE(fEffect.LoadTexture());
    fEffect.fImage.GetPixelBuffer(pixels);
    // Byte 0 of a pixel is blue, so 255 fits second.png, while the red first.png would give 0
    // here.
    EXPECT_EQ(pixels.PixelAt(0, 0)[0], 255) << "the effect reloads the chosen file (blue)";
}

TEST_F(SS_TextureDlogTest, CancellingTheFileDialogChangesNothing)
{
    fEffect.fPath = first.c_str();
    QV_String copyPath;
    auto* editor = new TextureEditor(&fEffect, &fFramed.document, fWindow, [&](TextureEditor& dialog) {
        QV_Wnd* window = dialog.Window();
        InjectClick(window, dialog.fSelectButton);
        PostCall(window, [&] { copyPath = dialog.fWorkCopy.fPath; });
        // gChosen is still empty, so the file dialog reports a cancel. The editor is then closed
        // with OK, not Cancel, so that a path wrongly changed in the copy would be written back
        // and noticed.
        InjectClick(window, dialog.fDefaultButton);
        PostSafetyEnd(window);
    });
    EXPECT_EQ(editor->DoModal(), MSG_OK);
    EXPECT_EQ(gAsked.size(), 1u);
    EXPECT_EQ(copyPath, QV_String(first.c_str()));
    EXPECT_EQ(fEffect.fPath, QV_String(first.c_str()));
}
