// A direct writer of the toolkit's XML document output.
#include "library/xmltext.h"

#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <vector>

namespace {

// Serialises a document tree into a UTF-8 string by appending to the caller's buffer.
// XmlDocumentText first scans the whole tree with Writable, and sends any document with a doctype,
// an encoding other than UTF-8 or an unfamiliar kind of node to the toolkit before a byte is
// written. Otherwise each top-level node goes through AppendNode, which keeps a stack of open
// elements and leaves everything but elements to AppendLeaf. The check has to come first, since
// AppendLeaf silently writes nothing for a kind it does not know.
enum Escaping { ESCAPE_TEXT, ESCAPE_ATTRIBUTE };

void AppendUtf8(std::string& out, const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    out.append(bytes.data(), bytes.length());
}

void AppendEscaped(std::string& out, const wxString& text, Escaping escaping)
{
    std::string bytes;
    AppendUtf8(bytes, text);
    // Going byte by byte is sound in UTF-8: each byte of a multi-byte character is 0x80 or above,
    // so none can match a case.
    for (char ch : bytes) {
        switch (ch) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        // A parser turns a bare carriage return into a line feed, so it is written as a reference
        // in text as well.
        case '\r': out += "&#xD;"; break;
        case '"': out += escaping == ESCAPE_ATTRIBUTE ? "&quot;" : "\""; break;
        // Parsers turn raw tabs and line feeds in attribute values into blanks; in text they
        // survive as they are.
        case '\t': out += escaping == ESCAPE_ATTRIBUTE ? "&#x9;" : "\t"; break;
        case '\n': out += escaping == ESCAPE_ATTRIBUTE ? "&#xA;" : "\n"; break;
        default: out += ch; break;
        }
    }
}

void AppendIndentation(std::string& out, int indent)
{
    out += '\n';
    out.append(static_cast<std::size_t>(indent), ' ');
}

// Whether every node of the list, and all below them, is of a kind this writer knows. Walked
// without recursion, as the whole writer: a reply may be written on a thread with a small stack.
bool Writable(const wxXmlNode* first)
{
    std::vector<const wxXmlNode*> pending;
    if (first)
        pending.push_back(first);
    while (!pending.empty()) {
        const wxXmlNode* node = pending.back();
        pending.pop_back();
        // The sibling goes in below the children, so the stack holds at most one entry per level
        // of depth, however long the lists are.
        if (node->GetNext())
            pending.push_back(node->GetNext());
        switch (node->GetType()) {
        case wxXML_ELEMENT_NODE:
            if (node->GetChildren())
                pending.push_back(node->GetChildren());
            break;
        case wxXML_TEXT_NODE:
            // AppendLeaf escapes text without looking at this flag, so flagged text is refused
            // here.
            if (node->GetNoConversion())
                return false;
            break;
        case wxXML_CDATA_SECTION_NODE:
        case wxXML_COMMENT_NODE:
        case wxXML_PI_NODE:
            break;
        default:
            return false;
        }
    }
    return true;
}

// Every kind of node but an element, whole.
void AppendLeaf(std::string& out, const wxXmlNode* node)
{
    switch (node->GetType()) {
    case wxXML_CDATA_SECTION_NODE:
        out += "<![CDATA[";
        AppendUtf8(out, node->GetContent());
        out += "]]>";
        break;
    case wxXML_TEXT_NODE:
        AppendEscaped(out, node->GetContent(), ESCAPE_TEXT);
        break;
    case wxXML_COMMENT_NODE:
        out += "<!--";
        AppendUtf8(out, node->GetContent());
        out += "-->";
        break;
    case wxXML_PI_NODE:
        out += "<?";
        AppendUtf8(out, node->GetName());
        out += ' ';
        AppendUtf8(out, node->GetContent());
        out += "?>";
        break;
    default:
        break;
    }
}

