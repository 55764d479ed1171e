// One material's compiled vertex and fragment program, its sources, and its texture and uniform
// bindings. Compiling, binding and unbinding are the host's.
//
// Copying is not offered: a copy would share the bindings that both would delete.
#pragma once

#include "platform/brevik/barray.h"
#include "platform/brevik/bstring.h"
#include "vantor/vantor_export.h"

class VTShaderBindingTexture;
class VTShaderBindingUniform;

class VANTOR_EXPORT VTShaderProgram {
public:
    VTShaderProgram();
    VTShaderProgram(const VTShaderProgram&) = delete;
    VTShaderProgram& operator=(const VTShaderProgram&) = delete;
    // Deletes every binding of the three lists.
    virtual ~VTShaderProgram();

    virtual void Bind() = 0;
    virtual void Unbind() = 0;

    void* GetVertexShaderHandle() const { return fVertexHandle; }
    void* GetFragmentShaderHandle() const { return fFragmentHandle; }
    bool IsValid() const { return fVertexHandle && fFragmentHandle; }
    void SetVertexProgramSource(const BString& text) { fVertexSource = text; }
    void SetFragmentProgramSource(const BString& text) { fFragmentSource = text; }
    void SetVertexProgramCompiledSource(const BString& text) { fVertexCompiled = text; }
    void SetFragmentProgramCompiledSource(const BString& text) { fFragmentCompiled = text; }
    BString GetVertexShaderSource() const { return fVertexSource; }
    BString GetFragmentShaderSource() const { return fFragmentSource; }
    BString GetVertexShaderCompiledSource() const { return fVertexCompiled; }
    BString GetFragmentShaderCompiledSource() const { return fFragmentCompiled; }
    BArray<VTShaderBindingTexture*> GetTextureBindings() const { return fTextures; }

protected:
    // The host's compiled programs, and the bindings its compiler finds (owned).
    void* fVertexHandle = nullptr;
    void* fFragmentHandle = nullptr;
    BArray<VTShaderBindingTexture*> fTextures;
    BArray<VTShaderBindingUniform*> fUniforms;
    BArray<VTShaderBindingUniform*> fUniforms2;

private:
    BString fVertexSource;
    BString fFragmentSource;
    BString fVertexCompiled;
    BString fFragmentCompiled;
};
