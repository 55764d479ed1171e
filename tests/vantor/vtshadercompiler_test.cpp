/*
 * Follows a material's shader from the decision whether it needs one, through building and
 * rebuilding, to binding and removal. GraphMaterial supplies a small node graph, and CompilerRig
 * joins a compiler, a shader engine and a back end that refer to one another. The fakes append
 * their calls to trace strings, which the tests compare whole, so an extra, missing or reordered
 * call fails. Traces accumulate, which is why they are cleared between the steps of a test.
 */
#include "vantor/vtshadercompiler.h"

#include "vantor/bshadernode.h"
#include "vantor/vtshaderengine.h"
#include "vantor/vtshaderbindingtexture.h"
#include "vantor/vtshaderbindinguniform.h"
#include "vantor/vtshaderimplementation.h"
#include "vantor/vtshaderprogram.h"

#include "tests/vantor/quiet_compiler.h"
#include "tests/vantor/shader_fakes.h"
#include "tests/vantor/shader_log_fixture.h"
#include "vantor/vtmaterial.h"
#include "vantor/vtmaterialcolor4.h"
#include "vantor/vtscene.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

// The host supplies compiling, programs and the node graph; copies would share programs,
// bindings, building-block lists or the noise texture.
static_assert(std::is_abstract<VTShaderCompiler>::value, "the host compiles");
static_assert(std::is_abstract<VTShaderProgram>::value, "the host binds programs");
static_assert(std::is_abstract<BShaderNodeTree>::value && std::is_abstract<BShaderNode>::value &&
                  std::is_abstract<BShaderInput>::value,
              "the host's node graph");
static_assert(!std::is_copy_constructible<VTShaderCompiler>::value, "compilers do not copy");
static_assert(!std::is_copy_constructible<VTShaderProgram>::value, "programs do not copy");
static_assert(!std::is_copy_constructible<VTShaderImplementation>::value, "building blocks do not copy");
static_assert(!std::is_copy_constructible<VTShaderEngine>::value, "shader engines do not copy");

using TextCompiler = test::QuietCompiler;

TEST(VTShaderCompilerTest, CodeTextsAndNewState)
{
    TextCompiler compiler;
    EXPECT_STREQ(compiler.CodeVarName(BString("diffuse"), BString("3")).c_str(), "diffuse_3");
    EXPECT_STREQ(compiler.CodeInputName(BString("bump")).c_str(), "bump_input");
    EXPECT_STREQ(compiler.CodeResultName(BString("bump")).c_str(), "bump_result");
    EXPECT_STREQ(compiler.CodeMultiply(BString("a"), BString("b")).c_str(), "a * b");
    EXPECT_STREQ(compiler.CodeAdd(BString("a"), BString("b")).c_str(), "a + b");
    EXPECT_STREQ(compiler.GetErrors().c_str(), "");
    EXPECT_FALSE(compiler.HasErrors());
    // This is the value before anything is built. The programs created in the AddShader cases get
    // 0.1 or 0, depending on the draw options.
    EXPECT_EQ(compiler.GetMinOpacity(), 0.9f);
    EXPECT_TRUE(compiler.Implementations().empty());
}

class HostProgram : public VTShaderProgram {
public:
    // The bindings are allocated here and not deleted by this class, so freeing them falls to the
    // base class.
    HostProgram()
    {
        fTextures.Append(new VTShaderBindingTexture(BString("map"), BString("sampler2D"), BString("wood.png")));
        fUniforms.Append(new VTShaderBindingUniform(BString("float4"), BString("tint")));
    }
    void Bind() override {}
    void Unbind() override {}
};

TEST(VTShaderProgramTest, OwnsItsBindings)
{
    // The leak checker shows the bindings go with the program.
    HostProgram program;
    EXPECT_FALSE(program.IsValid());
    // The local array holds pointers to bindings that the program still owns; they must not be
    // deleted through it.
    BArray<VTShaderBindingTexture*> textures = program.GetTextureBindings();
    // An assertion that ends the test, since the lines after it read element 0.
    ASSERT_EQ(textures.GetCount(), 1);
    EXPECT_STREQ(textures[0]->Type().c_str(), "sampler2D");
    EXPECT_STREQ(textures[0]->FileName().c_str(), "wood.png");
    EXPECT_EQ(textures[0]->TexID(), 0);
}

