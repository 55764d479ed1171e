// Gathering a layer's HSV image and script into a folder beside a saved document.
#include "lib_kavo/layers/kavolayer.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "framework/core/text/localize.h"
#include "framework/core/text/qv_stringtable.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

class LayerMediaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(media.Join("pictures"));
        std::filesystem::create_directories(media.Join("scripts"));
        test::WriteFile(media.Join("pictures/hue.png"), "picture bytes");
        test::WriteFile(media.Join("scripts/bob.lua"), "function LayerScript(s) end");
    }

    // The layer given both media files, gathered while the named strings file is the
    // language's table.
    void GatherInLanguage(const char* stringsFile, const char* strings, KavoLayer& layer)
    {
        test::WriteFile(media.Join(stringsFile), strings);
        QV_StringTable table;
        ASSERT_TRUE(table.Load(media.Join(stringsFile).c_str()));
        SetLocalizationTable(&table);
        layer.SetHsvImage(media.Join("pictures/hue.png").c_str());
        layer.SetLayerScript(media.Join("scripts/bob.lua").c_str());
        layer.GatherMedia(gathered.Path().c_str());
        SetLocalizationTable(nullptr);
    }

    test::TempFolder media{"velmo_media"};
    test::TempFolder gathered{"velmo_gathered"};
};

} // namespace

TEST_F(LayerMediaTest, ALayerWithoutFilesCreatesNoFolder)
{
    KavoLayer layer;
    layer.GatherMedia(gathered.Path().c_str());
    EXPECT_TRUE(gathered.Entries().empty());
}

TEST_F(LayerMediaTest, FilesAreCopiedIntoTheirSubFoldersAndNamedRelatively)
{
    KavoLayer layer;
    // Gathered into a folder given with and without its last separator.
    for (std::string folder : {gathered.Path(), gathered.Path() + "/"}) {
        layer.SetHsvImage(media.Join("pictures/hue.png").c_str());
        layer.SetLayerScript(media.Join("scripts/bob.lua").c_str());
        layer.GatherMedia(folder.c_str());
        EXPECT_STREQ(layer.HsvImage().Buffer(), "Images/hue.png");
        EXPECT_STREQ(layer.LayerScript().Buffer(), "Scripts/bob.lua");
        EXPECT_EQ(test::ReadFile(gathered.Join("Images/hue.png")), "picture bytes");
        EXPECT_EQ(test::ReadFile(gathered.Join("Scripts/bob.lua")), "function LayerScript(s) end");
    }
    EXPECT_EQ(gathered.Entries().size(), 2u);
    EXPECT_EQ(test::ReadFile(media.Join("pictures/hue.png")), "picture bytes") << "the original stays";
}

TEST_F(LayerMediaTest, TheSubFoldersAreNamedInTheUsersLanguage)
{
    KavoLayer layer;
    ASSERT_NO_FATAL_FAILURE(GatherInLanguage(
        "Strings.DE.txt", "/Layers/KavoLayer/Images=Bilder\n/Layers/KavoLayer/Scripts=Skripte\n", layer));
    EXPECT_STREQ(layer.HsvImage().Buffer(), "Bilder/hue.png");
    EXPECT_STREQ(layer.LayerScript().Buffer(), "Skripte/bob.lua");
    EXPECT_EQ(test::ReadFile(gathered.Join("Bilder/hue.png")), "picture bytes");
}

// Paths come from documents: what is no regular file is never opened, never copied, and the
// layer keeps naming it rather than a copy that does not exist.
TEST_F(LayerMediaTest, OnlyRegularFilesAreGatheredAndTheRestKeepTheirPaths)
{
    std::string pipe = media.Join("pipe.png");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (std::string path : {pipe, std::string("/dev/zero"), media.Join("missing.png"), media.Join("pictures"),
                             media.Join("pictures/.."), media.Path() + "/"}) {
        KavoLayer layer;
        layer.SetHsvImage(path.c_str());
        layer.SetLayerScript(path.c_str());
        layer.GatherMedia(gathered.Path().c_str());
        EXPECT_EQ(layer.HsvImage().Buffer(), path);
        EXPECT_EQ(layer.LayerScript().Buffer(), path);
        EXPECT_TRUE(std::filesystem::is_empty(gathered.Join("Images"))) << path;
        EXPECT_TRUE(std::filesystem::is_empty(gathered.Join("Scripts"))) << path;
    }
}

// Without a document to keep names apart, a different file already in the folder is kept and the
// copy is numbered; a copy of the same file is reused.
TEST_F(LayerMediaTest, ADifferentFileOfTheSameNameIsNeverOverwritten)
{
    std::filesystem::create_directories(gathered.Join("Images"));
    test::WriteFile(gathered.Join("Images/hue.png"), "someone else's picture");
    KavoLayer layer;
    layer.SetHsvImage(media.Join("pictures/hue.png").c_str());
    layer.GatherMedia(gathered.Path().c_str());
    EXPECT_STREQ(layer.HsvImage().Buffer(), "Images/hue_2.png");
    EXPECT_EQ(test::ReadFile(gathered.Join("Images/hue.png")), "someone else's picture");
    EXPECT_EQ(test::ReadFile(gathered.Join("Images/hue_2.png")), "picture bytes");

    KavoLayer again;
    again.SetHsvImage(media.Join("pictures/hue.png").c_str());
    again.GatherMedia(gathered.Path().c_str());
    EXPECT_STREQ(again.HsvImage().Buffer(), "Images/hue_2.png");
}

// A translated sub-folder name that climbs out, or a sub-folder that is a link to elsewhere,
// gathers nothing there.
TEST_F(LayerMediaTest, NothingIsCopiedOutsideTheGatheringFolder)
{
    test::TempFolder outside{"velmo_outside"};
    std::filesystem::create_directory_symlink(outside.Path(), gathered.Join("Scripts"));
    KavoLayer layer;
    ASSERT_NO_FATAL_FAILURE(GatherInLanguage("Strings.XX.txt", "/Layers/KavoLayer/Images=../Bilder\n", layer));
    EXPECT_EQ(layer.HsvImage().Buffer(), media.Join("pictures/hue.png"));
    EXPECT_EQ(layer.LayerScript().Buffer(), media.Join("scripts/bob.lua"));
    EXPECT_TRUE(outside.Entries().empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(gathered.Path()).parent_path() / "Bilder"));
}
