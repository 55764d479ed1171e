// The image or movie texture's editor: its widgets and keys, the file dialog's pattern, the
// exclusive fill modes, and how picking a file and OK make the copy and the effect reload.
#include "app/ss_texture2dlog.h"

#include "tests/app/effecteditortest.h"

#include "app/styleeditors.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_radiobutton.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/styles/ss_texture.h"
#include "platform/windows/platform_filedialog.h"
#include "tests/lib_kavo/layers/image/imagelayer_fixtures.h"
#include "tests/support/test_files.h"

#include <memory>
#include <string>
#include <vector>

using namespace dialogtest;
using namespace effecteditortest;

namespace {

using Texture2Editor = Hooked<SS_Texture2Dlog, SS_Texture2>;

// The path the scripted file dialog answers with. Empty means that the user cancelled.
std::string gChosen;
// Each request adds one entry here and one to gTitles, so the size tells how often the dialog was
// opened.
std::vector<std::vector<Platform::FileFilter>> gAsked;
std::vector<std::string> gTitles;

// Stands in for the system's file dialog, so no native window opens during the modal run. It is a
// plain function without access to the fixture, which is why its answer and its records are
// globals.
bool ScriptedChoice(const Platform::FileDialogRequest& request, std::string* path)
{
    gAsked.push_back(request.filters);
    gTitles.push_back(request.title);
    *path = gChosen;
    // The path is written even when it is empty. The return value is what tells the caller whether
    // a file was chosen.
    return !gChosen.empty();
}

// Whether the effect holds no pixels and no movie, so its next drawing loads its path afresh.
bool Released(SS_Texture2& effect)
{
    QV_PixelBuffer pixels;
    // A non-zero result from GetPixelBuffer counts as having no pixels. The movie side must be
    // reset too: no movie flag, frame -1 and neither reader open.
    return effect.fImage.GetPixelBuffer(pixels) != 0 && !effect.fIsMovie && effect.fMovieFrame == -1
           && !effect.fMovie.fAviReader && !effect.fMovie.fQtReader;
}

class SS_Texture2DlogTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        Platform::SetFileDialogPresenter(ScriptedChoice);
        // The globals outlive a test, so the answer and the records of the previous one are
        // dropped here.
        gChosen.clear();
        gAsked.clear();
        gTitles.clear();
        movie = fFolder.Join("clip.avi");
        picture = fFolder.Join("blue.png");
        ASSERT_TRUE(test::WriteNumberedAvi(movie, 4, 15));
        // The picture is 6 pixels wide, and that width later identifies it as the loaded file.
        ASSERT_TRUE(test::WritePng(picture, 6, 6, test::ColorOf(0, 0, 255)));
        fEffect.fPath = movie.c_str();
        // The edited effect has its movie open and a frame read, as after drawing.
        ASSERT_TRUE(fEffect.LoadMedia());
        // Any frame but -1 will do: Released() then holds only if the editor really resets the
        // effect.
        fEffect.fMovieFrame = 2;
        ASSERT_TRUE(fEffect.fIsMovie);
    }
    void TearDown() override
    {
        // The presenter is global, so it is taken out again before the base class tears down.
        Platform::SetFileDialogPresenter(nullptr);
        ShapeStyleEditors::Installed = nullptr;
        DialogTest::TearDown();
    }

    // Members are destroyed in reverse order. Declared first, the folder goes last, after fEffect,
    // which may still have clip.avi open.
    test::TempFolder fFolder { "texture2dlog" };
    std::string movie, picture;
    FramedDocument fFramed { 0 };
    SS_Texture2 fEffect;
};

} // namespace

TEST_F(SS_Texture2DlogTest, TheTableOpensItWithItsTitleACopyOfPathAndModeAndTheEffectLettingGo)
{
    // Mode 1 is "Don't Repeat". It differs from the 0 a new effect has, so the copy must really
    // have taken it over.
    fEffect.fFillMode = 1;
    InstallStyleEditors();
    QV_Dialog* dialog = MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_TEXTURE2, &fEffect, rgb_color {}, rgb_color {},
                                        0.0f, fWindow, &fFramed.document);
    auto* editor = dynamic_cast<SS_Texture2Dlog*>(dialog);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->fTitle, QV_String("Texture"));
    EXPECT_EQ(editor->fStyle, &editor->fWorkCopy);
    EXPECT_EQ(editor->fWorkCopy.fPath, QV_String(movie.c_str()));
    EXPECT_EQ(editor->fWorkCopy.fFillMode, 1);
    // Creating the editor is enough for this: the dialog has not been run, yet the effect has
    // already let go of its movie and frame.
    EXPECT_TRUE(Released(fEffect)) << "the edited effect reloads its file";
    delete dialog;

    // The other texture class is refused under this command.
    SS_Texture older;
    EXPECT_EQ(MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_TEXTURE2, &older, rgb_color {}, rgb_color {}, 0.0f, fWindow,
                              &fFramed.document),
              nullptr);
}

