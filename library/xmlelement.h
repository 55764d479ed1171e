// The small builders of the library's XML replies: an element by its name, and attributes whose
// names and values are UTF-8 text.
#pragma once

#include "framework/core/text/qv_string.h"

#include <wx/xml/xml.h>

inline wxXmlNode* NewElement(const char* name)
{
    return new wxXmlNode(wxXML_ELEMENT_NODE, wxString::FromUTF8(name));
}

// A null value is written as empty text.
inline void AddAttribute(wxXmlNode* node, const char* name, const char* value)
{
    node->AddAttribute(wxString::FromUTF8(name), wxString::FromUTF8(value ? value : ""));
}

inline void AddAttribute(wxXmlNode* node, const char* name, const QV_String& value)
{
    AddAttribute(node, name, value.Buffer());
}
