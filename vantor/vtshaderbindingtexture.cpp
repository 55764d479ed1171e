/*
 * Stores the three texts; the texture id stays 0 until SetTexID.
 */
#include "vantor/vtshaderbindingtexture.h"

VTShaderBindingTexture::VTShaderBindingTexture(const BString& name, const BString& type, const BString& fileName)
    : fName(name), fType(type), fFileName(fileName)
{
}

VTShaderBindingTexture::~VTShaderBindingTexture() = default;
