// The page's XML files: checked parsing, the two-step replacement and the read that completes it.
#include "library/libraryxmlfile.h"

#include "library/xmltext.h"
#include "platform/system/platform_file.h"

#include <expat.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct DepthCheck {
    XML_Parser parser;
    int depth;
    bool refused;
};

void Refuse(DepthCheck* check)
{
    check->refused = true;
    XML_StopParser(check->parser, XML_FALSE);
}

void XMLCALL StartElement(void* data, const XML_Char*, const XML_Char**)
{
    DepthCheck* check = static_cast<DepthCheck*>(data);
    if (++check->depth > kMaxXmlDepth)
        Refuse(check);
}

void XMLCALL EndElement(void* data, const XML_Char*)
{
    --static_cast<DepthCheck*>(data)->depth;
}

void XMLCALL EntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                               const XML_Char*, const XML_Char*, const XML_Char*)
{
    Refuse(static_cast<DepthCheck*>(data));
}

// A pass of the same parser the toolkit uses, before the toolkit builds its tree: declarations
// of entities stop it at once, before any could be expanded.
bool PassesLimits(const char* bytes, std::size_t count)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
        return false;
    DepthCheck check{ parser, 0, false };
    XML_SetUserData(parser, &check);
    XML_SetElementHandler(parser, StartElement, EndElement);
    XML_SetEntityDeclHandler(parser, EntityDeclaration);
    bool parsed = XML_Parse(parser, bytes, static_cast<int>(count), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed && !check.refused;
}

QV_Path WithSuffix(const QV_Path& path, const char* suffix)
{
    QV_Path result(path);
    result.Append(suffix);
    return result;
}


bool ParseFile(const QV_Path& path, wxXmlDocument* document)
{
    std::string bytes;
    return Platform::ReadWholeFile(path.Buffer(), bytes, kMaxXmlFileBytes) && ParseLibraryXml(bytes.data(), bytes.size(), document);
}

bool WriteWholeFile(const QV_Path& path, const std::string& bytes)
{
    std::FILE* file = Platform::CreateFreshFile(path.Buffer(), "wb");
    if (!file)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fclose(file) == 0 && written;
    return written;
}

} // namespace

bool IsPageFileName(const char* name)
{
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    if (std::strpbrk(name, "/\\:"))
        return false;
    std::size_t length = std::strlen(name);
    const char extension[] = ".xml";
    const std::size_t extensionLength = sizeof extension - 1;
    if (length <= extensionLength)
        return false;
    for (std::size_t i = 0; i < extensionLength; ++i) {
        char ch = name[length - extensionLength + i];
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
        if (ch != extension[i])
            return false;
    }
    return true;
}

bool ParseLibraryXml(const char* bytes, std::size_t count, wxXmlDocument* document)
{
    if (!bytes || count == 0 || count > kMaxXmlFileBytes || !PassesLimits(bytes, count))
        return false;
    // The toolkit reports a parse error as a log message; the refusal is the answer here.
    wxLogNull quiet;
    wxMemoryInputStream in(bytes, count);
    return document->Load(in, "UTF-8") && document->GetRoot();
}

bool StoreXmlText(const char* text, const QV_Path& folder, const char* fileName)
{
    if (!text || folder.IsEmpty() || !fileName || !*fileName)
        return false;
    wxXmlDocument document;
    if (!ParseLibraryXml(text, std::strlen(text), &document))
        return false;
    document.SetVersion("1.0");
    document.SetFileEncoding("UTF-8");
    std::string bytes;
    if (!XmlDocumentText(document, 1, &bytes) || bytes.size() > kMaxXmlFileBytes)
        return false;
    // Only a text that reads back as the same document is stored: a name the toolkit writes in
    // another form than it read (or beyond a limit) would otherwise come back as another one.
    wxXmlDocument stored;
    if (!ParseLibraryXml(bytes.data(), bytes.size(), &stored) ||
        stored.GetRoot()->GetName() != document.GetRoot()->GetName())
        return false;
    QV_Path target = QV_Path::Joined(folder.Buffer(), fileName);
    QV_Path writing = WithSuffix(target, ".writing");
    QV_Path complete = WithSuffix(target, ".new");
    // Each rename follows a flush, so after a power cut the name holds a whole file.
    if (!WriteWholeFile(writing, bytes) || !Platform::ReplaceFile(writing.Buffer(), complete.Buffer())) {
        Platform::RemoveFile(writing.Buffer());
        return false;
    }
    return Platform::ReplaceFile(complete.Buffer(), target.Buffer());
}

bool LoadXmlFile(const QV_Path& folder, const char* fileName, wxXmlDocument* document)
{
    if (folder.IsEmpty() || !fileName || !*fileName)
        return false;
    QV_Path target = QV_Path::Joined(folder.Buffer(), fileName);
    QV_Path complete = WithSuffix(target, ".new");
    // Only a whole document completes the replacement: an empty or cut ".new" left by an
    // earlier crash must not take the place of a good file.
    if (Platform::IsReadableRegularFile(complete.Buffer())) {
        wxXmlDocument newer;
        if (ParseFile(complete, &newer))
            Platform::ReplaceFile(complete.Buffer(), target.Buffer());
    }
    return ParseFile(target, document);
}