TEST(VTShaderCompilerTest, HelpersAndMarkers)
{
    TextCompiler compiler;
    EXPECT_STREQ(compiler.CodeVarName(BString("diffuse"), BString("color")).c_str(), "diffuse_color");
    EXPECT_STREQ(compiler.CodeInputName(BString("Ka")).c_str(), "Ka_input");
    EXPECT_STREQ(compiler.CodeResultName(BString("x")).c_str(), "x_result");
    VTMaterialColor4 color(0.2f, 0.3f, 0.4f, 1.0f);
    EXPECT_TRUE(VTShaderCompiler::IsOptimizedColorResult(color));
    // Marks the colour by setting red to -1337, far outside the usual 0 to 1, so that a marked
    // result can be told from a computed colour such as 0.2, 0.3, 0.4.
    VTShaderCompiler::SetInvalidColorResult(color);
    EXPECT_EQ(color.Red(), -1337.0f);
    EXPECT_FALSE(VTShaderCompiler::IsOptimizedColorResult(color));
    // Sources of a uuid without a program are empty, not a crash.
    EXPECT_STREQ(compiler.GetVertexShaderSource(BString("nobody")).c_str(), "");
    EXPECT_STREQ(compiler.GetFragmentShaderSource(BString("nobody")).c_str(), "");
    EXPECT_FALSE(compiler.DeleteShader(BString("nobody")));
}

TEST(VTShaderCompilerTest, GetImplementationAsksTheHostFirst)
{
    // Looking up a building block needs neither a shader engine nor a back end, so both are null.
    test::FakeCompiler compiler(nullptr, nullptr);
    EXPECT_EQ(compiler.GetImplementation(BString("phong")), nullptr);
    EXPECT_EQ(compiler.trace, "LoadImplementation phong\n");
    struct Block : VTShaderImplementation {
        Block() : VTShaderImplementation(BString("phong")) {}
    } block;
    compiler.provide = &block;
    compiler.trace.clear();
    // The earlier null answer was not remembered, so the host is asked again and now provides the
    // block. The second lookup finds it without the host, which leaves one line in the trace for
    // two calls.
    EXPECT_EQ(compiler.GetImplementation(BString("phong")), &block);
    EXPECT_EQ(compiler.GetImplementation(BString("phong")), &block);
    EXPECT_EQ(compiler.trace, "LoadImplementation phong\n");
}

// A material whose graph's root feeds its diffuse colour from one node.
struct GraphMaterial {
    // The material and the root are given the addresses of this object's own members, so a copy
    // would still point into the original. A null feeding name leaves the root unconnected. Tree
    // and node are declared before the material and therefore outlive it.
    GraphMaterial(const char* materialName, const char* feeding)
    {
        material.SetInternalName(materialName);
        material.SetShaderNodeTree(&tree);
        if (feeding) {
            source.name = feeding;
            tree.root.Connect("Diffuse_Color", &source);
        }
    }
    test::FakeTree tree;
    test::FakeNode source;
    VTMaterial material;
};

