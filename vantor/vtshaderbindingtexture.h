// A texture a shader program samples: its name, sampler type ("sampler2D", "sampler3D"), file
// name and the texture id chosen for it.
#pragma once

#include "platform/brevik/bstring.h"
#include "vantor/vantor_export.h"

#include <cstdint>

class VANTOR_EXPORT VTShaderBindingTexture {
public:
    VTShaderBindingTexture(const BString& name, const BString& type, const BString& fileName);
    virtual ~VTShaderBindingTexture();

    const BString& Name() const { return fName; }
    const BString& Type() const { return fType; }
    const BString& FileName() const { return fFileName; }
    int32_t TexID() const { return fTexID; }
    void SetTexID(int32_t id) { fTexID = id; }

private:
    BString fName;
    BString fType;
    BString fFileName;
    int32_t fTexID = 0;
};
