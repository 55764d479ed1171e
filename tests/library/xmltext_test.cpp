/*
 * Compares the library's own XML writer, XmlDocumentText, with the toolkit's output, which serves
 * as the reference. Small helpers build wxXmlDocument trees in memory; both writers then turn the
 * same tree into text, and the results must be equal byte for byte. The cases cover escaping,
 * indentation, node kinds, a doctype and a document without a root. A last test runs the writer on
 * a thread with a small stack.
 */
#include "library/xmltext.h"

#include <gtest/gtest.h>

#include <wx/xml/xml.h>

#include <pthread.h>

#include <functional>
#include <string>

namespace {

// A parent takes ownership of the new node. Without one, the caller must hand the node to a
// document with SetRoot, or it leaks.
wxXmlNode* Element(wxXmlNode* parent, const char* name)
{
    wxXmlNode* node = new wxXmlNode(wxXML_ELEMENT_NODE, wxString::FromUTF8(name));
    if (parent)
        parent->AddChild(node);
    return node;
}

// FromUTF8 gives an empty string for bytes that are not valid UTF-8, so test values have to be
// valid or they would check nothing.
void Attribute(wxXmlNode* node, const char* name, const std::string& value)
{
    node->AddAttribute(wxString::FromUTF8(name), wxString::FromUTF8(value.c_str()));
}

// The name matters for a processing instruction, where it is the target; the other kinds are given
// an empty one.
void Content(wxXmlNode* parent, wxXmlNodeType type, const char* name, const std::string& content)
{
    parent->AddChild(new wxXmlNode(type, wxString::FromUTF8(name), wxString::FromUTF8(content.c_str())));
}

// Zero is left out because the helpers pass values on through c_str(), which would end there.
// Every byte below 128 is valid UTF-8 by itself.
std::string EveryByteFrom1To127()
{
    std::string text;
    for (int ch = 1; ch < 128; ++ch)
        text += static_cast<char>(ch);
    return text;
}

TEST(XmlDocumentText, WritesWhatTheToolkitsOutputWritesByteForByte)
{
    const std::string specials = "a<b>c&d\"e'f\tg\nh\ri ]]> --";
    // Holds characters of two, three and four bytes. The plain "e" is written as \x65 because a
    // hex escape takes in every hex digit that follows, so an "e" right after \x9f would become
    // part of it.
    const std::string unicode = "Gr\xc3\xbc\xc3\x9f\x65 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xac";
    const std::function<void(wxXmlNode*)> builds[] = {
        [](wxXmlNode*) {},
        [&](wxXmlNode* root) {
            Attribute(root, "op", "appConfig");
            for (int i = 0; i < 3; ++i) {
                wxXmlNode* param = Element(root, "Param");
                Attribute(param, "name", "n" + std::to_string(i));
                Attribute(param, "value", i == 1 ? specials : unicode);
            }
        },
        [&](wxXmlNode* root) { Attribute(root, "every", EveryByteFrom1To127()); },
        [&](wxXmlNode* root) { Content(root, wxXML_TEXT_NODE, "", EveryByteFrom1To127() + unicode); },
        [&](wxXmlNode* root) {
            // Mixes text with elements under one parent, where line breaks and indentation added
            // by a writer would become part of the content.
            wxXmlNode* item = Element(root, "Item");
            Content(item, wxXML_TEXT_NODE, "", specials);
            Element(item, "Inner");
            Content(item, wxXML_TEXT_NODE, "", "tail");
            wxXmlNode* deep = Element(Element(Element(root, "A"), "B"), "C");
            Attribute(deep, "x", "");
            Content(root, wxXML_CDATA_SECTION_NODE, "", "raw <b>&amp;</b>");
            Content(root, wxXML_COMMENT_NODE, "", " a note ");
            Content(root, wxXML_PI_NODE, "target", "some data");
            Content(root, wxXML_TEXT_NODE, "", "last");
        },
    };
    // The toolkit takes -1 as no indentation, while 0 still breaks lines but adds no spaces.
    for (int indent : { -1, 0, 1, 2 }) {
        for (std::size_t b = 0; b < sizeof builds / sizeof builds[0]; ++b) {
            wxXmlDocument document;
            wxXmlNode* root = Element(nullptr, "OK");
            document.SetRoot(root);
            document.SetVersion("1.0");
            document.SetFileEncoding("UTF-8");
            builds[b](root);
            std::string ours, toolkit;
            ASSERT_TRUE(XmlDocumentText(document, indent, &ours)) << b;
            ASSERT_TRUE(XmlDocumentTextByToolkit(document, indent, &toolkit)) << b;
            EXPECT_EQ(ours, toolkit) << "document " << b << " indent " << indent;
        }
    }
}

TEST(XmlDocumentText, WritesNodesBeforeTheRootAndLeavesUnknownPartsToTheToolkit)
{
    wxXmlDocument document;
    document.SetRoot(Element(nullptr, "OK"));
    document.SetFileEncoding("UTF-8");
    // A document's node can hold siblings of the root; this comment goes in before it.
    document.GetDocumentNode()->InsertChild(new wxXmlNode(wxXML_COMMENT_NODE, "", "first"), document.GetRoot());
    std::string ours, toolkit;
    ASSERT_TRUE(XmlDocumentText(document, 1, &ours));
    ASSERT_TRUE(XmlDocumentTextByToolkit(document, 1, &toolkit));
    EXPECT_EQ(ours, toolkit);
    // Compared with fixed text as well, so the two writers cannot agree on something unexpected.
    EXPECT_EQ(ours, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--first-->\n<OK/>\n");

    document.SetDoctype(wxXmlDoctype("OK", "ok.dtd"));
    ASSERT_TRUE(XmlDocumentText(document, 1, &ours));
    ASSERT_TRUE(XmlDocumentTextByToolkit(document, 1, &toolkit));
    EXPECT_EQ(ours, toolkit);

    wxXmlDocument empty;
    // The string still holds the document written above, so a failed call has to clear it.
    EXPECT_FALSE(XmlDocumentText(empty, 1, &ours));
    EXPECT_TRUE(ours.empty());
}

TEST(XmlDocumentText, WritesADeepDocumentOnAThreadWithASmallStack)
{
    // The library server's worker threads have stacks of 100 KB; a writer that recursed per
    // level would overrun one long before this depth.
    wxXmlDocument document;
    wxXmlNode* node = Element(nullptr, "OK");
    document.SetRoot(node);
    document.SetVersion("1.0");
    document.SetFileEncoding("UTF-8");
    // Each element becomes the parent of the next, 600 levels down, and every second one gets a
    // text before its child.
    for (int level = 0; level < 600; ++level) {
        node = Element(node, "a");
        if (level % 2)
            Content(node, wxXML_TEXT_NODE, "", "t");
    }
    // Carries the input and the result across the thread. It lives on this function's stack, which
    // is enough because the thread is joined before the function goes on.
    struct Job {
        const wxXmlDocument* document;
        std::string text;
        bool written;
    } job{ &document, std::string(), false };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 100 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes,
                             [](void* data) -> void* {
                                 Job* job = static_cast<Job*>(data);
                                 job->written = XmlDocumentText(*job->document, 1, &job->text);
                                 return nullptr;
                             },
                             &job),
              0);
    // Only after the join may the job's text and flag be read.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    ASSERT_TRUE(job.written);
    std::string toolkit;
    // The toolkit's writer recurses per level, so it runs here on the test's own thread and not on
    // the small stack.
    ASSERT_TRUE(XmlDocumentTextByToolkit(document, 1, &toolkit));
    EXPECT_EQ(job.text, toolkit);
}

} // namespace