void AppendStartTag(std::string& out, const wxXmlNode* node)
{
    out += '<';
    AppendUtf8(out, node->GetName());
    for (const wxXmlAttribute* attribute = node->GetAttributes(); attribute; attribute = attribute->GetNext()) {
        out += ' ';
        AppendUtf8(out, attribute->GetName());
        out += "=\"";
        AppendEscaped(out, attribute->GetValue(), ESCAPE_ATTRIBUTE);
        out += '"';
    }
}

// An element whose children are being written.
struct OpenElement {
    const wxXmlNode* element;
    // The child to write next; null once only the end tag is left.
    const wxXmlNode* next;
    // The child written last, which decides whether the end tag gets a line of its own.
    const wxXmlNode* previous;
    int indent;
};

// With step 2, an element a holding an empty element b gives the start tag of a, a line feed and
// two blanks, b, a line feed, and the end tag of a.
void AppendNode(std::string& out, const wxXmlNode* top, int indent, int indentStep)
{
    std::vector<OpenElement> open;
    auto begin = [&out, &open](const wxXmlNode* node, int nodeIndent) {
        if (node->GetType() != wxXML_ELEMENT_NODE) {
            AppendLeaf(out, node);
            return;
        }
        AppendStartTag(out, node);
        if (!node->GetChildren()) {
            out += "/>";
            return;
        }
        out += '>';
        open.push_back({ node, node->GetChildren(), nullptr, nodeIndent });
    };
    begin(top, indent);
    while (!open.empty()) {
        OpenElement& element = open.back();
        if (const wxXmlNode* child = element.next) {
            // The element is moved on before begin runs, because a push there can reallocate the
            // stack and leave the reference dangling.
            element.next = child->GetNext();
            element.previous = child;
            int childIndent = element.indent + indentStep;
            // Blanks put before text would become part of its content. The test on indentStep also
            // keeps a negative childIndent from being cast to a huge count.
            if (indentStep >= 0 && child->GetType() != wxXML_TEXT_NODE)
                AppendIndentation(out, childIndent);
            begin(child, childIndent); // may grow open: element is not used after this
            continue;
        }
        // An element whose last child is text is closed right behind it, for the same reason.
        if (indentStep >= 0 && element.previous && element.previous->GetType() != wxXML_TEXT_NODE)
            AppendIndentation(out, element.indent);
        out += "</";
        AppendUtf8(out, element.element->GetName());
        out += '>';
        open.pop_back();
    }
}

} // namespace

bool XmlDocumentText(const wxXmlDocument& document, int indentStep, std::string* text)
{
    text->clear();
    if (!document.IsOk())
        return false;
    const wxXmlNode* top = document.GetDocumentNode()->GetChildren();
    // The encoding is compared without regard to case, and an empty one also goes to the toolkit.
    if (!document.GetDoctype().GetRootName().empty() || !Writable(top)
        || !document.GetFileEncoding().IsSameAs("UTF-8", false))
        return XmlDocumentTextByToolkit(document, indentStep, text);
    *text += "<?xml version=\"";
    AppendUtf8(*text, document.GetVersion());
    *text += "\" encoding=\"";
    AppendUtf8(*text, document.GetFileEncoding());
    *text += "\"?>\n";
    // Comments and processing instructions beside the root element are siblings in this list, and
    // each ends with a line feed.
    for (const wxXmlNode* node = top; node; node = node->GetNext()) {
        AppendNode(*text, node, 0, indentStep);
        *text += '\n';
    }
    return true;
}

bool XmlDocumentTextByToolkit(const wxXmlDocument& document, int indentStep, std::string* text)
{
    text->clear();
    wxMemoryOutputStream out;
    if (!document.Save(out, indentStep))
        return false;
    // CopyTo fills storage that must exist already, so the string is sized first.
    text->resize(out.GetLength());
    if (!text->empty())
        out.CopyTo(&(*text)[0], text->size());
    return true;
}