TEST_F(SS_Texture2DlogTest, ItShowsTheImageTexturesControlsUnderItsOwnKeys)
{
    bool shown = false;
    auto* editor = new Texture2Editor(&fEffect, &fFramed.document, fWindow, [&](Texture2Editor& dialog) {
        shown = true;
        ASSERT_NE(dialog.fSelectButton, nullptr);
        EXPECT_EQ(dialog.fSelectButton->fMessage, MSG_TEXTURE_SELECT);
        EXPECT_EQ(dialog.fSelectButton->Alignment(), QV_View::ALIGN_CENTER);
        EXPECT_EQ(dialog.fSelectButton->fLabel, QV_String("clip.avi")) << "the button names the file";
        EXPECT_EQ(dialog.fTileButton->fLabel, QV_String("Tile"));
        EXPECT_EQ(dialog.fOtherModeButton->fLabel, QV_String("Don't Repeat"));
        // The two mode buttons are set 16 further in than the select button, and both by the same
        // amount.
        EXPECT_EQ(dialog.fTileButton->Indent() - dialog.fSelectButton->Indent(), 16);
        EXPECT_EQ(dialog.fOtherModeButton->Indent(), dialog.fTileButton->Indent());
        // Collects the static texts beside the button, in order. Comparing the whole list also
        // catches an extra label, not just a missing one.
        std::vector<std::string> labels;
        QV_View* column = dialog.fSelectButton->Parent();
        for (int32_t i = 0; i < column->CountChildren(); ++i) {
            if (auto* text = dynamic_cast<QV_StaticText*>(column->ChildAt(i)))
                labels.push_back(text->fText.Buffer());
        }
        EXPECT_EQ(labels, std::vector<std::string> {"Fill mode:"});
        // The effect is in mode 0, so Tile is the one checked.
        EXPECT_TRUE(dialog.fTileButton->Value());
        EXPECT_FALSE(dialog.fOtherModeButton->Value());
        InjectClick(dialog.Window(), dialog.fCancelButton);
        PostSafetyEnd(dialog.Window());
    });
    EXPECT_EQ(editor->DoModal(), MSG_CANCEL);
    EXPECT_TRUE(shown);
}

TEST_F(SS_Texture2DlogTest, DontRepeatUnchecksTileAndCancelKeepsTheEffect)
{
    // Each flag starts as the opposite of what is expected, so the test fails if the queued calls
    // never run.
    bool tileAfter = true, dontRepeatAfter = false;
    int32_t modeAfter = -1;
    auto* editor = new Texture2Editor(&fEffect, &fFramed.document, fWindow, [&](Texture2Editor& dialog) {
        QV_Wnd* window = dialog.Window();
        // A real click on the second button. It has to check that one, uncheck Tile and put mode 1
        // into the copy.
        InjectClick(window, dialog.fOtherModeButton);
        PostCall(window, [&] {
            tileAfter = dialog.fTileButton->Value();
            dontRepeatAfter = dialog.fOtherModeButton->Value();
            modeAfter = dialog.fWorkCopy.fFillMode;
        });
        InjectClick(window, dialog.fTileButton);
        // Folds two checks into one flag: it stays true only if the button was checked after its
        // own click and is unchecked after the click on Tile.
        PostCall(window, [&] { dontRepeatAfter = dontRepeatAfter && !dialog.fOtherModeButton->Value(); });
        InjectClick(window, dialog.fCancelButton);
        PostSafetyEnd(window);
    });
    EXPECT_EQ(editor->DoModal(), MSG_CANCEL);
    EXPECT_FALSE(tileAfter);
    EXPECT_TRUE(dontRepeatAfter) << "checked by its click, cleared by Tile's";
    EXPECT_EQ(modeAfter, 1);
    // The copy went to mode 1 and back during the run, while the effect itself stayed at 0.
    EXPECT_EQ(fEffect.fFillMode, 0);
    EXPECT_EQ(fEffect.fPath, QV_String(movie.c_str()));
}

