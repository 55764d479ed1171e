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
#include "tests/support/test_files.h"

namespace {

const std::string kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

uint32_t ReadBig32(const std::string& data, size_t at)
{
    return (uint32_t(uint8_t(data[at])) << 24) | (uint32_t(uint8_t(data[at + 1])) << 16) |
           (uint32_t(uint8_t(data[at + 2])) << 8) | uint8_t(data[at + 3]);
}

void WriteBig32(std::string& data, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        data[at + static_cast<size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

// A font collection of whole font files: each face's table directory is copied with its table
// offsets moved to where that file's bytes now lie.
std::string BuildCollection(const std::vector<std::string>& fonts)
{
    std::string header("ttcf\0\1\0\0", 8);
    header.resize(12 + 4 * fonts.size());
    WriteBig32(header, 8, static_cast<uint32_t>(fonts.size()));
    std::vector<std::string> directories;
    size_t directoriesSize = 0;
    for (const std::string& font : fonts) {
        const uint32_t tables = (uint8_t(font[4]) << 8) | uint8_t(font[5]);
        directories.push_back(font.substr(0, 12 + 16 * tables));
        directoriesSize += (directories.back().size() + 3) & ~size_t(3);
    }
    std::string body;
    size_t directoryAt = header.size();
    size_t dataAt = header.size() + directoriesSize;
    for (size_t i = 0; i < fonts.size(); ++i) {
        WriteBig32(header, 12 + 4 * i, static_cast<uint32_t>(directoryAt));
        std::string& directory = directories[i];
        const uint32_t tables = (uint8_t(directory[4]) << 8) | uint8_t(directory[5]);
        for (uint32_t t = 0; t < tables; ++t) {
            const size_t offsetAt = 12 + 16 * t + 8;
            WriteBig32(directory, offsetAt, static_cast<uint32_t>(ReadBig32(directory, offsetAt) + dataAt));
        }
        directory.resize((directory.size() + 3) & ~size_t(3), '\0');
        directoryAt += directory.size();
        dataAt += (fonts[i].size() + 3) & ~size_t(3);
    }
    std::string collection = header;
    for (const std::string& directory : directories)
        collection += directory;
    for (const std::string& font : fonts) {
        collection += font;
        collection.resize((collection.size() + 3) & ~size_t(3), '\0');
    }
    return collection;
}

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
        SetLocalizationTable(nullptr);
        fApp.reset();
        DeleteFonts();
        StopFreeType();
        ReleaseSystemFonts();
    }

    void UseLocale(const char* locale)
    {
        const std::string path = fFolder.Join("Strings.txt");
        test::WriteFile(path, std::string("/Strings/Locale=") + locale + "\n");
        ASSERT_TRUE(fTable.Load(path.c_str()));
        SetLocalizationTable(&fTable);
    }
    std::string MakeFontDir(const char* name, const std::string& content)
    {
        const std::string folder = fFolder.Join("fonts");
        std::filesystem::create_directories(folder);
        if (name)
            test::WriteFile(folder + "/" + name, content);
        fApp->fUserSettings.Set("FontDir", folder.c_str());
        return folder;
    }
    // The pixel line height of DejaVu Sans face `face` of the file at that size in points.
    static int32_t LineHeightAt(const std::string& path, int32_t faceIndex, int32_t points)
    {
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
    fApp->fUserSettings.Set("FontDir", "");
    EXPECT_FALSE(FontFolder(fApp.get()).IsEmpty());
    EXPECT_TRUE(Platform::FolderExists(FontFolder(nullptr).Buffer()));
}

TEST_F(SystemFontsTest, FontDirFilesOpenByName)
{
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
    EXPECT_EQ(OpenSystemFont(fApp.get(), "verdana.ttf", 0), nullptr);
    EXPECT_EQ(OpenSystemFont(fApp.get(), "", 0), nullptr);
}

TEST_F(SystemFontsTest, WithoutFontDirFontconfigFindsFilesByNameAndStandsInForTahoma)
{
    std::unique_ptr<QV_Font> bold(OpenSystemFont(fApp.get(), "DejaVuSans-Bold.ttf", 0));
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->FontName(), "DejaVu Sans Bold");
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
    const int32_t normal[3] = { 9, 11, 9 }, large[3] = { 12, 14, 12 };
    for (int32_t role = 0; role < FONT_ROLE_COUNT; ++role) {
        ASSERT_EQ(FontSlot(role + 1)->Kind(), FONT_KIND_FREETYPE) << role;
        EXPECT_EQ(FontSlot(role + 1)->LineHeight(), LineHeightAt(path, 0, normal[role])) << role;
        EXPECT_EQ(FontSlot(role + 4)->LineHeight(), LineHeightAt(path, 0, large[role])) << role;
        EXPECT_EQ(InterfaceFont(role), FontSlot(role + 1));
    }
    EXPECT_NE(FontSlot(1)->LineHeight(), FontSlot(2)->LineHeight());
}

TEST_F(SystemFontsTest, LargeFontsPointTheInterfaceAtTheLargeSlots)
{
    UseLocale("DE");
    MakeFontDir("tahoma.ttf", test::ReadFile(kDejaVuFolder + "DejaVuSans.ttf"));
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
    const std::string collection = BuildCollection({ test::ReadFile(kDejaVuFolder + "DejaVuSansMono.ttf"),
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
                EXPECT_EQ(font->LineHeight(), LineHeightAt(path, 2, useLarge ? 12 : 10));
            }
            DeleteFonts();
            CreateBuiltinFonts();
        }
    }
}

TEST_F(SystemFontsTest, TheApplicationRunsTheInstalledFontLoader)
{
    InstallFontServices();
    UseLocale("EN");
    MakeFontDir("tahoma.ttf", test::ReadFile(kDejaVuFolder + "DejaVuSans.ttf"));
    fApp->LoadFonts();
    EXPECT_EQ(InterfaceFont(FONT_ROLE_PLAIN)->Kind(), FONT_KIND_FREETYPE);
}

} // namespace
