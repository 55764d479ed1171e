// The fixture of the application shell's tests: every folder the program reads or writes lies
// in a fresh tree; the program folder holds string tables, the interface pictures and what a
// test adds; recording stand-ins of the desktop's programs (the update programs, xdg-open and
// the video uploader) come first on PATH; alerts and file dialogs answer from a script; the
// welcome screen is closed by a key as soon as it shows, unless a test watches it itself; every
// stopwatch and timer reads the test clock. Runs use TestKavo, whose start-up ends the run
// unless a test keeps it going.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/application/kavo.h"
#include "app/dialogs/aboutwindow.h"
#include "app/help/welcomescreen.h"
#include "framework/core/application/alert.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/application/qv_stopwatch.h"
#include "framework/core/records/qv_message.h"
#include "framework/graphics/fonts/systemfonts.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/resourceimages.h"
#include "platform/system/platform_process.h"
#include "platform/windows/platform_events.h"
#include "platform/windows/platform_keyboard.h"
#include "platform/windows/platform_filedialog.h"
#include "tests/support/test_files.h"

namespace test {

// What the shell's alerts said, and the answers they get: the next scripted answer, else the
// first button.
struct ShellAlerts {
    struct Shown {
        int kind;
        std::string message;
        std::string detail;
        std::string third;
        std::vector<std::string> buttons;
    };
    std::vector<Shown> shown;
    std::deque<int> answers;

    static ShellAlerts& Current()
    {
        static ShellAlerts alerts;
        return alerts;
    }
    static int Answer(const AlertRecord& alert, QV_Wnd*)
    {
        ShellAlerts& self = Current();
        Shown record { alert.kind, alert.message.Buffer(), alert.detail.Buffer(), alert.third.Buffer(), {} };
        for (const QV_String* button : { &alert.button1, &alert.button2, &alert.button3 }) {
            if (!button->IsEmpty())
                record.buttons.push_back(button->Buffer());
        }
        self.shown.push_back(record);
        if (self.answers.empty())
            return 0;
        const int answer = self.answers.front();
        self.answers.pop_front();
        return answer;
    }
    // The messages in order.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const Shown& alert : shown)
            messages.push_back(alert.message);
        return messages;
    }
};

// The about window runs modally until the clock or a person ends it; the shell's tests take its
// calls here instead, keeping each timeout.
struct ShellAboutWindows {
    std::vector<int32_t> timeouts;

    static ShellAboutWindows& Current()
    {
        static ShellAboutWindows windows;
        return windows;
    }
    static int32_t Present(QV_Wnd*, int32_t timeoutSeconds)
    {
        Current().timeouts.push_back(timeoutSeconds);
        return -1006;
    }
};

// File dialogs: every request is kept; the next scripted path answers it, none cancels.
struct ShellDialogs {
    std::vector<Platform::FileDialogRequest> requests;
    std::deque<std::string> answers;

    static ShellDialogs& Current()
    {
        static ShellDialogs dialogs;
        return dialogs;
    }
    static bool Present(const Platform::FileDialogRequest& request, std::string* path)
    {
        ShellDialogs& self = Current();
        self.requests.push_back(request);
        if (self.answers.empty())
            return false;
        *path = self.answers.front();
        self.answers.pop_front();
        return true;
    }
};

inline uint32_t& ShellClock()
{
    static uint32_t now = 100000;
    return now;
}

inline uint32_t ShellTicks()
{
    return ShellClock();
}

// An application whose start-up runs a step of the test's after the real one and then ends
// the run, unless fKeepRunning is set (the test then ends it).
class TestKavo : public Kavo {
public:
    void Startup(const char* documentPath) override
    {
        Kavo::Startup(documentPath);
        if (fAfterStartup)
            fAfterStartup(*this);
        if (!fKeepRunning)
            PostQuit();
    }
    std::function<void(TestKavo&)> fAfterStartup;
    bool fKeepRunning = false;
};

class KavoHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        for (const char* folder : { "/home", "/cfg", "/sys", "/run", "/tmp", "/data", "/docs", "/bin",
                                    "/program/Resources/Strings", "/program/brushes", "/files" })
            fs::create_directories(fRoot + folder);
        WriteFile(fRoot + "/program/Resources/Strings/Strings.EN.txt", "/Strings/OK=OK\n");
        WriteFile(fRoot + "/program/Resources/Strings/Strings.JA.txt", "/Strings/Locale=JA\n");
        WriteFile(fRoot + "/program/Resources/Strings/Strings.DE.txt", "/Strings/Locale=DE\n");
        for (const char* picture : { "curs_crosshair", "curs_resize", "curs_hresize", "curs_vresize", "document_icon",
                                     "velmo_splash.EN", "velmo_welcome.EN", "prev_key", "rewind", "step_back", "play",
                                     "stop", "step_forward", "forward", "next_key", "mute", "nomute", "YouTubeBadge" })
            fs::copy_file(std::string(VELMO_RESOURCES_DIR) + "/" + picture + ".png",
                          fRoot + "/program/Resources/" + picture + ".png");
        // The timeline's pictures (its channel icons, keys, buttons and layer kinds), the
        // layers panel's (its buttons and the tree's icons) and the actions window's.
        InstallPictures([](const std::string& name) {
            return name.rfind("channel_", 0) == 0 || name.rfind("keyframe", 0) == 0 || name.rfind("zoom_", 0) == 0
                || name.rfind("layer_", 0) == 0 || name == "sequence_mover.png"
                || (name.size() > 9 && name.compare(name.size() - 9, 9, "_type.png") == 0)
                || name == "visible_icon.png" || name == "expanded.png" || name == "unexpanded.png"
                || name == "mesh_type_converted3d.png" || name.rfind("action_", 0) == 0
                || name == "active_action.png";
        });
        for (const char* program : { "update-mime-database", "update-desktop-database", "xdg-open" })
            InstallRecorder(fRoot + "/bin/" + program);
        fs::create_directories(fRoot + "/program/Tools/Video Uploader");
        InstallRecorder(fRoot + "/program/Tools/Video Uploader/video_upload.exe");

        const char* path = std::getenv("PATH");
        fEnv.emplace_back(new ScopedEnv("PATH", (fRoot + "/bin:" + (path ? path : "/usr/bin:/bin")).c_str()));
        fEnv.emplace_back(new ScopedEnv("HOME", (fRoot + "/home").c_str()));
        fEnv.emplace_back(new ScopedEnv("XDG_CONFIG_HOME", (fRoot + "/cfg").c_str()));
        fEnv.emplace_back(new ScopedEnv("XDG_CONFIG_DIRS", (fRoot + "/sys").c_str()));
        fEnv.emplace_back(new ScopedEnv("XDG_DATA_HOME", (fRoot + "/data").c_str()));
        fEnv.emplace_back(new ScopedEnv("XDG_DOCUMENTS_DIR", (fRoot + "/docs").c_str()));
        fEnv.emplace_back(new ScopedEnv("XDG_RUNTIME_DIR", (fRoot + "/run").c_str()));
        fEnv.emplace_back(new ScopedEnv("TMPDIR", (fRoot + "/tmp").c_str()));
        fEnv.emplace_back(new ScopedEnv("SDL_VIDEODRIVER", "dummy"));
        fEnv.emplace_back(new ScopedEnv("SDL_AUDIODRIVER", "dummy"));
        fEnv.emplace_back(new ScopedEnv("LC_ALL", nullptr));
        fEnv.emplace_back(new ScopedEnv("LC_MESSAGES", nullptr));
        fEnv.emplace_back(new ScopedEnv("LANG", "en_US.UTF-8"));
        QV_App::OverrideProgramFolder((fRoot + "/program").c_str());
        SetCommandLine(0, nullptr);
        fStartFolder = Platform::CurrentFolder();
        ReleaseResourceImages();
        ClearRecordedAlerts();
        ShellAlerts::Current() = ShellAlerts();
        ShellDialogs::Current() = ShellDialogs();
        ShellAboutWindows::Current() = ShellAboutWindows();
        SetAboutWindowPresenter(ShellAboutWindows::Present);
        SetAlertHandler(ShellAlerts::Answer);
        Platform::SetFileDialogPresenter(ShellDialogs::Present);
        QV_StopWatch::SetTickSource(ShellTicks);
        SetWelcomeScreenWatcher(PressKey);
    }

    // Closes the welcome screen the way a person would, with any key.
    static void PressKey(WelcomeWnd& window)
    {
        Platform::NativeEvent key;
        key.kind = Platform::NATIVE_KEY_DOWN;
        key.key = Platform::PLATFORM_KEY_ESCAPE;
        window.WindowProcedure(key);
    }

    void TearDown() override
    {
        SetWelcomeScreenWatcher(nullptr);
        while (QV_Wnd::CountWindows() > 0)
            QV_Wnd::WindowAt(0)->DestroyWindow();
        QV_StopWatch::SetTickSource(nullptr);
        Platform::SetFileDialogPresenter(nullptr);
        SetAboutWindowPresenter(nullptr);
        SetAlertHandler(nullptr);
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

    // Copies the shipped pictures whose file names the filter takes into the program's
    // Resources, replacing a copy already there.
    void InstallPictures(const std::function<bool(const std::string&)>& wanted) const
    {
        for (const auto& entry : std::filesystem::directory_iterator(VELMO_RESOURCES_DIR)) {
            const std::string name = entry.path().filename().string();
            if (wanted(name))
                std::filesystem::copy_file(entry.path(), fRoot + "/program/Resources/" + name,
                                           std::filesystem::copy_options::overwrite_existing);
        }
    }

    void InstallRecorder(const std::string& path) const
    {
        WriteFile(path, "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> \"" + RecorderLog() + "\"\n");
        chmod(path.c_str(), 0755);
    }

    // Moves the test clock on and sends every timer tick now due.
    static void Advance(float seconds)
    {
        ShellClock() += static_cast<uint32_t>(seconds * 1000.0f + 0.5f);
        QV_Wnd::SendDueTicks();
    }

    static ShellAlerts& Alerts() { return ShellAlerts::Current(); }
    static ShellDialogs& Dialogs() { return ShellDialogs::Current(); }
    static ShellAboutWindows& AboutWindows() { return ShellAboutWindows::Current(); }

    std::string UserFolder() const { return fRoot + "/cfg/Halvarn/Velmo Studio Dovra/8.2"; }
    std::string UserFile() const { return UserFolder() + "/Velmo Studio Dovra8.2.user.settings"; }
    std::string AutosaveFile() const { return UserFolder() + "/Autosave.velm"; }
    // What the recording programs were started with, one line per start.
    std::string RecorderLog() const { return fRoot + "/recorded.log"; }
    std::string UpdateLog() const { return RecorderLog(); }
    // What the desktop's opener was given, one entry per start.
    std::vector<std::string> OpenedPaths() const
    {
        std::vector<std::string> opened;
        if (!std::filesystem::exists(RecorderLog()))
            return opened;
        const std::string log = ReadFile(RecorderLog());
        for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
            if (log.compare(start, 9, "xdg-open ") == 0)
                opened.push_back(log.substr(start + 9, end - start - 9));
        return opened;
    }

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
        return settings.GetString(key, text) ? std::string(text) : std::string("<missing>");
    }
    // A settings file of this version holding the given pairs (the first-run question is
    // answered unless the test gives "BeginnerMode" another way).
    void WriteSettings(const std::vector<std::pair<std::string, std::string>>& pairs) const
    {
        std::filesystem::create_directories(UserFolder());
        QV_Message settings;
        for (const auto& pair : pairs)
            settings.Set(pair.first.c_str(), pair.second.c_str());
        settings.Save(UserFile().c_str());
    }

    TempFolder fTemp { "velmo_kavo" };
    std::string fRoot = fTemp.Path();
    std::vector<std::unique_ptr<ScopedEnv>> fEnv;
    std::string fStartFolder;
};

} // namespace test
