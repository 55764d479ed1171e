// A uniform a shader program declares: its type and name, and a third text the host's compiler
// fills.
#pragma once

#include "platform/brevik/bstring.h"
#include "vantor/vantor_export.h"

class VANTOR_EXPORT VTShaderBindingUniform {
public:
    VTShaderBindingUniform(const BString& type, const BString& name);
    virtual ~VTShaderBindingUniform();

    const BString& Type() const { return fType; }
    const BString& Name() const { return fName; }

private:
    BString fType;
    BString fName;
    BString fText;
};
