// The steps main installs: with them the framework's start registers the image codecs and the
// movie library, and alerts, file dialogs and the compression choosers get their real boxes.
#include "app/application/programservices.h"

#include <gtest/gtest.h>

#include "framework/core/application/alert.h"
#include "framework/core/application/qv_framework.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/media/moviefiles/avicompressor.h"
#include "framework/media/moviefiles/qtcompression.h"
#include "platform/windows/platform_filedialog.h"

namespace {

bool gChecked = false;

void CheckServices()
{
    gChecked = true;
    EXPECT_GE(CountImageWriteFormats(), 4) << "PNG, JPEG, Targa and BMP at least";
    EXPECT_TRUE(QuickTimeAvailable) << "the movie library started";
}

TEST(ProgramServicesTest, TheFrameworkStartsWhatTheProgramInstalls)
{
    InstallProgramServices();
    char program[] = "velmo";
    char* argv[] = { program, nullptr };
    EXPECT_EQ(RunEntryRoutine(1, argv, CheckServices), 0);
    EXPECT_TRUE(gChecked);
    // The real boxes would wait for a person.
    SetAlertHandler(nullptr);
    Platform::SetFileDialogPresenter(nullptr);
    SetAviCompressorChooser(nullptr);
    SetQtCompressionChooser(nullptr);
    SetCommandLine(0, nullptr);
}

} // namespace
