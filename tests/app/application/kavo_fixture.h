// A home for application runs: every folder the program reads or writes lies in a fresh tree,
// the program folder holds string tables, the interface pictures and the given scripts, and
// recording stand-ins of the desktop's update programs come first on PATH.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/application/alert.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/records/qv_message.h"
#include "framework/graphics/fonts/systemfonts.h"
#include "framework/gui/resourceimages.h"
#include "platform/system/platform_process.h"
#include "tests/support/test_files.h"

namespace test {

// Builds a private folder tree for each test and points the environment and the program folder at
// it, so that a run reads and writes there. SetUp fills the tree before it redirects anything;
// TearDown puts back the current folder, drops cached fonts, pictures and alerts, and then ends
// the environment overrides. The static helpers read a settings file back through QV_Message, and
// WriteSettings puts one in place before a run.
class KavoHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        // Each name starts with a slash because it is appended to the root as plain text.
        for (const char* folder : { "/home", "/cfg", "/sys", "/run", "/tmp", "/data", "/docs", "/bin",
                                    "/program/Resources/Strings", "/program/brushes" })
            fs::create_directories(fRoot + folder);
        WriteFile(fRoot + "/program/Resources/Strings/Strings.EN.txt", "/Strings/OK=OK\n");
        WriteFile(fRoot + "/program/Resources/Strings/Strings.JA.txt", "/Strings/Locale=JA\n");
        WriteFile(fRoot + "/program/Resources/Strings/Strings.DE.txt", "/Strings/Locale=DE\n");
        for (const char* picture : { "curs_crosshair", "curs_resize", "curs_hresize", "curs_vresize", "document_icon" })
            fs::copy_file(std::string(VELMO_RESOURCES_DIR) + "/" + picture + ".png",
                          fRoot + "/program/Resources/" + picture + ".png");
        for (const char* program : { "update-mime-database", "update-desktop-database" }) {
            const std::string path = fRoot + "/bin/" + program;
            WriteFile(path, "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> \"" + UpdateLog() + "\"\n");
            chmod(path.c_str(), 0755);
        }

        const char* path = std::getenv("PATH");
        fEnv.emplace_back(new ScopedEnv("PATH", (fRoot + "/bin:" + (path ? path : "/usr/bin:/bin")).c_str()));
        fEnv.emplace_back(new ScopedEnv("HOME", (fRoot + "/home").c_str()));
        fEnv.emplace_back(new ScopedEnv("XDG_CONFIG_HOME", (fRoot + "/cfg").c_str()));
        fEnv.emplace_back(new ScopedEnv("XDG_CONFIG_DIRS", (fRoot + "/sys").c_str()));
        fEnv.emplace_back(new ScopedEnv("XDG_DATA_HOME", (fRoot + "/data").c_str()));
        fEnv.emplace_back(new ScopedEnv("XDG_DOCUMENTS_DIR", (fRoot + "/docs").c_str()));
        fEnv.emplace_back(new ScopedEnv("XDG_RUNTIME_DIR", (fRoot + "/run").c_str()));
        fEnv.emplace_back(new ScopedEnv("TMPDIR", (fRoot + "/tmp").c_str()));
        // LC_ALL and LC_MESSAGES outrank LANG, so a value from the machine running the tests could
        // otherwise decide the language.
        fEnv.emplace_back(new ScopedEnv("LC_ALL", nullptr));
        fEnv.emplace_back(new ScopedEnv("LC_MESSAGES", nullptr));
        fEnv.emplace_back(new ScopedEnv("LANG", "en_US.UTF-8"));
        QV_App::OverrideProgramFolder((fRoot + "/program").c_str());
        SetCommandLine(0, nullptr);
        // A run may enter the folder stored under CurrentDirectory, so the starting one is kept
        // for TearDown.
        fStartFolder = Platform::CurrentFolder();
        ReleaseResourceImages();
        ClearRecordedAlerts();
    }

    void TearDown() override
    {
        // Leaves the temporary tree before fTemp is destroyed with the fixture.
        Platform::SetCurrentFolder(fStartFolder.c_str());
        // The run loaded the interface fonts through fontconfig; the framework's stop, which
        // releases it in the program, does not run here.
        ReleaseSystemFonts();
        ReleaseResourceImages();
        ClearRecordedAlerts();
        QV_App::OverrideProgramFolder("");
        SetCommandLine(0, nullptr);
        fEnv.clear();
    }

    std::string UserFolder() const { return fRoot + "/cfg/Halvarn/Velmo Studio Dovra/8.2"; }
    std::string UserFile() const { return UserFolder() + "/Velmo Studio Dovra8.2.user.settings"; }
    std::string UpdateLog() const { return fRoot + "/update.log"; }

    // The names of a settings file in their order, and one value.
    static std::vector<std::string> Keys(const std::string& path)
    {
        QV_Message settings;
        settings.Load(path.c_str());
        std::vector<std::string> keys;
        for (int32_t i = 0; i < settings.CountNames(); ++i)
            keys.push_back(settings.NameAt(i));
        return keys;
    }
    static std::string Value(const std::string& path, const char* key)
    {
        QV_Message settings;
        settings.Load(path.c_str());
        const char* text = nullptr;
        // The marker tells an absent key from one stored with empty text, which comes back as "".
        return settings.GetString(key, text) ? std::string(text) : std::string("<missing>");
    }
    // A settings file of this version holding the given pairs.
    void WriteSettings(const std::vector<std::pair<std::string, std::string>>& pairs) const
    {
        // Tests call this before the first run, when the settings folder does not exist yet.
        std::filesystem::create_directories(UserFolder());
        QV_Message settings;
        for (const auto& pair : pairs)
            settings.Set(pair.first.c_str(), pair.second.c_str());
        settings.Save(UserFile().c_str());
    }

    TempFolder fTemp { "velmo_kavo" };
    // Initialised from fTemp, so it has to be declared after it.
    std::string fRoot = fTemp.Path();
    std::vector<std::unique_ptr<ScopedEnv>> fEnv;
    std::string fStartFolder;
};

} // namespace test
