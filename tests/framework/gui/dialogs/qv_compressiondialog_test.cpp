// The video and QuickTime compression dialogs as the movie layer's choosers: what they offer,
// what OK and Cancel leave behind, and the movies written with the choice.
#include "tests/framework/gui/dialogs/dialogtestsupport.h"
#include "tests/framework/gui/dialogs/opendialog.h"

#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_framework.h"
#include "framework/gui/dialogs/qv_avicompressiondialog.h"
#include "framework/gui/dialogs/qv_qtcompressiondialog.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/fields/qv_slider.h"
#include "framework/gui/widgets/lists/qv_textlist.h"
#include "framework/media/moviefiles/qv_aviwriter.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "framework/media/moviefiles/qv_moviewriter.h"
#include "platform/system/platform_tempfile.h"
#include "tests/support/test_files.h"

#include <functional>
#include <string>
#include <vector>

using namespace dialogtest;

namespace {

// A 32-bit frame in one colour.
struct Frame {
    // The pixel buffer is filled from the image, so the allocation has to come first. A
    // constructor cannot use the ASSERT macros, because they return a value-less result from the
    // function.
    Frame(int32_t width, int32_t height)
    {
        EXPECT_EQ(image.Allocate(width, height, 32), 0);
        image.GetPixelBuffer(buffer);
    }
    // Bytes lie in the order blue, green, red, alpha, which is why the arguments start with blue.
    // Alpha is set to 255 throughout.
    void Paint(uint8_t blue, uint8_t green, uint8_t red)
    {
        for (int32_t y = 0; y < buffer.height; ++y) {
            for (int32_t x = 0; x < buffer.width; ++x) {
                uint8_t* pixel = buffer.PixelAt(x, y);
                pixel[0] = blue;
                pixel[1] = green;
                pixel[2] = red;
                pixel[3] = 255;
            }
        }
    }
    QV_PlatformImage image;
    QV_PixelBuffer buffer;
};

// A line chosen as a click chooses it.
void ChooseLine(QV_TextList* list, int32_t index)
{
    list->SetSelItem(index, true);
    // The dialog reacts to the list's message, for example by switching the quality slider on or
    // off. It is sent after the selection is in place, so the dialog finds the new line.
    list->SendWhat(list->fMessage);
}

// A menu item chosen as the menu chooses it: the popup button keeps the choice and passes it on.
void ChooseItem(QV_PopupMenu* popup, int32_t code)
{
    QV_Message chosen(code);
    popup->DispatchMessage(&chosen);
}

// Connects the movie layer to the real dialogs for the length of a test. The saved choices are
// global, so they are reset before and after each test to keep one test's choice from becoming the
// next one's proposal.
class CompressionDialogs : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        SavedAviOptions = AviCompressOptions();
        SavedAviOptionsHeld = false;
        SavedQtSettings = QtCompressionSettings();
        SavedQtSettingsHeld = false;
        // Forced on so that the QuickTime dialog can be tested whatever the machine offers. The
        // old value is put back in TearDown.
        fOldQuickTime = QuickTimeAvailable;
        QuickTimeAvailable = true;
        InstallAviCompressionDialog();
        InstallQtCompressionDialog();
    }
    void TearDown() override
    {
        SetAviCompressorChooser(nullptr);
        SetQtCompressionChooser(nullptr);
        QuickTimeAvailable = fOldQuickTime;
        SavedAviOptions = AviCompressOptions();
        SavedAviOptionsHeld = false;
        SavedQtSettings = QtCompressionSettings();
        SavedQtSettingsHeld = false;
        DialogTest::TearDown();
    }

    // Runs the script inside the dialog's loop once it shows, counting the dialogs seen; a
    // dialog the script leaves open is ended as stuck.
    template <class Dialog>
    void WhenShown(std::function<void(Dialog&, QV_Wnd*)> script)
    {
        // The call is queued before the code that opens the dialog, and the dialog's own loop then
        // runs it. WhenShown has returned by then, so the script is captured by copy; what the
        // script itself captures by reference must outlive the call.
        PostCall(fWindow, [this, script] {
            Dialog* dialog = OpenDialogOf<Dialog>();
            // Without an open dialog the script is skipped and fShown stays as it was, so tests
            // compare fShown to learn whether a dialog really appeared.
            if (!dialog)
                return;
            ++fShown;
            QV_Wnd* window = dialog->Window();
            script(*dialog, window);
            PostSafetyEnd(window);
        });
    }

    int32_t fShown = 0;
    bool fOldQuickTime = false;
    test::TempFolder fFolder;
};

} // namespace

