// The shader side asks the OpenGL host for its noise texture.
#include "tests/vantor/gl/gl_draw_engine.h"

#include "tests/vantor/shader_fakes.h"
#include "vantor/vtmaterial.h"
#include "vantor/vtshaderengine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Programs with one 3D sampler, as a noise node's shader has.
class NoiseCompiler : public test::FakeCompiler {
public:
    using test::FakeCompiler::FakeCompiler;
    // The cast holds because the base makes a FakeProgram, and needs makePrograms left at true:
    // otherwise the base returns null and there is no program to add the sampler to.
    VTShaderProgram* CreateProgram(VTMaterial* material, float opacity) override
    {
        auto* program = static_cast<test::FakeProgram*>(test::FakeCompiler::CreateProgram(material, opacity));
        program->AddTexture("sampler3D", "");
        made.push_back(program);
        return program;
    }
    std::vector<VTShaderProgram*> made;  // owned by the compiler
};

// The tree and source are declared before the material that points at them, so they outlive it.
struct NoiseMaterial {
    explicit NoiseMaterial(const char* name)
    {
        material.SetInternalName(name);
        material.SetShaderNodeTree(&tree);
        source.name = "noise";
        tree.root.Connect("Diffuse_Color", &source);
    }
    test::FakeTree tree;
    test::FakeNode source;
    VTMaterial material;
};

TEST(GLShaderNoiseTest, ProgramsWithA3DSamplerShareOneNoiseTexture)
{
    OSMesaTarget target(16, 16);
    ASSERT_TRUE(target.IsCurrent());
    test::GLDrawEngine host(16, 16);
    VTShaderEngine shaders(&host);
    NoiseCompiler compiler(&shaders, &host);
    shaders.SetShaderCompiler(&compiler);
    // Host and shader engine now point at each other, and the compiler knows both, so a request
    // for noise can reach the host.
    host.SetShaderEngine(&shaders);
    NoiseMaterial first("Skin");
    NoiseMaterial second("Bark");
    compiler.AddShader(&first.material);
    compiler.AddShader(&second.material);
    ASSERT_TRUE(compiler.HasShader(&first.material));
    ASSERT_TRUE(compiler.HasShader(&second.material));
    // Two programs were built, yet the host made its texture once.
    EXPECT_EQ(host.NoiseTexturesMade(), 1);

    ASSERT_EQ(compiler.made.size(), 2u);
    const int32_t id = compiler.made[0]->GetTextureBindings()[0]->TexID();
    EXPECT_EQ(compiler.made[1]->GetTextureBindings()[0]->TexID(), id);
    // Bindings start with id 0, so two untouched ones would also compare equal; a nonzero id shows
    // that the host's texture was stored.
    ASSERT_NE(id, 0);
    // OpenGL answers true only for a name that has been bound as a texture in a current context,
    // not for any nonzero number.
    EXPECT_TRUE(glIsTexture(static_cast<GLuint>(id)));
    glBindTexture(GL_TEXTURE_3D, static_cast<GLuint>(id));
    GLint depth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &depth);
    EXPECT_EQ(depth, 32);
}

} // namespace