TEST_F(SS_Texture2DlogTest, APickedFileReplacesTheCopysMovieAndOKMakesTheEffectReloadIt)
{
    // Set before the dialog runs, because the presenter reads it when the select button is
    // clicked.
    gChosen = picture;
    bool copyHadMovie = false, copyHasPicture = false;
    std::string label;
    auto* editor = new Texture2Editor(&fEffect, &fFramed.document, fWindow, [&](Texture2Editor& dialog) {
        QV_Wnd* window = dialog.Window();
        // The preview drew the movie into the copy.
        PostCall(window, [&] { copyHadMovie = dialog.fWorkCopy.fIsMovie; });
        // Opens the scripted file dialog, which answers at once with the picture. The next queued
        // call therefore sees the result.
        InjectClick(window, dialog.fSelectButton);
        PostCall(window, [&] {
            label = dialog.fSelectButton->fLabel.Buffer();
            // Redrawn from the picked picture, not from the movie's frame it held.
            copyHasPicture = !dialog.fWorkCopy.fIsMovie && dialog.fWorkCopy.fImage.Width() == 6
                             && !dialog.fWorkCopy.fMovie.fAviReader;
        });
        // Changes the mode as well, so that OK has to carry both the path and the mode to the
        // effect.
        InjectClick(window, dialog.fOtherModeButton);
        InjectClick(window, dialog.fDefaultButton);
        PostSafetyEnd(window);
    });
    EXPECT_EQ(editor->DoModal(), MSG_OK);
    // Asserted before the entries are indexed, since an empty record would be read out of bounds.
    ASSERT_EQ(gAsked.size(), 1u);
    EXPECT_EQ(gTitles[0], "Open");
    ASSERT_EQ(gAsked[0].size(), 1u);
    // One filter covers pictures and movies: the image pattern comes first and the movie endings
    // follow, separated by semicolons.
    EXPECT_EQ(gAsked[0][0].pattern, std::string(ImageFileFilter.Buffer()) + ";*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg");
    EXPECT_NE(gAsked[0][0].pattern.find("*.png"), std::string::npos);
    EXPECT_TRUE(copyHadMovie);
    EXPECT_TRUE(copyHasPicture);
    EXPECT_EQ(label, "blue.png");
    EXPECT_EQ(fEffect.fPath, QV_String(picture.c_str()));
    EXPECT_EQ(fEffect.fFillMode, 1);
    // OK hands over the path and the mode but no loaded pixels, so the effect has to read the new
    // file itself.
    EXPECT_TRUE(Released(fEffect));
    // Loads as the next drawing would, and proves that the new path leads to the picture: no
    // movie, 6 pixels wide.
    ASSERT_TRUE(fEffect.LoadMedia());
    EXPECT_FALSE(fEffect.fIsMovie);
    EXPECT_EQ(fEffect.fImage.Width(), 6);
}

TEST_F(SS_Texture2DlogTest, CancellingTheFileDialogKeepsThePath)
{
    // gChosen is still empty from SetUp, so the scripted dialog reports a cancel. This string also
    // starts empty and has to be filled from the copy.
    QV_String copyPath;
    auto* editor = new Texture2Editor(&fEffect, &fFramed.document, fWindow, [&](Texture2Editor& dialog) {
        QV_Wnd* window = dialog.Window();
        InjectClick(window, dialog.fSelectButton);
        PostCall(window, [&] { copyPath = dialog.fWorkCopy.fPath; });
        // OK and not Cancel, so that a path lost in the copy would reach the effect and be
        // noticed.
        InjectClick(window, dialog.fDefaultButton);
        PostSafetyEnd(window);
    });
    EXPECT_EQ(editor->DoModal(), MSG_OK);
    // Shows that the file dialog was opened, so the path was kept despite a request and not for
    // lack of one.
    EXPECT_EQ(gAsked.size(), 1u);
    EXPECT_EQ(copyPath, QV_String(movie.c_str()));
    EXPECT_EQ(fEffect.fPath, QV_String(movie.c_str()));
}