TEST_F(CompressionDialogs, TheVideoDialogOffersTheCompressorsAndWritesTheChosenMotionJpegMovie)
{
    std::vector<std::string> names;
    std::string title;
    int32_t selected = -1;
    // Both flags start at the opposite of what is expected, so a script that never runs cannot
    // pass.
    bool qualityForMjpeg = false, qualityForLossless = true;
    int32_t startQuality = -1;
    WhenShown<QV_AviCompressionDialog>([&](QV_AviCompressionDialog& dialog, QV_Wnd* window) {
        title = dialog.fTitle.Buffer();
        for (int32_t i = 0; i < dialog.fList->CountItems(); ++i)
            names.push_back(dialog.fList->ItemAt(i)->Buffer());
        selected = dialog.fList->fSelected;
        startQuality = dialog.fQuality->fValue;
        qualityForMjpeg = dialog.fQuality->IsEnabled();
        // Choosing a lossless compressor turns the slider off, and going back to Motion JPEG turns
        // it on again before the quality is set.
        ChooseLine(dialog.fList, FindAviCompressor("huffyuv", ""));
        qualityForLossless = dialog.fQuality->IsEnabled();
        ChooseLine(dialog.fList, FindAviCompressor("mjpeg", ""));
        dialog.fQuality->SetValue(80);
        InjectKey(window, Platform::PLATFORM_KEY_RETURN);
    });
    Frame frame(32, 24);
    const std::string path = fFolder.Join("chosen.avi");
    QV_MovieWriter writer;
    // Open does not return until the dialog has closed, so the values noted by the script are
    // ready below. The last argument, false, asks for a new choice.
    ASSERT_EQ(writer.Open(frame.image, path.c_str(), 24, 3, MOVIE_AVI, fWindow, false), MOVIE_OPENED);
    EXPECT_EQ(fShown, 1);
    EXPECT_EQ(title, "Video Compression");
    ASSERT_EQ(names.size(), static_cast<size_t>(CountAviCompressors()));
    EXPECT_EQ(names[0], "Motion JPEG");
    EXPECT_EQ(selected, 0) << "the current choice";
    EXPECT_EQ(startQuality, QV_AviCompressionDialog::kDefaultQuality) << "the compressor's own quality";
    EXPECT_TRUE(qualityForMjpeg);
    EXPECT_FALSE(qualityForLossless);
    EXPECT_EQ(SavedAviOptions.compressor, 0);
    // The slider's 80 is stored as 8000, a hundred times the value shown.
    EXPECT_EQ(SavedAviOptions.quality, 8000);
    for (int k = 0; k < 3; ++k) {
        // Blue is 40, 120 and 200 in the three frames, so the frame read back can be identified by
        // its blue.
        frame.Paint(static_cast<uint8_t>(40 + k * 80), 128, 200);
        ASSERT_TRUE(writer.AddFrame(frame.buffer));
    }
    ASSERT_TRUE(writer.Close());

    QV_Movie movie;
    ASSERT_TRUE(movie.Open(path.c_str()));
    EXPECT_EQ(movie.FrameCount(), 3);
    EXPECT_EQ(movie.Width(), 32);
    EXPECT_EQ(movie.Height(), 24);
    Frame back(32, 24);
    // Frames count from 0, so 2 is the last of the three.
    ASSERT_TRUE(movie.ReadFrame(back.buffer, 2));
    const uint8_t* pixel = back.buffer.PixelAt(16, 12);
    // Motion JPEG loses detail, so the colour is compared within 12 steps instead of exactly.
    EXPECT_NEAR(pixel[0], 200, 12) << "the last frame's blue";
    EXPECT_NEAR(pixel[2], 200, 12);

    // With the reuse flag nothing asks and the last choice writes.
    WhenShown<QV_AviCompressionDialog>([](QV_AviCompressionDialog&, QV_Wnd* window) {
        // If a dialog did open, Escape would cancel it and the Open below would fail instead of
        // waiting.
        InjectKey(window, Platform::PLATFORM_KEY_ESCAPE);
    });
    const std::string again = fFolder.Join("again.avi");
    ASSERT_EQ(writer.Open(frame.image, again.c_str(), 24, 1, MOVIE_AVI, fWindow, true), MOVIE_OPENED);
    ASSERT_TRUE(writer.AddFrame(frame.buffer));
    ASSERT_TRUE(writer.Close());
    // The script queued above found no dialog loop to run in. Draining runs it now, where it finds
    // no dialog, so fShown stays at 1.
    Drain();
    EXPECT_EQ(fShown, 1);
    EXPECT_TRUE(movie.Open(again.c_str()));
}

