// The shader log moved into a temporary folder for a test, with a current scene whose delegate
// asks for shader logging.
#pragma once

#include "platform/brevik/bpath.h"
#include "tests/support/test_files.h"
#include "vantor/vtscene.h"
#include "vantor/vtscenedelegate.h"
#include "vantor/vtshaderdebug.h"

#include <string>

namespace test {

struct LoggingDelegate : VTSceneDelegate {
    bool WantsShaderLog() override { return wantsLog; }
    void SetBusyCursor(bool busy) override { calls += busy ? "busy " : "idle "; }
    BString RuntimeShaderFolder() override { return BString(folder.c_str()); }
    bool wantsLog = true;
    std::string calls;
    std::string folder = "Runtime/Cg/";
};

struct ShaderLog {
    ShaderLog() : path(folder.Join("shader.log"))
    {
        VTShaderDebugSetLogFile(BPath(path.c_str()));
        scene.SetSceneDelegate(&delegate);
    }
    ~ShaderLog() { VTShaderDebugSetLogFile(BPath()); }
    ShaderLog(const ShaderLog&) = delete;
    ShaderLog& operator=(const ShaderLog&) = delete;

    std::string Text() const { return ReadFile(path); }

    TempFolder folder{"vantor_log"};
    std::string path;
    LoggingDelegate delegate;
    VTScene scene;
};

} // namespace test
