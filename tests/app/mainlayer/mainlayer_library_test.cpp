// The Import menu's items for the files of the content library: thumbnails left out, folders
// as submenus, the import table behind the items, links that lead back up, and the limits.
#include "app/mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/app/mainlayer/mainlayerrun.h"

namespace {

namespace fs = std::filesystem;
using test::MainLayerRun;
using test::TestKavo;
using test::WriteFile;

// The four import commands that close the Import menu.
const int32_t kFixedItems[4] = { 3126, 3127, 3128, 3133 };

// Item labels of a menu in order; a submenu's label ends with "/".
std::vector<std::string> Labels(const QV_Menu& menu)
{
    std::vector<std::string> labels;
    for (int32_t i = 0; i < menu.CountItems(); ++i)
        labels.push_back(std::string(menu.LabelAt(i).Buffer()) + (menu.SubmenuAt(i) ? "/" : ""));
    return labels;
}

QV_Menu* Submenu(const QV_Menu& menu, const char* label)
{
    for (int32_t i = 0; i < menu.CountItems(); ++i) {
        if (menu.SubmenuAt(i) && menu.LabelAt(i) == label)
            return menu.SubmenuAt(i);
    }
    return nullptr;
}

// The file behind the item of a command, relative to the folder.
std::string StoredFile(const MainLayer& layer, int32_t command, const std::string& folder)
{
    for (const MainLayer::ImportItem& item : layer.fImportItems) {
        if (item.command == command) {
            const std::string path = item.path.Buffer();
            return path.compare(0, folder.size() + 1, folder + "/") == 0 ? path.substr(folder.size() + 1) : path;
        }
    }
    return "<none>";
}

TEST_F(MainLayerRun, TheLibraryGivesOneSortedItemPerImportableFileAndASubmenuPerFolderWithAny)
{
    const std::string library = LibraryFolder();
    for (const char* name : { "zebra.kavo", "hero.velm", "hero.png", "tree.png", "walk.mov", "walk.png", "sky.jpg",
                              "sky.png", "notes.txt", "apple.wav", "README", "empty/a.txt", "chars/cat.velm",
                              "chars/cat.png" }) {
        fs::create_directories(fs::path(library + "/" + name).parent_path());
        WriteFile(library + "/" + name, "x");
    }
    RunApp([&](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        QV_Menu& import = *layer.fImportMenu;
        std::vector<std::string> items;
        for (const std::string& label : Labels(import)) {
            if (label != "chars/")
                items.push_back(label);
        }
        EXPECT_EQ(items, (std::vector<std::string> { "apple", "hero", "sky", "tree", "walk", "zebra", "",
                                                    "Velmo Studio Object...", "Image...", "Movie...",
                                                    "Audio File..." }));
        QV_Menu* chars = Submenu(import, "chars");
        ASSERT_NE(chars, nullptr);
        EXPECT_EQ(Labels(*chars), std::vector<std::string> { "cat" });
        EXPECT_EQ(Submenu(import, "empty"), nullptr) << "a folder without importable files";

        const std::map<std::string, std::string> files = {
            { "apple", "apple.wav" }, { "hero", "hero.velm" }, { "sky", "sky.jpg" }, { "tree", "tree.png" },
            { "walk", "walk.mov" },   { "zebra", "zebra.kavo" },
        };
        ASSERT_EQ(layer.fImportItems.size(), 7u);
        for (int32_t i = 0; i < 7; ++i)
            EXPECT_EQ(layer.fImportItems[i].command, MainLayer::kFirstLibraryCommand + i);
        for (int32_t i = 0; i < import.CountItems(); ++i) {
            const auto file = files.find(import.LabelAt(i).Buffer());
            if (file != files.end()) {
                EXPECT_EQ(StoredFile(layer, import.CodeAt(i), library), file->second);
            }
        }
        EXPECT_EQ(StoredFile(layer, chars->CodeAt(0), library), "chars/cat.velm");
        EXPECT_EQ(chars->ShortcutAt(0), 0);
    });
}

TEST_F(MainLayerRun, AMissingOrUnreadableLibraryLeavesOnlyTheFourImportItems)
{
    // The library's place is taken by a file: no folder can be made or listed there.
    fs::create_directories(fs::path(LibraryFolder()).parent_path());
    WriteFile(LibraryFolder(), "not a folder");
    RunApp([this](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        QV_Menu& import = *layer.fImportMenu;
        ASSERT_EQ(import.CountItems(), 4);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(import.CodeAt(i), kFixedItems[i]);
        QV_Menu menu("");
        layer.BuildLibraryImportMenu(&menu, (fRoot + "/no such folder").c_str());
        layer.BuildLibraryImportMenu(&menu, nullptr);
        layer.BuildLibraryImportMenu(nullptr, fRoot.c_str());
        EXPECT_EQ(menu.CountItems(), 0);
        EXPECT_TRUE(layer.fImportItems.empty());
    });
}

TEST_F(MainLayerRun, LinksBackUpTheLibraryEndAndFoldersDeeperThanTheLimitAreLeftOut)
{
    const std::string library = LibraryFolder();
    fs::create_directories(library + "/chars");
    fs::create_directories(fs::path(fRoot) / "shared");
    WriteFile(library + "/chars/cat.velm", "x");
    WriteFile(fRoot + "/shared/dog.velm", "x");
    // Links to the folder itself, to its parent and to the library: each would recurse forever.
    ASSERT_EQ(symlink(".", (library + "/chars/here").c_str()), 0);
    ASSERT_EQ(symlink("..", (library + "/chars/up").c_str()), 0);
    ASSERT_EQ(symlink(library.c_str(), (library + "/chars/library").c_str()), 0);
    // A link to a folder outside the way down is a folder like any other.
    ASSERT_EQ(symlink((fRoot + "/shared").c_str(), (library + "/chars/shared").c_str()), 0);
    // A chain of folders deeper than the limit, with a file at every level.
    std::string deep = library + "/deep";
    for (int32_t level = 1; level <= MainLayer::kMaxLibraryDepth + 3; ++level) {
        deep += "/d" + std::to_string(level);
        fs::create_directories(deep);
        WriteFile(deep + "/level" + std::to_string(level) + ".velm", "x");
    }
    RunApp([](TestKavo&, KavoWnd& window) {
        QV_Menu& import = *window.mainLayer->fImportMenu;
        QV_Menu* chars = Submenu(import, "chars");
        ASSERT_NE(chars, nullptr);
        std::vector<std::string> labels = Labels(*chars);
        std::sort(labels.begin(), labels.end());
        EXPECT_EQ(labels, (std::vector<std::string> { "cat", "shared/" }));
        QV_Menu* shared = Submenu(*chars, "shared");
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(Labels(*shared), std::vector<std::string> { "dog" });

        // "deep" is the first level below the library, "d1" the second, and so on.
        int32_t levels = 0;
        for (QV_Menu* menu = Submenu(import, "deep"); menu;
             menu = Submenu(*menu, ("d" + std::to_string(levels)).c_str()))
            ++levels;
        EXPECT_EQ(levels, MainLayer::kMaxLibraryDepth);
    });
}

TEST_F(MainLayerRun, NoMoreThan8999LibraryItemsAreMade)
{
    fs::create_directories(LibraryFolder());
    for (int32_t i = 0; i < 9000; ++i)
        WriteFile(LibraryFolder() + "/f" + std::to_string(10000 + i) + ".jpg", "");
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        ASSERT_EQ(layer.fImportItems.size(), 8999u);
        EXPECT_EQ(layer.fImportItems.back().command, 19998);
        EXPECT_EQ(layer.fImportMenu->CountItems(), 8999 + 1 + 4);
    });
}

} // namespace
