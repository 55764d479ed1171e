// The fonts folder, opening system fonts by file name and the interface fonts chosen by locale.
#include "framework/graphics/fonts/systemfonts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/text/localize.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/text/qv_stringtable.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "platform/system/platform_process.h"
#include "tests/support/font_files.h"
#include "tests/support/test_files.h"

namespace {

// Checks where the font folder comes from, how a font file is opened by name, and how the locale
// and the user settings decide what LoadInterfaceFonts puts into the slots. The tests write a
// small string table and a fonts folder into a temporary directory, with DejaVu files copied under
// the names the loader asks for. Loaded slots are then compared by line height or name with what
// the copied file should give. The fixture fills the slots with the built-in fonts first, as these
// stay where no file is found.
const std::string kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

class SystemFontsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartFreeType());
        ASSERT_TRUE(CreateBuiltinFonts());
        fApp = std::make_unique<QV_App>();
    }
    void TearDown() override
    {
        // The table belongs to this fixture and goes away with it, so the global pointer is
        // cleared before that.
        SetLocalizationTable(nullptr);
        fApp.reset();
        // The slots are emptied while FreeType is still started, so that the stop can release the
        // library.
        DeleteFonts();
        StopFreeType();
        ReleaseSystemFonts();
    }

    void UseLocale(const char* locale)
    {
        const std::string path = fFolder.Join("Strings.txt");
        test::WriteFile(path, std::string("/Strings/Locale=") + locale + "\n");
        // A second call rewrites the same file and loads it into the same table, which the loop
        // over two locales relies on. A failed assertion leaves only this helper, not the test.
        ASSERT_TRUE(fTable.Load(path.c_str()));
        SetLocalizationTable(&fTable);
    }
    std::string MakeFontDir(const char* name, const std::string& content)
    {
        const std::string folder = fFolder.Join("fonts");
        std::filesystem::create_directories(folder);
        // A null name makes an empty folder: FontDir is then set, but no font can be found in it.
        if (name)
            test::WriteFile(folder + "/" + name, content);
        fApp->fUserSettings.Set("FontDir", folder.c_str());
        return folder;
    }
    // The pixel line height of DejaVu Sans face `face` of the file at that size in points.
    static int32_t LineHeightAt(const std::string& path, int32_t faceIndex, int32_t points)
    {
        // Opens a font of its own, apart from the slots, so the expected height does not come from
        // the loader under test.
        std::unique_ptr<QV_Font> font(QV_Font::OpenTrueType(path.c_str(), faceIndex));
        font->SetCharSize(points);
        return font->LineHeight();
    }

    test::TempFolder fFolder;
    QV_StringTable fTable;
    std::unique_ptr<QV_App> fApp;
};

TEST_F(SystemFontsTest, TheFontFolderIsTheFontDirSettingWhenThereIsOne)
{
    fApp->fUserSettings.Set("FontDir", "/some/fonts");
    EXPECT_EQ(FontFolder(fApp.get()), "/some/fonts");
    // An empty setting counts as no setting, so the system's folder is used, as it is without an
    // application.
    fApp->fUserSettings.Set("FontDir", "");
    EXPECT_FALSE(FontFolder(fApp.get()).IsEmpty());
    EXPECT_TRUE(Platform::FolderExists(FontFolder(nullptr).Buffer()));
}

TEST_F(SystemFontsTest, FontDirFilesOpenByName)
{
    // The file called tahoma.ttf really contains DejaVu Sans Bold, so the font's name proves that
    // this very file was opened.
    const std::string folder = MakeFontDir("tahoma.ttf", test::ReadFile(kDejaVuFolder + "DejaVuSans-Bold.ttf"));
    std::unique_ptr<QV_Font> font(OpenSystemFont(fApp.get(), "tahoma.ttf", 0));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FontName(), "DejaVu Sans Bold");
    // A separator at the end of the folder or the start of the name is not doubled.
    font.reset(OpenSystemFont(fApp.get(), "/tahoma.ttf", 0));
    EXPECT_NE(font, nullptr);
    fApp->fUserSettings.Set("FontDir", (folder + "/").c_str());
    font.reset(OpenSystemFont(fApp.get(), "tahoma.ttf", 0));
    EXPECT_NE(font, nullptr);
    // With FontDir set, a file missing from that folder gives null; no similar font takes its
    // place.
    EXPECT_EQ(OpenSystemFont(fApp.get(), "verdana.ttf", 0), nullptr);
    EXPECT_EQ(OpenSystemFont(fApp.get(), "", 0), nullptr);
}

TEST_F(SystemFontsTest, WithoutFontDirFontconfigFindsFilesByNameAndStandsInForTahoma)
{
    std::unique_ptr<QV_Font> bold(OpenSystemFont(fApp.get(), "DejaVuSans-Bold.ttf", 0));
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->FontName(), "DejaVu Sans Bold");
    // Tahoma gets a replacement even when its name is written in other letter case, whereas the
    // unknown name below gets none.
    std::unique_ptr<QV_Font> sans(OpenSystemFont(nullptr, "Tahoma.TTF", 0));
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(sans->Kind(), FONT_KIND_FREETYPE);
    EXPECT_EQ(OpenSystemFont(nullptr, "no-such-font-file.ttf", 0), nullptr);
}

