/*
 * Stores type and name; the third text is not set here.
 */
#include "vantor/vtshaderbindinguniform.h"

VTShaderBindingUniform::VTShaderBindingUniform(const BString& type, const BString& name) : fType(type), fName(name)
{
}

VTShaderBindingUniform::~VTShaderBindingUniform() = default;
