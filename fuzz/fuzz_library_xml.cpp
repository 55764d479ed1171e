// A document of the library page found in the settings folder, and the same bytes sent to be
// stored: whatever they hold, a stored document reads back with the same root, and no document
// deeper than the limit is ever loaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <wx/init.h>
#include <wx/xml/xml.h>

#include "fuzz/fuzz_input_file.h"
#include "library/libraryxmlfile.h"

namespace {

int Depth(const wxXmlNode* node)
{
    int deepest = 0;
    for (; node; node = node->GetNext()) {
        if (node->GetType() != wxXML_ELEMENT_NODE)
            continue;
        int below = 1 + Depth(node->GetChildren());
        if (below > deepest)
            deepest = below;
    }
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wxInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::InputFile(data, size, "xml");
    const QV_Path folder(path.substr(0, path.find_last_of('/')).c_str());

    wxXmlDocument found;
    if (LoadXmlFile(folder, "input.xml", &found) && Depth(found.GetRoot()) > kMaxXmlDepth)
        std::abort();

    // Sent as a request variable: the text ends at its first zero byte.
    const std::string text(std::string(reinterpret_cast<const char*>(data), size).c_str());
    if (StoreXmlText(text.c_str(), folder, "stored.xml")) {
        wxXmlDocument sent, stored;
        if (!ParseLibraryXml(text.data(), text.size(), &sent) || !LoadXmlFile(folder, "stored.xml", &stored)
            || sent.GetRoot()->GetName() != stored.GetRoot()->GetName())
            std::abort();
    }
    return 0;
}
