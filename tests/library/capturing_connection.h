// A request with fixed variables whose reply is kept as one text, and the reply's XML document
// read back into plain elements, for tests that call the service's operations directly.
#pragma once

#include "library/contentlibraryconnection.h"

#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace test {

// A request with fixed variables whose reply is kept as one text.
class CapturingConnection : public ContentLibraryConnection {
public:
    std::map<std::string, std::string> fVars;
    std::string fReply;

    bool IsValid() override { return true; }
    BString GetVar(const char* name) override
    {
        auto found = fVars.find(name);
        return BString(found == fVars.end() ? "" : found->second.c_str());
    }
    int WriteXmlHeader() override { return WriteText("<xml header>"); }
    int WritePngHeader(int32_t) override { return WriteText("<png header>"); }
    int WriteText(const char* text) override
    {
        fReply += text ? text : "";
        return text ? static_cast<int>(std::string(text).size()) : 0;
    }
    int WriteBytes(const void* bytes, int32_t count) override
    {
        fReply.append(static_cast<const char*>(bytes), static_cast<std::size_t>(count));
        return count;
    }
};

// An element of a reply: its name, its attributes in order and its children.
struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlElement> children;

    std::string Attribute(const std::string& key) const
    {
        for (const auto& attribute : attributes)
            if (attribute.first == key)
                return attribute.second;
        return std::string();
    }
    std::vector<std::string> AttributeNames() const
    {
        std::vector<std::string> names;
        for (const auto& attribute : attributes)
            names.push_back(attribute.first);
        return names;
    }
};

// An element and all it holds as one line: "Name key=value ..." with its attributes in order,
// then its children in brackets, each followed by ';'.
inline std::string Describe(const XmlElement& element)
{
    std::string text = element.name;
    for (const auto& attribute : element.attributes)
        text += " " + attribute.first + "=" + attribute.second;
    if (!element.children.empty()) {
        text += " [";
        for (const XmlElement& child : element.children)
            text += Describe(child) + ";";
        text += "]";
    }
    return text;
}

inline XmlElement ReadElement(const wxXmlNode* node)
{
    XmlElement element;
    element.name = node->GetName().utf8_str().data();
    for (const wxXmlAttribute* attribute = node->GetAttributes(); attribute; attribute = attribute->GetNext())
        element.attributes.emplace_back(attribute->GetName().utf8_str().data(), attribute->GetValue().utf8_str().data());
    for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE)
            element.children.push_back(ReadElement(child));
    return element;
}

// The root element of the reply that the connection holds after its one XML header; an
// element without a name when there is none.
inline XmlElement ReplyRoot(const CapturingConnection& connection)
{
    const std::string header = "<xml header>";
    if (connection.fReply.compare(0, header.size(), header) != 0)
        return XmlElement();
    std::string body = connection.fReply.substr(header.size());
    wxMemoryInputStream in(body.data(), body.size());
    wxXmlDocument document;
    if (!document.Load(in) || !document.GetRoot())
        return XmlElement();
    return ReadElement(document.GetRoot());
}

} // namespace test
