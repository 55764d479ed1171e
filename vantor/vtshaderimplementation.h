// A shader building block: named pieces of shader text, its includes, preprocessor lines,
// parameters and textures, filled by the host's compiler from a file of the runtime shader
// folder. Parsing the file format is the host's.
//
// Copying is not offered: a copy would share the lists and records that both would delete.
#pragma once

#include "platform/brevik/barray.h"
#include "platform/brevik/bstring.h"
#include "vantor/vantor_export.h"

struct VTShaderImplementationParam;

class VANTOR_EXPORT VTShaderImplementation {
public:
    // The base leaves the name empty; a derived class sets it.
    explicit VTShaderImplementation(const BString& name);
    VTShaderImplementation(const VTShaderImplementation&) = delete;
    VTShaderImplementation& operator=(const VTShaderImplementation&) = delete;
    virtual ~VTShaderImplementation();

    const BString& GetName() const { return fName; }
    const BString& GetVertexImpl() const { return fVertexImpl; }
    const BString& GetFragmentImpl() const { return fFragmentImpl; }
    const BString& GetUniversalImpl() const { return fUniversalImpl; }

    // The whole file from the runtime shader folder (the delegate's, else "Runtime/Cg/"; a
    // relative folder lies beside this library, never in the current folder); empty when it
    // cannot be opened or when the name holds '/', '\\' or "..".
    BString LoadShaderFile(const BString& fileName);
    void AddImplCode(const BString& code, bool first, bool second);
    void AddBodyCode(const BString& code, bool vertex, bool fragment);
    // false when the text is in the list already.
    bool AddInclude(const BString& text);
    bool AddPreprocessor(const BString& text);
    // false when the record is in the list already; otherwise it goes in front and is owned.
    bool AddVertexParam(VTShaderImplementationParam* param);
    bool AddFragmentParam(VTShaderImplementationParam* param);
    // "texture" followed by the position the file name took.
    BString AddTexture(const BString& fileName);

protected:
    BString fName;

private:
    BString fVertexImpl;
    BString fFragmentImpl;
    BString fVertexBody;
    BString fFragmentBody;
    BString fUniversalImpl;
    BArray<BString> fIncludes;
    BArray<BString> fPreprocessor;
    // The records of the three parameter lists are owned; newest first.
    BArray<VTShaderImplementationParam*> fVertexParams;
    BArray<VTShaderImplementationParam*> fFragmentParams;
    BArray<VTShaderImplementationParam*> fOtherParams;
    BArray<BString> fTextures;
};
