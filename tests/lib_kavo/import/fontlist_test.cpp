// The font list: a fonts folder of font files, a collection and things that are no fonts.
#include "lib_kavo/import/fontlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/application/qv_app.h"
#include "framework/core/streams/directoryiterator.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/fonts/systemfonts.h"
#include "tests/support/font_files.h"
#include "tests/support/test_files.h"

namespace {

// The tests copy real fonts from here, so this package has to be installed on the machine that
// runs them.
const std::string kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

class FontListTest : public ::testing::Test {
protected:
    // Besides the two usable files the folder gets three decoys: text under a font's extension, a
    // picture, and a directory named like a font. The collection has an upper-case extension, so
    // matching must ignore case, and its first face is the Mono one, which tells it apart from the
    // single file.
    void SetUp() override
    {
        ASSERT_TRUE(StartFreeType());
        fApp = std::make_unique<QV_App>();
        fFonts = fFolder.Join("fonts");
        std::filesystem::create_directories(fFonts);
        std::filesystem::copy_file(kDejaVuFolder + "DejaVuSans.ttf", fFonts + "/DejaVuSans.ttf");
        test::WriteFile(fFonts + "/pair.TTC",
                        test::BuildCollection({test::ReadFile(kDejaVuFolder + "DejaVuSansMono.ttf"),
                                               test::ReadFile(kDejaVuFolder + "DejaVuSans.ttf")}));
        test::WriteFile(fFonts + "/x.ttf", "not a font at all\n");
        test::WriteFile(fFonts + "/picture.png", test::ReadFile(std::string(VELMO_TEST_DATA) + "/images/grey4.png"));
        std::filesystem::create_directories(fFonts + "/folder.ttf");
        // Must be set before a test calls FillFontList, which takes the folder from this setting.
        fApp->fUserSettings.Set("FontDir", fFonts.c_str());
    }
    // Undoes SetUp in reverse: the application goes while FreeType is still running.
    void TearDown() override
    {
        fApp.reset();
        StopFreeType();
        ReleaseSystemFonts();
    }
    // The fonts' file names in the order the folder lists them.
    std::vector<std::string> FontsInFolderOrder() const
    {
        std::vector<std::string> names;
        // A directory is listed in no fixed order, so the expected order is read from the folder
        // itself and not written down.
        DirectoryIterator entries(fFonts.c_str());
        while (const char* name = entries.Next()) {
            if (std::string(name) == "DejaVuSans.ttf" || std::string(name) == "pair.TTC")
                names.push_back(name);
        }
        return names;
    }

    test::TempFolder fFolder;
    std::string fFonts;
    std::unique_ptr<QV_App> fApp;
};

TEST_F(FontListTest, ListsTheFontFilesOfTheFolderByTheirFirstFaces)
{
    FillFontList();
    const std::vector<std::string> order = FontsInFolderOrder();
    ASSERT_EQ(FontListCount(), 2) << "the text file, the picture and the folder are left out";
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(FontListFile(i), order[static_cast<size_t>(i)]);
        // A collection is listed once, under its first face; the DejaVu Sans that is its second
        // face adds no entry.
        EXPECT_STREQ(FontListName(i), order[static_cast<size_t>(i)] == "pair.TTC" ? "DejaVu Sans Mono Book"
                                                                                  : "DejaVu Sans Book");
    }
    // An index past either end gives an empty string, not null, so callers can use the result as
    // it is.
    EXPECT_STREQ(FontListName(2), "");
    EXPECT_STREQ(FontListFile(-1), "");

    std::vector<std::string> names;
    FontListNames(names);
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(FontListTest, IsFilledOnceEvenWhenTheFolderChanges)
{
    FillFontList();
    std::filesystem::copy_file(kDejaVuFolder + "DejaVuSerif.ttf", fFonts + "/DejaVuSerif.ttf");
    std::filesystem::remove(fFonts + "/DejaVuSans.ttf");
    // This second call must do nothing. A fresh scan would also count two fonts, since one was
    // added and one removed, so it is the lookups below that tell the difference.
    FillFontList();
    EXPECT_EQ(FontListCount(), 2);
    // The name is still in the list, but the file is opened only now, and that fails with null.
    // The caller owns what FindFont returns.
    std::unique_ptr<QV_Font> gone(FindFont("DejaVu Sans Book"));
    EXPECT_FALSE(gone) << "the file listed for the name is gone";
    std::unique_ptr<QV_Font> serif(FindFont("DejaVu Serif Book"));
    EXPECT_FALSE(serif) << "a font added after the list was filled is not in it";
}

TEST_F(FontListTest, FindFontOpensTheListedFileByItsExactName)
{
    std::unique_ptr<QV_Font> font(FindFont("DejaVu Sans Book"));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->FontName(), "DejaVu Sans Book");
    std::unique_ptr<QV_Font> mono(FindFont("DejaVu Sans Mono Book"));
    ASSERT_TRUE(mono);
    EXPECT_TRUE(mono->Face());

    // Wrong case, a mere beginning of a name, an empty name and a name not in the list all find
    // nothing; there is no fallback font.
    for (const char* name : {"dejavu sans book", "DejaVu Sans", "", "Bitmap Font"}) {
        std::unique_ptr<QV_Font> none(FindFont(name));
        EXPECT_FALSE(none) << name;
    }
    EXPECT_EQ(FindFont(nullptr), nullptr);
}

TEST(FontListSystem, WithoutAFontFolderTheSystemsTrueTypeFilesAreListed)
{
    ASSERT_TRUE(StartFreeType());
    {
        // No FontDir is set here, which leads to the system's fonts. The inner block ends the
        // application before FreeType is stopped.
        QV_App app;
        FillFontList();
        const std::vector<std::string> files = SystemTrueTypeFiles();
        // An upper bound only, because files may be left out of the list.
        EXPECT_LE(FontListCount(), static_cast<int32_t>(files.size()));
        bool dejaVu = false;
        for (int32_t i = 0; i < FontListCount(); ++i)
            dejaVu = dejaVu || std::string(FontListFile(i)) == "DejaVuSans.ttf";
        EXPECT_TRUE(dejaVu) << "DejaVu Sans is installed with the build tools";
        // Strictly ascending neighbours prove both that the paths are sorted and that none appears
        // twice.
        for (size_t i = 1; i < files.size(); ++i)
            EXPECT_LT(files[i - 1], files[i]) << "each path once, in order";
    }
    StopFreeType();
    ReleaseSystemFonts();
}

} // namespace
