// Every save writes a temporary file "<path>.tmp" beside its target first. A link planted at that
// name must not lead the save into another file.
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_path.h"
#include "framework/graphics/imagefiles/imagefileoutput.h"
#include "lib_kavo/document/kavodoc.h"
#include "tests/support/test_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

// Puts four ways of saving through the same trap: a symlink waits at the target's temporary name
// and points to a victim file. The save, held as a function taking the target path, must report
// success and leave the victim's text as it was. Afterwards the target must be a regular file and
// the temporary name must be gone.
TEST(SavedFiles, ALinkPlantedAtTheTemporaryNameIsReplacedNotWrittenThrough)
{
    test::TempFolder folder{"velmo_savedfiles"};
    const std::string source = folder.Join("source.png");
    test::WriteFile(source, "picture bytes");
    struct Case {
        const char* what;
        std::function<bool(const std::string& path)> save;
    };
    const Case cases[] = {
        {"document",
         [](const std::string& path) {
             KavoDoc doc;
             doc.SetPath(path.c_str());
             return doc.Save(nullptr) == 0;
         }},
        {"settings",
         [](const std::string& path) {
             QV_Message settings;
             settings.Set("key", "value");
             return settings.Save(path.c_str());
         }},
        {"copied file", [&source](const std::string& path) { return QV_Path(source.c_str()).CopyTo(path.c_str()); }},
        {"image file",
         [](const std::string& path) {
             ImageFileOutput output;
             // The && chain makes a failed open or write count as a failed save, and Commit runs
             // only after both succeeded.
             return output.Open(path.c_str()) && output.Write("image", 5) && output.Commit();
         }},
    };
    for (const Case& c : cases) {
        const std::string victim = folder.Join(std::string(c.what) + " victim");
        test::WriteFile(victim, "keep me");
        const std::string target = folder.Join(std::string(c.what) + " saved");
        ASSERT_EQ(symlink(victim.c_str(), (target + ".tmp").c_str()), 0);
        EXPECT_TRUE(c.save(target)) << c.what;
        EXPECT_EQ(test::ReadFile(victim), "keep me") << c.what;
        struct stat info;
        // lstat reports on the entry itself. stat would follow a link left at the target and
        // report the victim, a regular file, so the check below would pass wrongly.
        ASSERT_EQ(lstat(target.c_str(), &info), 0) << c.what;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << c.what << ": the target is a file, not the planted link";
        EXPECT_NE(lstat((target + ".tmp").c_str(), &info), 0) << c.what;
    }
}
