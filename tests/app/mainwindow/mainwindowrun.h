// Whole runs of the application for the main window's tests: a second run's settings, the
// check called after start-up, commands sent as messages.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/mainwindow/kavownd.h"
#include "framework/core/streams/qv_filestream.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "platform/windows/platform_window.h"
#include "tests/app/shell_fixture.h"

namespace test {

inline const std::string kTitle = "Velmo Studio Dovra";

inline std::string WindowTitle(const QV_Wnd* window)
{
    const char* title = Platform::NativeWindowTitle(window->NativeHandle());
    return title ? title : "";
}

// A document of vector layers of these names written to path.
inline void WriteDocument(const std::string& path, const std::vector<const char*>& layerNames)
{
    KavoDoc doc;
    for (const char* name : layerNames) {
        auto* layer = new MeshLayer;
        layer->SetName(name);
        doc.AddLayer(layer);
    }
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(path.c_str(), false), 0);
    doc.WriteDocument(stream, nullptr);
    stream.Close();
}

// A document of one vector layer.
inline void WriteDocument(const std::string& path, const char* layerName = "Drawn")
{
    WriteDocument(path, std::vector<const char*> { layerName });
}

class MainWindowRun : public test::KavoHome {
protected:
    // Settings of a second run: the interface question was answered.
    void SetUp() override
    {
        test::KavoHome::SetUp();
        WriteSettings({ { "KavoVersion", "4021" }, { "BeginnerMode", "TRUE" } });
        InstallChannelPictures();
    }

    // Runs the application; the check sees it after its start-up.
    void RunApp(const std::function<void(TestKavo&, KavoWnd&)>& check, const char* commandLinePath = nullptr)
    {
        if (commandLinePath) {
            char* argv[] = { const_cast<char*>("velmo"), const_cast<char*>(commandLinePath), nullptr };
            SetCommandLine(2, argv);
        }
        TestKavo app;
        app.fAfterStartup = [&](TestKavo& self) {
            ASSERT_NE(self.mainWindow, nullptr);
            check(self, *self.mainWindow);
        };
        app.Run();
    }

    static void Send(KavoWnd& window, int32_t what, const char* path = nullptr)
    {
        QV_Message message(what);
        if (path)
            message.Set("path", path);
        window.DispatchMessage(&message);
    }

    std::string File(const char* name) const { return fRoot + "/files/" + name; }

    // The program's channel pictures: describing a layer's channels (the playback controls do,
    // whenever they are brought up to date) reads them.
    void InstallChannelPictures() const
    {
        InstallPictures([](const std::string& name) { return name.rfind("channel_", 0) == 0; });
    }
};

} // namespace test
