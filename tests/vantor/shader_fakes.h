// Recording fakes of the host's shader side: a node graph, a compiler, programs and a back end
// that writes the texture and shader calls it gets into its trace.
#pragma once

#include "tests/vantor/trace_draw_engine.h"
#include "vantor/bshadernode.h"
#include "vantor/vtshaderbindingtexture.h"
#include "vantor/vtshadercompiler.h"
#include "vantor/vtshaderimplementation.h"
#include "vantor/vtshaderprogram.h"

#include <cstdio>
#include <map>
#include <string>

namespace test {

class FakeNode;

// Answers straight from its public fields; an input left alone has no connected node and the value
// 0.
class FakeInput : public BShaderInput {
public:
    BShaderNode* ConnectedNode() override { return connected; }
    float Value() override { return value; }
    BShaderNode* connected = nullptr;
    float value = 0.0f;
};

class FakeNode : public BShaderNode {
public:
    explicit FakeNode(const char* n = "gorve") : name(n) {}
    const char* Name() override { return name.c_str(); }
    // Notes the name even when no such input exists, so asking for A and then B leaves "A B " in
    // asked. It uses find, because indexing the map would create the input that was asked for. The
    // returned pointer stays good while more inputs are added, as map entries do not move.
    BShaderInput* Input(const char* input) override
    {
        asked += std::string(input) + " ";
        auto entry = inputs.find(input);
        return entry != inputs.end() ? &entry->second : nullptr;
    }
    // The input of that name, connected to node.
    void Connect(const char* input, FakeNode* node) { inputs[input].connected = node; }
    // Creates the input if needed and leaves any connection as it was, so a test can give one
    // input both a value and a node.
    void SetValue(const char* input, float value) { inputs[input].value = value; }

    std::string name;
    std::map<std::string, FakeInput> inputs;
    std::string asked;
};

class FakeTree : public BShaderNodeTree {
public:
    // The root is the sole node reachable by index; nodes connected to it are found through its
    // inputs.
    BShaderNode* Node(int index) override { return index == 0 ? &root : nullptr; }
    FakeNode root;
};

// A program whose bind and unbind are written into a trace.
class FakeProgram : public VTShaderProgram {
public:
    // The trace is borrowed and must outlive the program; with null, binding and unbinding leave
    // no record.
    explicit FakeProgram(std::string* trace = nullptr) : fTrace(trace) {}
    void Bind() override { Note("Bind"); }
    void Unbind() override { Note("Unbind"); }
    void AddTexture(const char* type, const char* file, int32_t id = 0)
    {
        auto* binding = new VTShaderBindingTexture(BString("tex"), BString(type), BString(file));
        binding->SetTexID(id);
        fTextures.Append(binding);
    }

private:
    void Note(const char* what)
    {
        if (fTrace)
            *fTrace += std::string(what) + "\n";
    }
    std::string* fTrace;
};

class FakeCompiler : public VTShaderCompiler {
public:
    using VTShaderCompiler::VTShaderCompiler;
    void InitCompiler(int mode) override { trace += "InitCompiler " + std::to_string(mode) + "\n"; }
    void EnableProfiles() override { trace += "EnableProfiles\n"; }
    void DisableProfiles() override { trace += "DisableProfiles\n"; }
    // The request is traced whether or not it is met. With provide left null, nothing is
    // registered, which plays an implementation that could not be loaded.
    void LoadImplementation(const BString& name) override
    {
        trace += std::string("LoadImplementation ") + name.c_str() + "\n";
        if (provide)
            Implementations()[name.c_str()] = provide;
    }
    // The trace line is written before the choice to return null, so a refused program still shows
    // as an attempt. An opacity of 0.5 for a material named Skin gives "CreateProgram Skin 0.5".
    VTShaderProgram* CreateProgram(VTMaterial* material, float opacity) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", opacity);
        trace += std::string("CreateProgram ") + material->InternalName().c_str() + " " + text + "\n";
        // The program writes into the compiler's own trace, so its binds appear in order among the
        // compiler's calls.
        return makePrograms ? new FakeProgram(&trace) : nullptr;
    }

    std::string trace;
    bool makePrograms = true;
    VTShaderImplementation* provide = nullptr;
};

// The back end's texture and shader operations, traced.
class ShaderBackEnd : public TraceDrawEngine {
public:
    bool HardwareShadowEnabled() override { return hardwareShadow; }
    // Hands out 11, then 12 and so on, giving the same number through id and as the result. The
    // path is not opened, so any name succeeds.
    int LoadTextureForShader(const char* path, unsigned int& id) override
    {
        id = nextTexture;
        Record(std::string("LoadTextureForShader ") + path);
        return static_cast<int>(nextTexture++);
    }
    // Uses Record, as the other shader operations here do, so these lines carry no pass and stage
    // prefix.
    void FreeTextureForShader(unsigned int id) override { Record("FreeTextureForShader " + std::to_string(id)); }
    // A fixed answer, unlike the counted ids of loaded textures, which would reach 90 only at the
    // eightieth load.
    int CreateNoiseTexture() override
    {
        Record("CreateNoiseTexture");
        return 90;
    }
    void EnableMultitexture2D(unsigned int texture, int unit) override
    {
        Record("EnableMultitexture2D " + std::to_string(texture) + " " + std::to_string(unit));
    }
    void DisableMultitexture2D() override { Record("DisableMultitexture2D"); }
    void EnableMultitexture3D(unsigned int texture, int unit) override
    {
        Record("EnableMultitexture3D " + std::to_string(texture) + " " + std::to_string(unit));
    }
    void UnbindTexture() override { Record("UnbindTexture"); }
    // Passes the flag on to the base after tracing it, so the engine's own handling still takes
    // place.
    void SetShaderRecompiled(bool on) override
    {
        Record(std::string("SetShaderRecompiled ") + (on ? "1" : "0"));
        TraceDrawEngine::SetShaderRecompiled(on);
    }

    bool hardwareShadow = false;
    unsigned int nextTexture = 11;
};

} // namespace test
