// User presets: names made safe as file names, saved, listed, found and deleted.
#include "app/charwizard/characterpresets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/charwizard/characterparams.h"
#include "framework/core/streams/directoryiterator.h"
#include "framework/core/streams/qv_path.h"
#include "platform/system/platform_file.h"
#include "tests/app/charwizard/freshfolder.h"

using charwizard_test::FreshFolder;

// Path separators, wildcards, quotes, colons and control characters are dropped from the typed
// name rather than replaced. A result of exactly "." or ".." becomes empty, while "./.." loses its
// slash and stays as "...".
TEST(CharacterPresetNameTest, NamesKeepOnlyWhatAFileNameMayHold)
{
    const struct {
        const char* typed;
        const char* cleaned;
    } cases[] = {
        {"a/b:c!", "abc"},
        {"Tall \"Hero\"", "Tall Hero"},
        {"back\\slash*?<>", "backslash"},
        {"tab\there\nnew\x7f", "tabherenew"},
        {"/:!*", ""},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"./..", "..."},
        {"...", "..."},
        {"v1.2", "v1.2"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CleanPresetName(c.typed).Buffer(), c.cleaned) << c.typed;
    EXPECT_STREQ(CleanPresetName(nullptr).Buffer(), "");
    // With 70 allowed characters the name is cut to 64.
    const std::string longName(70, 'x');
    EXPECT_EQ(CleanPresetName(longName.c_str()).Length(), 64);
    // Forbidden characters do not count towards the 64.
    EXPECT_EQ(CleanPresetName(("::" + longName).c_str()).Length(), 64);
}

// One preset goes through its whole life: Save() and Delete() bring the list up to date
// themselves, so Scan() is needed just at the start and after a file is written behind the store's
// back.
TEST(CharacterPresetStoreTest, SavedPresetsAreListedFoundAndDeleted)
{
    const std::string folder = FreshFolder("presets_store");
    CharacterPresetStore store(folder.c_str());
    store.Scan();
    EXPECT_EQ(store.Count(), 0);

    CharacterParams record;
    record.SetPresetWoman();
    // A value changed after the preset is loaded shows that the record's numbers are stored, not
    // merely its character type.
    record.LegLength.value = 0.61f;
    EXPECT_FALSE(store.Exists("abc"));
    ASSERT_TRUE(store.Save("abc", record));
    EXPECT_TRUE(store.Exists("abc"));
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(store.Find("abc"), 0);
    EXPECT_EQ(store.Find("abd"), -1);
    const QV_Message& preset = *store.Preset(0);
    const char* path = nullptr;
    ASSERT_TRUE(preset.GetString("PresetPath", path));
    // The path is not part of what the caller saved; the store makes it available with the listed
    // message.
    EXPECT_EQ(std::string(path), folder + "/abc");
    CharacterParams restored;
    ReadCharacterPreset(preset, restored);
    EXPECT_EQ(restored.CharacterType, CHAR_WOMAN);
    EXPECT_FLOAT_EQ(restored.LegLength.value, 0.61f);

    // Names that are no plain file names are refused.
    EXPECT_FALSE(store.Save("", record));
    EXPECT_FALSE(store.Save("..", record));
    EXPECT_FALSE(store.Save("a/b", record));
    EXPECT_EQ(store.Count(), 1);

    // Files that are no presets are left out of the list.
    std::FILE* stray = Platform::OpenFile((folder + "/notes.txt").c_str(), "wb");
    ASSERT_NE(stray, nullptr);
    // Plain text in the folder must fail to load as a record, so that the rescan still counts one
    // preset.
    std::fputs("not a record\n", stray);
    std::fclose(stray);
    store.Scan();
    EXPECT_EQ(store.Count(), 1);

    // With one entry, 1 is just past the end and -1 is what Find() returns for an unknown name;
    // both are refused without touching the list.
    EXPECT_FALSE(store.Delete(1));
    EXPECT_FALSE(store.Delete(-1));
    EXPECT_TRUE(store.Delete(0));
    EXPECT_EQ(store.Count(), 0);
    EXPECT_FALSE(store.Exists("abc"));
}

TEST(CharacterPresetStoreTest, OnlyTheFirstHundredPresetsAreListed)
{
    const std::string folder = FreshFolder("presets_many");
    CharacterPresetStore store(folder.c_str());
    CharacterParams record;
    // All 105 saves succeed, p0 to p104: the limit applies to the list, not to the files on disk.
    for (int32_t i = 0; i < 105; ++i)
        ASSERT_TRUE(store.Save(("p" + std::to_string(i)).c_str(), record));
    EXPECT_EQ(store.Count(), CharacterPresetStore::kMostPresets);
    // Indices run from 0 to 99, so 100 is the first one past the end and gives null.
    EXPECT_EQ(store.Preset(100), nullptr);
}

TEST(CharacterPresetStoreTest, AMissingFolderListsNothing)
{
    // The folder is deliberately never created; scanning it has to end in an empty list, not an
    // error.
    CharacterPresetStore store((std::string(VELMO_TEST_OUTPUT_DIR) + "/charwizard_no_such_folder").c_str());
    store.Scan();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.Find("abc"), -1);
}