TEST(VTShaderCompilerTest, NeedsShader)
{
    struct Case {
        const char* what;
        const char* materialName;
        const char* root;
        const char* feeding;
        const char* input;  // set on the feeding node
        float value;
        bool onlyWhereNeeded, needed;
    };
    // A material named "Camera" or a root not spelled exactly "gorve" is refused even when shaders
    // are wanted everywhere. Otherwise, wanting them everywhere is enough, with or without a
    // connection. When they are wanted just where needed, the feeding node decides: a simple
    // colour needs none, and an image map needs one once it is scaled or shifted. A scale of
    // 1.000002 already counts, while an offset counts from 0.00001 in either direction, so
    // 0.000009 does not.
    const Case cases[] = {
        {"camera", "Camera", "gorve", "noise", nullptr, 0, false, false},
        {"root not gorve", "Skin", "Gorve", "noise", nullptr, 0, false, false},
        {"everywhere", "Skin", "gorve", nullptr, nullptr, 0, false, true},
        {"unconnected", "Skin", "gorve", nullptr, nullptr, 0, true, false},
        {"simple colour", "Skin", "gorve", "simple_color", nullptr, 0, true, false},
        {"plain image map", "Skin", "gorve", "image_map", "U_Scale", 1.0f, true, false},
        {"scaled image map", "Skin", "gorve", "image_map", "U_Scale", 1.000002f, true, true},
        {"V scaled", "Skin", "gorve", "image_map", "V_Scale", 0.5f, true, true},
        {"U offset 0.00001", "Skin", "gorve", "image_map", "U_Offset", 0.00001f, true, true},
        {"U offset 0.000009", "Skin", "gorve", "image_map", "U_Offset", 0.000009f, true, false},
        {"V offset -0.00001", "Skin", "gorve", "image_map", "V_Offset", -0.00001f, true, true},
        {"another node", "Skin", "gorve", "noise", nullptr, 0, true, true},
    };
    TextCompiler compiler;
    for (const Case& c : cases) {
        GraphMaterial m(c.materialName, c.feeding);
        m.tree.root.name = c.root;
        // The third character tells the inputs apart: 'S' in "U_Scale" gives 1, 'O' in "U_Offset"
        // gives 0. These neutral values must go in before the row's own value, which then
        // overrides one of them.
        for (const char* input : {"U_Scale", "V_Scale", "U_Offset", "V_Offset"})
            m.source.SetValue(input, input[2] == 'S' ? 1.0f : 0.0f);
        if (c.input)
            m.source.SetValue(c.input, c.value);
        EXPECT_EQ(compiler.NeedsShader(&m.material, c.onlyWhereNeeded), c.needed) << c.what;
    }
    VTMaterial bare;
    // Without a graph or a material the answer is false, even though shaders are wanted
    // everywhere.
    EXPECT_FALSE(compiler.NeedsShader(&bare, false));
    EXPECT_FALSE(compiler.NeedsShader(nullptr, false));
}

TEST(VTShaderCompilerTest, NeedsShaderNodeAsksTheInputsInOrder)
{
    TextCompiler compiler;
    test::FakeNode root;
    VTMaterial material;
    // Nothing is connected, so no input can end the walk early and the full order of fourteen
    // names is recorded.
    EXPECT_FALSE(compiler.NeedsShaderNode(&root, &material, false));
    EXPECT_EQ(root.asked,
              "Diffuse_Color Diffuse_Value Highlight_Color Highlight_Value Ambient_Color Ambient_Value "
              "Transparency_Max Transparency_Min Transparency_Falloff Translucence_Color Translucence_Value "
              "AlternateDiffuse AlternateSpecular Gradient_Bump ");
    root.asked.clear();
    // With true as the last argument the answer is yes before any input is asked.
    EXPECT_TRUE(compiler.NeedsShaderNode(&root, &material, true));
    EXPECT_EQ(root.asked, "");
    // The first input that needs one ends the walk.
    test::FakeNode noise("noise");
    root.Connect("Ambient_Color", &noise);
    EXPECT_TRUE(compiler.NeedsShaderNode(&root, &material, false));
    EXPECT_EQ(root.asked, "Diffuse_Color Diffuse_Value Highlight_Color Highlight_Value Ambient_Color ");
}

// A compiler over a back end and a shader engine, with a material that needs a shader.
struct CompilerRig {
    // Members are built in the order they are declared, not in the order of this list, so the back
    // end must stay declared before the shader engine and the compiler that take its address. The
    // body closes the circle with the links that could not be passed to a constructor.
    CompilerRig() : shaders(&backEnd), compiler(&shaders, &backEnd), skin("Skin", "noise")
    {
        shaders.SetShaderCompiler(&compiler);
        backEnd.SetShaderEngine(&shaders);
        log.scene.SetDrawEngine(&backEnd);
    }
    test::ShaderLog log;
    test::ShaderBackEnd backEnd;
    VTShaderEngine shaders;
    test::FakeCompiler compiler;
    GraphMaterial skin;
};

