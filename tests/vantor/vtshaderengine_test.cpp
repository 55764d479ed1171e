/*
 * Runs the shader engine against a fake back end and a fake compiler that record the calls they
 * get as text, and tries a shader implementation's lists, parameters and file loading. The engine
 * tests switch shaders and engine on and off, call the forwarders without a compiler, and resolve
 * and enable textures, then compare the recorded traces. A trace grows until a test clears it, so
 * an expected string holds everything since the last clear. The loading test works on real files,
 * in a temporary folder and beside the library.
 */
#include "vantor/vtshaderengine.h"

#include "platform/brevik/bpath.h"
#include "tests/support/test_files.h"
#include "tests/vantor/shader_fakes.h"
#include "tests/vantor/shader_log_fixture.h"
#include "vantor/vtmaterial.h"
#include "vantor/vtshaderbindingtexture.h"
#include "vantor/vtshaderdebug.h"
#include "vantor/vtshaderimplementation.h"
#include "vantor/vtshaderimplementationparam.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

int Count(const std::string& text, char c)
{
    int n = 0;
    for (char k : text)
        n += k == c;
    return n;
}

// An engine with its fakes around it. Members are built in the order they are declared, so the
// back end exists before the engine that is given its address, and it is destroyed after the
// engine, whose destructor may still free the noise texture through it. The compiler stays
// unattached until Connect is called, which lets a test run the engine without one.
struct EngineRig {
    EngineRig() : shaders(&backEnd), compiler(&shaders, &backEnd) { log.scene.SetDrawEngine(&backEnd); }
    void Connect() { shaders.SetShaderCompiler(&compiler); }
    test::ShaderLog log;
    test::ShaderBackEnd backEnd;
    VTShaderEngine shaders;
    test::FakeCompiler compiler;
};

TEST(VTShaderEngineTest, EnableAndDisableShaders)
{
    EngineRig rig;
    rig.Connect();
    rig.shaders.Init();
    EXPECT_EQ(rig.compiler.trace, "InitCompiler 0\n");
    rig.compiler.trace.clear();

    // Not enabled: each call logs in verbose mode, but only the first enable and disable act.
    rig.shaders.EnableShaders();
    rig.shaders.EnableShaders();
    EXPECT_EQ(rig.compiler.trace, "EnableProfiles\n");
    // The profiles have been switched on, yet the answer is false, because it depends on the
    // engine state as well. After EnableEngine the same EnableShaders call makes it true.
    EXPECT_TRUE(!rig.shaders.ShadersEnabled());
    rig.shaders.DisableShaders();
    rig.shaders.DisableShaders();
    EXPECT_EQ(rig.compiler.trace, "EnableProfiles\nDisableProfiles\n");
    // The two enables and two disables together reach the back end as a single call.
    EXPECT_EQ(rig.backEnd.trace, "DisableMultitexture2D\n");
    EXPECT_EQ(rig.log.Text(), "enabled without engine enabled...\nenabled without engine enabled...\n"
                              "Disabled without engine enabled...\nDisabled without engine enabled...\n");

    // Enabled, nothing is logged; out of verbose mode neither.
    rig.shaders.EnableEngine();
    ASSERT_TRUE(rig.shaders.Enabled());
    rig.shaders.EnableShaders();
    EXPECT_TRUE(rig.shaders.ShadersEnabled());
    rig.shaders.DisableEngine();
    // With the engine off again, the disable below would log a fifth line in verbose mode. Turning
    // verbose mode off first keeps the count at the four lines from above.
    rig.shaders.SetVerboseMode(false);
    rig.shaders.DisableShaders();
    EXPECT_EQ(Count(rig.log.Text(), '\n'), 4);

    // The engine state moves only while the application has shading on.
    rig.shaders.Disable();
    // This request is dropped, not remembered: once Enable lifts the block, the engine is still
    // off.
    rig.shaders.EnableEngine();
    rig.shaders.Enable();
    EXPECT_FALSE(rig.shaders.Enabled());
}