TEST_F(SystemFontsTest, WesternLocalesTakeTahomaInThreeSizesAndItsLargeVariants)
{
    UseLocale("EN");
    MakeFontDir("tahoma.ttf", test::ReadFile(kDejaVuFolder + "DejaVuSans.ttf"));
    LoadInterfaceFonts(fApp.get());
    const std::string path = fFolder.Join("fonts/tahoma.ttf");
    // Sizes in points by role: plain, bold, italic. Role 1, for example, has 11 points in slot 2
    // and 14 points in slot 5.
    const int32_t normal[3] = { 9, 11, 9 }, large[3] = { 12, 14, 12 };
    for (int32_t role = 0; role < FONT_ROLE_COUNT; ++role) {
        ASSERT_EQ(FontSlot(role + 1)->Kind(), FONT_KIND_FREETYPE) << role;
        EXPECT_EQ(FontSlot(role + 1)->LineHeight(), LineHeightAt(path, 0, normal[role])) << role;
        EXPECT_EQ(FontSlot(role + 4)->LineHeight(), LineHeightAt(path, 0, large[role])) << role;
        EXPECT_EQ(InterfaceFont(role), FontSlot(role + 1));
    }
    // 9 points are 12 pixels and 11 points about 14.7. If both gave one height, the comparisons
    // above could not tell the sizes apart.
    EXPECT_NE(FontSlot(1)->LineHeight(), FontSlot(2)->LineHeight());
}

TEST_F(SystemFontsTest, LargeFontsPointTheInterfaceAtTheLargeSlots)
{
    UseLocale("DE");
    MakeFontDir("tahoma.ttf", test::ReadFile(kDejaVuFolder + "DejaVuSans.ttf"));
    // The setting changes only which slots the roles point at: role 0 moves from slot 1 to slot 4,
    // and so on.
    fApp->fUserSettings.Set("UseLargeFonts", true);
    LoadInterfaceFonts(fApp.get());
    for (int32_t role = 0; role < FONT_ROLE_COUNT; ++role)
        EXPECT_EQ(InterfaceFont(role), FontSlot(role + 4)) << role;
}

TEST_F(SystemFontsTest, AFontDirWithoutTheFileKeepsTheBuiltinFonts)
{
    UseLocale("EN");
    MakeFontDir(nullptr, "");
    LoadInterfaceFonts(fApp.get());
    for (int32_t slot = 1; slot <= kFontSlotCount; ++slot)
        EXPECT_EQ(FontSlot(slot)->Kind(), FONT_KIND_BITMAP) << slot;
    EXPECT_EQ(InterfaceFont(FONT_ROLE_PLAIN), FontSlot(1));
}

TEST_F(SystemFontsTest, JapaneseAndTraditionalChineseTakeFaceTwoOfTheGothicCollectionAtTenPoints)
{
    // DejaVu Sans is put last, as face 2, and the two others have different names, so the font
    // name checked below shows which face was taken.
    const std::string collection = test::BuildCollection({ test::ReadFile(kDejaVuFolder + "DejaVuSansMono.ttf"),
                                                     test::ReadFile(kDejaVuFolder + "DejaVuSerif.ttf"),
                                                     test::ReadFile(kDejaVuFolder + "DejaVuSans.ttf") });
    for (const char* locale : { "JA", "ZH-T" }) {
        for (bool useLarge : { false, true }) {
            SCOPED_TRACE(std::string(locale) + (useLarge ? " large" : ""));
            UseLocale(locale);
            MakeFontDir("msgothic.ttc", collection);
            fApp->fUserSettings.Set("UseLargeFonts", useLarge);
            LoadInterfaceFonts(fApp.get());
            const std::string path = fFolder.Join("fonts/msgothic.ttc");
            for (int32_t role = 0; role < FONT_ROLE_COUNT; ++role) {
                QV_Font* font = InterfaceFont(role);
                ASSERT_EQ(font->Kind(), FONT_KIND_FREETYPE);
                EXPECT_EQ(font->FontName(), "DejaVu Sans Book");
                // Here every role has the same size, 10 points or 12 when large, unlike the
                // western fonts with their bigger bold.
                EXPECT_EQ(font->LineHeight(), LineHeightAt(path, 2, useLarge ? 12 : 10));
            }
            // Puts the built-in fonts back, so that fonts left by one turn cannot satisfy the
            // checks of the next.
            DeleteFonts();
            CreateBuiltinFonts();
        }
    }
}

TEST_F(SystemFontsTest, TheApplicationRunsTheInstalledFontLoader)
{
    // The loader has to be installed before LoadFonts runs; the FreeType kind at the end shows
    // that it replaced the built-in font.
    InstallFontServices();
    UseLocale("EN");
    MakeFontDir("tahoma.ttf", test::ReadFile(kDejaVuFolder + "DejaVuSans.ttf"));
    fApp->LoadFonts();
    EXPECT_EQ(InterfaceFont(FONT_ROLE_PLAIN)->Kind(), FONT_KIND_FREETYPE);
}

} // namespace
