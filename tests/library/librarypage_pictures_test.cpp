// The pictures the library page shows: every one that the configuration and the categories name
// is drawn, read by the program's PNG reader, large enough, and sent under its own name.
#include "tests/library/capturing_connection.h"
#include "tests/library/librarypage_source.h"
#include "tests/library/recording_service.h"

#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "library/dispatchlibraryop.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

void ExpectReadablePicture(const std::string& path)
{
    QV_BaseImage image;
    ASSERT_EQ(LoadImageFile(path.c_str(), image, 0, false), 0) << path;
    EXPECT_GE(image.Width(), 16) << path;
    EXPECT_GE(image.Height(), 16) << path;
}

class LibraryPagePictures : public ::testing::Test {
protected:
    test::XmlElement Call(const char* op)
    {
        test::CapturingConnection connection;
        EXPECT_TRUE(DispatchLibraryOp(&fService, op, &connection));
        return test::ReplyRoot(connection);
    }

    // The picture names of the service's addresses of that form.
    static std::string PictureName(const std::string& address)
    {
        const std::string prefix = "http://127.0.0.1:11730/assets/";
        EXPECT_EQ(address.compare(0, prefix.size(), prefix), 0) << address;
        std::string name = address.substr(prefix.size());
        EXPECT_EQ(name.substr(name.size() - 4), ".png") << address;
        return name.substr(0, name.size() - 4);
    }

    // What the service sends for the name: exactly the file of that name.
    void ExpectSentAsItself(const std::string& name)
    {
        test::CapturingConnection connection;
        ASSERT_TRUE(fService.GetAsset(&connection, name.c_str())) << name;
        EXPECT_EQ(connection.fReply, "<png header>" + test::ReadFile(test::LibraryPictureFolder() + "/" + name + ".png"))
            << name;
    }

    test::ProgramFolderAtSource fProgramFolder;
    test::LaterOpsRecorder fService;
};

TEST_F(LibraryPagePictures, EveryPictureOfTheConfigurationAndCategoriesIsDrawnReadableAndSent)
{
    std::set<std::string> names;
    for (const test::XmlElement& param : Call("appConfig").children) {
        const std::string value = param.Attribute("value");
        if (value.compare(0, 7, "http://") == 0)
            names.insert(PictureName(value));
    }
    ASSERT_EQ(names.count("missingPreviewImage"), 1u);
    std::vector<test::XmlElement> categories = Call("categories").children;
    ASSERT_FALSE(categories.empty());
    for (const test::XmlElement& category : categories) {
        names.insert(PictureName(category.Attribute("icon")));
        names.insert(PictureName(category.Attribute("iconSel")));
    }
    for (const std::string& name : names) {
        ExpectReadablePicture(test::LibraryPictureFolder() + "/" + name + ".png");
        ExpectSentAsItself(name);
    }
}

TEST_F(LibraryPagePictures, DefaultThumbnailsAndTheStandInAreDrawnAndThePageShowsTheSameOnes)
{
    for (const char* name : { "missing_img", "DocumentIcon", "AudioIcon" })
        ExpectReadablePicture(test::LibraryPictureFolder() + "/" + name + ".png");
    std::vector<std::string> own = test::PageFiles(".png");
    for (const char* name : { "DocumentIcon.png", "AudioIcon.png" })
        EXPECT_TRUE(std::find(own.begin(), own.end(), name) != own.end()) << name;
    for (const std::string& name : own) {
        ExpectReadablePicture(test::PageFolder() + "/" + name);
        EXPECT_EQ(test::PageText(name), test::ReadFile(test::LibraryPictureFolder() + "/" + name)) << name;
    }
}

// The folder browser's picture of a folder, beside the timeline's zoom buttons it reuses.
TEST(LibraryBrowserPictures, AreDrawnAndReadable)
{
    for (const char* name : { "FolderIcon", "zoom_in", "zoom_out" })
        ExpectReadablePicture(test::ResourcesSource() + "/" + name + ".png");
}

} // namespace