TEST(VTShaderEngineTest, ForwardersWithoutACompilerDoNothing)
{
    // Connect is left out on purpose of the test. The rig's compiler serves only to show, by its
    // empty trace, that no call reached it.
    EngineRig rig;
    VTMaterial material;
    EXPECT_FALSE(rig.shaders.HasShader(&material));
    EXPECT_FALSE(rig.shaders.DeleteShader(material.Uuid()));
    rig.shaders.Init();
    rig.shaders.AddShader(&material);
    rig.shaders.EnableShader(&material);
    rig.shaders.DisableShader(&material);
    rig.shaders.DeleteShaders();
    rig.shaders.UpdateShaders(BArray<VTMaterial*>());
    rig.shaders.PrepareForDrawScene();
    EXPECT_STREQ(rig.shaders.GetVertexShaderSource(material.Uuid()).c_str(), "");
    EXPECT_EQ(rig.compiler.trace, "");
}

TEST(VTShaderEngineTest, TextureBindings)
{
    EngineRig rig;
    VTMaterial material;
    // The file name and index together describe a texture that is already loaded. A 2D binding
    // with the same file name takes over the index 3, and the trace below shows no load for
    // skin.png.
    material.SetTextureMapFile("skin.png");
    material.SetTextureIndex(3);
    test::FakeProgram program;
    program.AddTexture("sampler2D", "own.png", 8);  // keeps its id
    program.AddTexture("sampler2D", "skin.png");    // the material's texture
    program.AddTexture("sampler2D", "wood.png");    // loaded
    program.AddTexture("sampler2D", "");            // none
    program.AddTexture("sampler3D", "");            // the noise texture
    program.AddTexture("samplerCUBE", "sky.png");   // no id
    rig.shaders.LoadShaderTextures(&material, &program);
    BArray<VTShaderBindingTexture*> bindings = program.GetTextureBindings();
    // Expected ids in the order the bindings were added. The 8 was there before, 3 is the
    // material's index, 11 is what the back end gave for wood.png, and 90 is the noise texture.
    // The empty 2D binding and the cube map, although it names a file, end with 0.
    const int32_t ids[] = {8, 3, 11, 0, 90, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bindings[i]->TexID(), ids[i]) << i;

    // A second program shares the noise texture made once.
    test::FakeProgram second;
    second.AddTexture("sampler3D", "");
    rig.shaders.LoadShaderTextures(&material, &second);
    EXPECT_EQ(second.GetTextureBindings()[0]->TexID(), 90);
    EXPECT_EQ(rig.backEnd.trace, "LoadTextureForShader wood.png\nCreateNoiseTexture\n");

    // Units 0, 0 and 2 for three 2D samplers; the 3D one on unit 1 after the 2D texture goes.
    rig.backEnd.trace.clear();
    test::FakeProgram three;
    three.AddTexture("sampler2D", "", 4);
    three.AddTexture("sampler2D", "", 5);
    three.AddTexture("sampler2D", "", 6);
    three.AddTexture("sampler3D", "", 90);
    three.AddTexture("sampler2D", "", 0);  // no id: skipped
    rig.shaders.EnableShaderTextures(&three);
    // The trace fixes the order as well as the units. Bindings are enabled in the order they were
    // added, and 2D multitexturing is switched off before the 3D texture takes unit 1. The binding
    // with id 0 leaves no entry.
    EXPECT_EQ(rig.backEnd.trace, "EnableMultitexture2D 4 0\nEnableMultitexture2D 5 0\nEnableMultitexture2D 6 2\n"
                                 "DisableMultitexture2D\nEnableMultitexture3D 90 1\n");
}

TEST(VTShaderEngineTest, DestructionFreesTheNoiseTexture)
{
    // Declared outside the inner scope so that it outlives the engine and can record the call made
    // by the engine's destructor.
    test::ShaderBackEnd backEnd;
    {
        VTShaderEngine shaders(&backEnd);
        VTMaterial material;
        test::FakeProgram program;
        program.AddTexture("sampler3D", "");
        shaders.LoadShaderTextures(&material, &program);
    }
    EXPECT_EQ(backEnd.trace, "CreateNoiseTexture\nFreeTextureForShader 90\n");
}

struct Block : VTShaderImplementation {
    Block() : VTShaderImplementation(BString("phong")) {}
};