TEST_F(CompressionDialogs, CancellingTheVideoDialogCancelsTheOpenAndKeepsTheLastChoice)
{
    // Plants an earlier choice, with the flag that marks it as held, so the dialog has something
    // other than its first line to propose.
    SavedAviOptions.compressor = FindAviCompressor("zlib", "");
    SavedAviOptionsHeld = true;
    int32_t selected = -1;
    WhenShown<QV_AviCompressionDialog>([&](QV_AviCompressionDialog& dialog, QV_Wnd* window) {
        selected = dialog.fList->fSelected;
        // Moves the selection away from the saved compressor before Escape; otherwise an unchanged
        // saved choice would prove nothing.
        ChooseLine(dialog.fList, 0);
        InjectKey(window, Platform::PLATFORM_KEY_ESCAPE);
    });
    Frame frame(16, 16);
    const std::string path = fFolder.Join("cancelled.avi");
    QV_MovieWriter writer;
    EXPECT_EQ(writer.Open(frame.image, path.c_str(), 24, 3, MOVIE_AVI, fWindow, false), MOVIE_OPEN_CANCELLED);
    EXPECT_EQ(fShown, 1);
    EXPECT_EQ(selected, FindAviCompressor("zlib", ""));
    EXPECT_EQ(SavedAviOptions.compressor, FindAviCompressor("zlib", ""));
    EXPECT_TRUE(fFolder.Entries().empty()) << "nothing written";
}

TEST_F(CompressionDialogs, TestAviCompressorAsksThroughTheDialogAndLeavesNoMovie)
{
    // Sends temporary files into this test's own folder, so the check for leftovers at the end is
    // not disturbed by files of other programs.
    test::ScopedEnv temporary("TMPDIR", fFolder.Path().c_str());
    WhenShown<QV_AviCompressionDialog>([](QV_AviCompressionDialog& dialog, QV_Wnd* window) {
        ChooseLine(dialog.fList, FindAviCompressor("rawvideo", ""));
        InjectKey(window, Platform::PLATFORM_KEY_RETURN);
    });
    EXPECT_TRUE(TestAviCompressor(32, 24, fWindow));
    EXPECT_EQ(fShown, 1);
    EXPECT_EQ(SavedAviOptions.compressor, FindAviCompressor("rawvideo", ""));
    // -1 means that no quality was chosen, as raw video has none to set.
    EXPECT_EQ(SavedAviOptions.quality, -1) << "a compressor without quality keeps its own";
    const std::string privateFolder = Platform::PrivateTempFolder(nullptr);
    ASSERT_FALSE(privateFolder.empty());
    EXPECT_TRUE(test::TempFolder::EntriesOf(privateFolder).empty());
}