TEST(VTShaderCompilerTest, AddShaderDecidesAndBuilds)
{
    struct Case {
        const char* what;
        const char* feeding;
        bool hardwareShadow, preShaderPass, onlyWhereNeeded, useMinimumOpacity, built;
        const char* opacity;
    };
    // The "simple_color" rows show what forces a shader on a material that does not need one:
    // hardware shadows, the pre-shader pass, or wanting shaders everywhere. Switching off the
    // minimum opacity does not stop the build; it changes the opacity passed to CreateProgram from
    // 0.1 to 0.
    const Case cases[] = {
        {"needed", "noise", false, false, true, true, true, "0.1"},
        {"no minimum opacity", "noise", false, false, true, false, true, "0"},
        {"not needed", "simple_color", false, false, true, true, false, nullptr},
        {"hardware shadows", "simple_color", true, false, true, true, true, "0.1"},
        {"pre-shader pass", "simple_color", false, true, true, true, true, "0.1"},
        {"everywhere", "simple_color", false, false, false, true, true, "0.1"},
    };
    for (const Case& c : cases) {
        // A fresh rig for each row keeps shaders and trace lines from carrying over.
        CompilerRig rig;
        GraphMaterial m("Skin", c.feeding);
        rig.backEnd.hardwareShadow = c.hardwareShadow;
        rig.backEnd.options.fPreShaderPass = c.preShaderPass;
        rig.backEnd.options.fShadersOnlyWhereNeeded = c.onlyWhereNeeded;
        rig.backEnd.options.fUseMinimumOpacity = c.useMinimumOpacity;
        rig.compiler.AddShader(&m.material);
        EXPECT_EQ(rig.compiler.HasShader(&m.material), c.built) << c.what;
        // The opacity text is null in the row that builds nothing, so it may be appended only when
        // a program is expected.
        std::string expected = c.built ? std::string("CreateProgram Skin ") + c.opacity + "\n" : "";
        EXPECT_EQ(rig.compiler.trace, expected) << c.what;
    }
}

TEST(VTShaderCompilerTest, AddShaderLoadsTheTextureMapAndLogs)
{
    CompilerRig rig;
    rig.compiler.SetVerboseMode(true);
    rig.skin.material.SetTextureMapFile("skin.png");
    rig.compiler.AddShader(&rig.skin.material);
    EXPECT_EQ(rig.skin.material.TextureIndex(), 11);
    EXPECT_EQ(rig.backEnd.trace, "LoadTextureForShader skin.png\n");
    std::string line = std::string("Adding shader for material Skin (id:") + rig.skin.material.Uuid().c_str() + ")\n";
    EXPECT_EQ(rig.log.Text(), line);

    // A material that needs none gets an empty entry: known, with no program, built once.
    GraphMaterial plain("Plain", "simple_color");
    // Clearing the rebuild byte, here and on the skin further down, leaves a missing entry as the
    // remaining reason to build. The plain material has an entry without a program, so
    // UpdateShaders must not take the lack of a program for an unknown material; otherwise it
    // would go through it again on each update.
    plain.material.SetNeedsShaderRebuild(false);
    rig.compiler.AddShader(&plain.material);
    EXPECT_FALSE(rig.compiler.HasShader(&plain.material));
    BArray<VTMaterial*> both;
    both.Append(&rig.skin.material);
    both.Append(&plain.material);
    rig.skin.material.SetNeedsShaderRebuild(false);
    rig.compiler.trace.clear();
    rig.log.delegate.calls.clear();
    rig.compiler.UpdateShaders(both);
    EXPECT_EQ(rig.compiler.trace, "");
    EXPECT_EQ(rig.log.delegate.calls, "");
}