TEST(VTShaderImplementationTest, ListsAndTexts)
{
    Block block;
    // The text handed to the base constructor is not the name, which is still empty here.
    EXPECT_STREQ(block.GetName().c_str(), "");
    EXPECT_TRUE(block.AddInclude(BString("light.cg")));
    EXPECT_FALSE(block.AddInclude(BString("light.cg")));
    EXPECT_TRUE(block.AddPreprocessor(BString("#define A")));
    EXPECT_FALSE(block.AddPreprocessor(BString("#define A")));
    // Each call takes the next number, even for a.png the second time. Unlike includes and
    // preprocessor lines, textures are not checked for duplicates.
    EXPECT_STREQ(block.AddTexture(BString("a.png")).c_str(), "texture0");
    EXPECT_STREQ(block.AddTexture(BString("b.png")).c_str(), "texture1");
    EXPECT_STREQ(block.AddTexture(BString("a.png")).c_str(), "texture2");

    // Parameters are owned (the leak checker tells) and taken once.
    auto* first = new VTShaderImplementationParam;
    // A parameter counts as a duplicate by its address: this one is built just like the first and
    // is still accepted, while the first is refused when it comes again.
    auto* second = new VTShaderImplementationParam;
    EXPECT_TRUE(block.AddVertexParam(first));
    EXPECT_FALSE(block.AddVertexParam(first));
    EXPECT_TRUE(block.AddVertexParam(second));
    EXPECT_TRUE(block.AddFragmentParam(new VTShaderImplementationParam));
    EXPECT_FALSE(block.AddFragmentParam(nullptr));

    // Both texts join the fragment code in the order of the calls, whichever of the two flags is
    // set, and the vertex code stays empty.
    block.AddImplCode(BString("a;"), true, false);
    block.AddImplCode(BString("b;"), false, true);
    EXPECT_STREQ(block.GetFragmentImpl().c_str(), "a;b;");
    EXPECT_STREQ(block.GetVertexImpl().c_str(), "");
}

TEST(VTShaderImplementationTest, LoadShaderFile)
{
    Block block;
    test::TempFolder shaders("vantor_shaders");
    test::WriteFile(shaders.Join("phong.cg"), "float4 phong;\n");
    test::WriteFile(shaders.Join("secret.txt"), "secret\n");

    // A delegate's folder, given whole.
    {
        // The fixture lives only inside this block, so the second half of the test runs without a
        // delegate.
        test::ShaderLog log;
        log.delegate.folder = shaders.Path() + "/";
        EXPECT_STREQ(block.LoadShaderFile(BString("phong.cg")).c_str(), "float4 phong;\n");
        // A missing file and a refused name look alike to the caller: both give an empty text.
        EXPECT_STREQ(block.LoadShaderFile(BString("missing.cg")).c_str(), "");
        // Names that leave the folder are refused, though secret.txt lies just above it.
        std::filesystem::create_directories(shaders.Join("sub"));
        log.delegate.folder = shaders.Path() + "/sub/";
        // The names climb with a slash and with a backslash, start at the root, hide the climb
        // behind a folder, and are empty. The fourth, a/../../secret.txt, comes down to
        // ../secret.txt, so looking only at the start of a name would let it through.
        for (const char* name : {"../secret.txt", "..\\secret.txt", "/etc/hostname", "a/../../secret.txt", ""})
            EXPECT_STREQ(block.LoadShaderFile(BString(name)).c_str(), "") << name;
    }

    // Without a delegate the default folder lies beside the library, wherever the process is.
    std::string library = BLibraryFolderOf(reinterpret_cast<const void*>(&VTShaderFileDebugTime)).c_str();
    ASSERT_FALSE(library.empty());
    std::string folder = library + "Runtime/Cg/";
    std::filesystem::create_directories(folder);
    test::WriteFile(folder + "vantor_test_block.cg", "beside the library\n");
    std::string here = std::filesystem::current_path().string();
    // With the working folder moved away from the library, a lookup relative to the process would
    // not find the block. The old folder is restored below because later tests share the process.
    ASSERT_EQ(chdir(shaders.Path().c_str()), 0);
    EXPECT_STREQ(block.LoadShaderFile(BString("vantor_test_block.cg")).c_str(), "beside the library\n");
    EXPECT_STREQ(block.LoadShaderFile(BString("../secret.txt")).c_str(), "");
    ASSERT_EQ(chdir(here.c_str()), 0);
    std::filesystem::remove(folder + "vantor_test_block.cg");
    std::filesystem::remove(folder);  // only when empty
    std::filesystem::remove(library + "Runtime");
}

} // namespace