TEST_F(CompressionDialogs, TheQuickTimeDialogStoresCodecDepthAndQualityOnlyOnOk)
{
    // The dialog's choices are stored in the settings of this application object, so it must exist
    // before the first dialog opens.
    QV_App app;
    std::string title;
    bool alphaForJpeg = true, alphaForPng = false;
    int32_t proposedStep = -1;
    std::string proposedCodec;
    WhenShown<QV_QtCompressionDialog>([&](QV_QtCompressionDialog& dialog, QV_Wnd* window) {
        title = dialog.fTitle.Buffer();
        proposedStep = dialog.fQuality->fValue;
        proposedCodec = dialog.fList->ItemAt(dialog.fList->fSelected)->Buffer();
        ChooseLine(dialog.fList, FindQtCodec(QtFourCharCode("jpeg")));
        // Item 1 of the depth menu is the one that depends on alpha. It is read straight after
        // each choice of codec, because the dialog updates it on the list's message.
        alphaForJpeg = dialog.fDepthMenu->Menu()->IsEnabledAt(1);
        ChooseLine(dialog.fList, FindQtCodec(QtFourCharCode("png ")));
        alphaForPng = dialog.fDepthMenu->Menu()->IsEnabledAt(1);
        // Chosen after PNG, since JPEG disables the depth with alpha.
        ChooseItem(dialog.fDepthMenu, QV_QtCompressionDialog::MSG_DEPTH_32);
        dialog.fQuality->SetValue(4);
        InjectKey(window, Platform::PLATFORM_KEY_RETURN);
    });
    ASSERT_TRUE(ChooseQuickTimeCompressor(fWindow));
    EXPECT_EQ(fShown, 1);
    EXPECT_EQ(title, "QuickTime Compression");
    EXPECT_EQ(proposedCodec, "MPEG-4 Video") << "the keys' default";
    EXPECT_EQ(proposedStep, 2);
    EXPECT_FALSE(alphaForJpeg);
    EXPECT_TRUE(alphaForPng);
    EXPECT_EQ(app.fUserSettings.GetInt("qtCodec"), static_cast<int32_t>(QtFourCharCode("png ")));
    EXPECT_EQ(app.fUserSettings.GetInt("qtDepth"), 32);
    EXPECT_EQ(app.fUserSettings.GetInt("qtQuality"), 4);

    // A codec without alpha falls back to 24 bits.
    WhenShown<QV_QtCompressionDialog>([&](QV_QtCompressionDialog& dialog, QV_Wnd* window) {
        // The stored depth is still 32 from the first round and the script leaves the depth menu
        // alone, so the 24 checked below comes from the change of codec.
        ChooseLine(dialog.fList, FindQtCodec(QtFourCharCode("jpeg")));
        InjectKey(window, Platform::PLATFORM_KEY_RETURN);
    });
    ASSERT_TRUE(ChooseQuickTimeCompressor(fWindow));
    EXPECT_EQ(app.fUserSettings.GetInt("qtCodec"), static_cast<int32_t>(QtFourCharCode("jpeg")));
    EXPECT_EQ(app.fUserSettings.GetInt("qtDepth"), 24);

    // Cancel stores nothing.
    app.fUserSettings.RemoveName("qtCodec");
    // With the keys gone, finding one after Cancel would mean that the dialog had written it. Left
    // in place, the old values would hide that.
    app.fUserSettings.RemoveName("qtDepth");
    app.fUserSettings.RemoveName("qtQuality");
    WhenShown<QV_QtCompressionDialog>([&](QV_QtCompressionDialog& dialog, QV_Wnd* window) {
        ChooseLine(dialog.fList, FindQtCodec(QtFourCharCode("png ")));
        InjectKey(window, Platform::PLATFORM_KEY_ESCAPE);
    });
    EXPECT_FALSE(ChooseQuickTimeCompressor(fWindow));
    EXPECT_EQ(fShown, 3);
    EXPECT_FALSE(app.fUserSettings.HasKey("qtCodec"));
    EXPECT_FALSE(app.fUserSettings.HasKey("qtDepth"));
    EXPECT_FALSE(app.fUserSettings.HasKey("qtQuality"));
    // Removing the keys does not touch the choice held in memory, so it is still the JPEG of the
    // second round and not the PNG picked before Escape.
    EXPECT_EQ(SavedQtSettings.codec, QtFourCharCode("jpeg")) << "the last confirmed choice stays";
}
