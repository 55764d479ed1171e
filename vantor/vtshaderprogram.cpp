/*
 * Deletes the bindings a program owns when it is destroyed; the two compiled handles are not
 * released here.
 */
#include "vantor/vtshaderprogram.h"

#include "vantor/vtshaderbindingtexture.h"
#include "vantor/vtshaderbindinguniform.h"

namespace {

template <typename Binding>
void DeleteAll(BArray<Binding*>& bindings)
{
    // Each binding may stand in one list only.
    for (int i = 0; i < bindings.GetCount(); ++i)
        delete bindings[i];
    bindings.RemoveAll();
}

} // namespace

VTShaderProgram::VTShaderProgram() = default;

VTShaderProgram::~VTShaderProgram()
{
    DeleteAll(fTextures);
    DeleteAll(fUniforms);
    DeleteAll(fUniforms2);
}
