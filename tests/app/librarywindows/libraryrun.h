// Runs of the application for the library window's tests: opening the window, handing it
// messages as a server thread does and folders of a test library.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "app/librarywindows/librarywnd.h"
#include "app/mainwindow/kavownd.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_path.h"
#include "tests/app/exportwindows/eventloop.h"
#include "tests/app/mainwindow/mainwindowrun.h"

namespace test {

class LibraryRun : public MainWindowRun {
protected:
    static LibraryWnd& Open(KavoWnd& window)
    {
        if (!window.libraryWindow)
            Send(window, 3255);
        EXPECT_NE(window.libraryWindow, nullptr);
        return *window.libraryWindow;
    }

    static int32_t Deliver(LibraryWnd& library, int32_t what, const char* path, QV_Path* pathPtr = nullptr)
    {
        // Handled as a hand-off: the answer is what a waiting thread would read.
        std::atomic<int32_t> answer { -1 };
        std::thread server([&] {
            auto* message = new QV_Message(what);
            if (path)
                message->Set("path", path);
            if (pathPtr)
                message->SetPtr("path_ptr", pathPtr);
            answer = LibraryWnd::RunOnUiThread(message, &library);
        });
        const bool done = test::RunUntil([&] { return answer != -1; });
        server.join();
        EXPECT_TRUE(done);
        return answer;
    }

    std::string Folder(const char* name) const
    {
        const std::string folder = fRoot + "/lib/" + name;
        std::filesystem::create_directories(folder);
        return folder;
    }
};

} // namespace test