TEST(VTShaderCompilerTest, UpdateShaders)
{
    CompilerRig rig;
    GraphMaterial other("Cloth", "noise");
    // Gives the skin a texture index that the rebuild below can be seen to free.
    rig.skin.material.SetTextureIndex(5);
    BArray<VTMaterial*> materials;
    materials.Append(&rig.skin.material);
    materials.Append(&other.material);
    // Neither material is known yet, so both are built in list order, within a single busy and
    // idle pair.
    rig.compiler.UpdateShaders(materials);
    EXPECT_EQ(rig.compiler.trace, "CreateProgram Skin 0.1\nCreateProgram Cloth 0.1\n");
    EXPECT_EQ(rig.log.delegate.calls, "busy idle ");
    EXPECT_FALSE(rig.skin.material.NeedsShaderRebuild());
    EXPECT_TRUE(rig.compiler.HasShader(&other.material));

    // A set rebuild byte rebuilds; an unlisted material loses its program.
    rig.compiler.trace.clear();
    rig.backEnd.trace.clear();
    rig.log.delegate.calls.clear();
    rig.skin.material.SetNeedsShaderRebuild(true);
    BArray<VTMaterial*> skinOnly;
    skinOnly.Append(&rig.skin.material);
    // The list is the full set of materials to keep: the cloth is missing and loses its program,
    // while the skin is rebuilt because of its byte. The recompiled flag is raised before the old
    // texture 5 is freed, and the byte is cleared afterwards so that the next update does not
    // build again.
    rig.compiler.UpdateShaders(skinOnly);
    EXPECT_FALSE(rig.compiler.HasShader(&other.material));
    EXPECT_TRUE(rig.compiler.HasShader(&rig.skin.material));
    EXPECT_EQ(rig.backEnd.trace, "SetShaderRecompiled 1\nFreeTextureForShader 5\n");
    EXPECT_EQ(rig.compiler.trace, "CreateProgram Skin 0.1\n");
    EXPECT_EQ(rig.log.delegate.calls, "busy idle ");
    EXPECT_FALSE(rig.skin.material.NeedsShaderRebuild());

    // An empty list removes the last program as well.
    rig.compiler.UpdateShaders(BArray<VTMaterial*>());
    EXPECT_FALSE(rig.compiler.HasShader(&rig.skin.material));
}

TEST(VTShaderCompilerTest, EnableAndDisableShader)
{
    CompilerRig rig;
    rig.compiler.AddShader(&rig.skin.material);
    rig.compiler.trace.clear();
    rig.compiler.EnableShader(&rig.skin.material);
    rig.compiler.DisableShader(&rig.skin.material);
    // Profiles enclose the program: they are enabled before Bind and disabled after Unbind.
    EXPECT_EQ(rig.compiler.trace, "EnableProfiles\nBind\nUnbind\nDisableProfiles\n");
    // This trace was not cleared after AddShader, which adds nothing to it because the skin has no
    // texture map file to load.
    EXPECT_EQ(rig.backEnd.trace, "UnbindTexture\n");

    // Without a program, a positive texture index is enabled plainly; a material without a graph
    // is left alone.
    GraphMaterial plain("Plain", "simple_color");
    plain.material.SetTextureIndex(4);
    rig.compiler.trace.clear();
    rig.backEnd.trace.clear();
    // This material was never added to the compiler. Enabling it binds texture 4 directly without
    // enabling profiles, yet disabling it still turns the profiles off, with no Unbind because
    // there is no program.
    rig.compiler.EnableShader(&plain.material);
    rig.compiler.DisableShader(&plain.material);
    VTMaterial bare;
    bare.SetTextureIndex(4);
    rig.compiler.EnableShader(&bare);
    rig.compiler.EnableShader(nullptr);
    // One line in each trace shows that the bare material, despite its index of 4, and the null
    // material caused no calls.
    EXPECT_EQ(rig.backEnd.trace, "EnableMultitexture2D 4 0\n");
    EXPECT_EQ(rig.compiler.trace, "DisableProfiles\n");
}

} // namespace
