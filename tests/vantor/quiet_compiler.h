// A shader compiler whose host operations do nothing and build no program.
#pragma once

#include "vantor/vtshadercompiler.h"

namespace test {

class QuietCompiler : public VTShaderCompiler {
public:
    explicit QuietCompiler(VTShaderEngine* shaderEngine = nullptr, VTSceneDrawEngine* drawEngine = nullptr)
        : VTShaderCompiler(shaderEngine, drawEngine)
    {
    }
    void InitCompiler(int) override {}
    void EnableProfiles() override {}
    void DisableProfiles() override {}
    void LoadImplementation(const BString&) override {}
    VTShaderProgram* CreateProgram(VTMaterial*, float) override { return nullptr; }
};

} // namespace test
