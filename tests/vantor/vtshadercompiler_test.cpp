#include "vantor/vtshadercompiler.h"

#include "vantor/bshadernode.h"
#include "vantor/vtshaderengine.h"
#include "vantor/vtshaderbindingtexture.h"
#include "vantor/vtshaderbindinguniform.h"
#include "vantor/vtshaderimplementation.h"
#include "vantor/vtshaderprogram.h"

#include "tests/vantor/quiet_compiler.h"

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
    EXPECT_EQ(compiler.GetMinOpacity(), 0.9f);
    EXPECT_TRUE(compiler.Implementations().empty());
}

class HostProgram : public VTShaderProgram {
public:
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
    BArray<VTShaderBindingTexture*> textures = program.GetTextureBindings();
    ASSERT_EQ(textures.GetCount(), 1);
    EXPECT_STREQ(textures[0]->Type().c_str(), "sampler2D");
    EXPECT_STREQ(textures[0]->FileName().c_str(), "wood.png");
    EXPECT_EQ(textures[0]->TexID(), 0);
}

} // namespace
