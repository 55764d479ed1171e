// The library page's search, one folder a step, and its search-parameter filter.
#include "library/velmocontentlibrarycommands.h"

#include "framework/core/streams/directoryiterator.h"
#include "library/contentlibraryconnection.h"
#include "library/librarycategory.h"
#include "library/libraryentry.h"
#include "library/libraryfolder.h"
#include "library/xmlchildappender.h"

#include <wx/xml/xml.h>

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Every entry's name is compared with every word; a key pasted with thousands of words would
// make each step take minutes, so words past this many are not used.
const std::size_t kMaxSearchWords = 64;

const char kSoftwareLabel[] = "<label>software</label>";
const char kSoftwareValues[] = "<values>Velmo Studio~Velmo Studio</values>";

// The pieces of text between the separators, empty pieces skipped: a leading, trailing or
// doubled separator ends nothing.
std::vector<std::string> SplitSkippingEmpty(const char* text, char separator)
{
    std::vector<std::string> pieces;
    const char* start = text;
    for (const char* at = text;; ++at) {
        if (*at == separator || *at == 0) {
            if (at > start)
                pieces.emplace_back(start, static_cast<std::size_t>(at - start));
            if (*at == 0)
                break;
            start = at + 1;
        }
    }
    return pieces;
}

bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\v' || ch == '\f';
}

// Whether the line, trimmed and lower-cased (ASCII), is the software parameter's label.
bool IsSoftwareLabel(const char* line, std::size_t length)
{
    const char* end = line + length;
    while (line < end && IsBlank(*line))
        ++line;
    while (end > line && IsBlank(end[-1]))
        --end;
    const std::size_t labelLength = sizeof kSoftwareLabel - 1;
    if (static_cast<std::size_t>(end - line) != labelLength)
        return false;
    for (std::size_t i = 0; i < labelLength; ++i) {
        char ch = line[i];
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
        if (ch != kSoftwareLabel[i])
            return false;
    }
    return true;
}

// Each line followed by "\n"; the line after a software label becomes the program's values. A
// line ends at a line feed, a carriage return, or a carriage return and a line feed together.
std::string FilterParamsText(const char* text)
{
    std::string out;
    bool replaceNext = false;
    const char* line = text;
    while (*line) {
        const char* end = line + std::strcspn(line, "\r\n");
        std::size_t length = static_cast<std::size_t>(end - line);
        if (replaceNext) {
            replaceNext = false;
        } else {
            out.append(line, length);
            out += '\n';
            if (IsSoftwareLabel(line, length)) {
                out += kSoftwareValues;
                out += '\n';
                replaceNext = true;
            }
        }
        if (*end == '\r' && end[1] == '\n')
            ++end;
        line = *end ? end + 1 : end;
    }
    return out;
}

} // namespace

void VelmoContentLibraryCommands::Search(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    fSearchLock.Lock();
    EndSearch();
    BString key = connection->GetVar("key");
    BString categoryIds = connection->GetVar("categoryIds");
    std::unordered_set<std::string> words;
    for (std::string& word : SplitSkippingEmpty(key.c_str(), ' ')) {
        QV_String* term = new QV_String(word.c_str());
        term->ToLower();
        if (words.size() >= kMaxSearchWords || !words.insert(term->Buffer()).second) {
            delete term;
            continue;
        }
        fSearchTerms.Add(term);
    }

    // The search stays inside the library: its folders and every link are resolved first.
    BString root = GetRootFolder();
    std::string library = ResolvedLibraryFolder();
    bool namedCategory = false;
    for (const std::string& id : SplitSkippingEmpty(categoryIds.c_str(), ',')) {
        const char* folder = CategoryFolderName(id.c_str());
        if (!folder)
            continue;
        namedCategory = true;
        QueueSearchFolder(QV_Path::Joined(root.c_str(), folder), library);
    }
    if (!namedCategory)
        QueueSearchFolder(QV_Path(root.c_str()), library);
    fListingIndex = 0;
    fSearching = true;
    fSearchLock.Unlock();
    ContinueSearch(connection);
}

void VelmoContentLibraryCommands::ContinueSearch(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    fSearchLock.Lock();
    wxXmlDocument document;
    wxXmlNode* root = NewReplyRoot(document, "search");
    if (fSearching) {
        if (fListingIndex < fListings.CountItems()) {
            QV_Path* folder = static_cast<QV_Path*>(fListings.ItemAt(fListingIndex));
            fListings.ItemAt(fListingIndex) = nullptr;
            ++fListingIndex;
            SearchFolder(*folder, ResolvedLibraryFolder(), root);
            delete folder;
        }
        if (fListingIndex >= fListings.CountItems())
            EndSearch();
    }
    root->AddAttribute("more", fSearching ? "true" : "false");
    // The reply lock is taken inside the search lock, never the other way round.
    SendXmlReply(connection, document);
    fSearchLock.Unlock();
}

void VelmoContentLibraryCommands::CancelSearch(ContentLibraryConnection* connection)
{
    fSearchLock.Lock();
    EndSearch();
    fSearchLock.Unlock();
    if (!connection)
        return;
    wxXmlDocument document;
    NewReplyRoot(document, "cancelSearch");
    SendXmlReply(connection, document);
}

void VelmoContentLibraryCommands::FilterSearchParams(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    BString params = connection->GetVar("params");
    std::string text = FilterParamsText(params.c_str());
    connection->WriteXmlHeader();
    connection->WriteText(text.c_str());
}

void VelmoContentLibraryCommands::EndSearch()
{
    fSearching = false;
    for (int32_t i = 0; i < fSearchTerms.CountItems(); ++i)
        delete static_cast<QV_String*>(fSearchTerms.ItemAt(i));
    fSearchTerms.fCount = 0;
    for (int32_t i = 0; i < fListings.CountItems(); ++i)
        delete static_cast<QV_Path*>(fListings.ItemAt(i));
    fListings.fCount = 0;
    fListingIndex = 0;
    fSearchedFolders.clear();
}

void VelmoContentLibraryCommands::QueueSearchFolder(const QV_Path& folder, const std::string& library)
{
    std::string resolved;
    if (ResolveInsideFolder(folder.Buffer(), library, &resolved) != Platform::PATH_FOLDER)
        return;
    if (fSearchedFolders.insert(resolved).second)
        fListings.Add(new QV_Path(folder));
}

void VelmoContentLibraryCommands::SearchFolder(const QV_Path& folder, const std::string& library, wxXmlNode* root)
{
    // Checked again at its step: a link may have been turned elsewhere since it was queued.
    if (ResolveInsideFolder(folder.Buffer(), library, nullptr) != Platform::PATH_FOLDER)
        return;
    DirectoryIterator listing(folder.Buffer());
    XmlChildAppender results(root);
    while (const char* name = listing.Next()) {
        bool matches = MatchesSearch(name);
        QV_Path path = QV_Path::Joined(folder.Buffer(), name);
        switch (LibraryEntryKind(path, library)) {
        case Platform::PATH_FOLDER:
            // A matching folder is a result, and what it holds is not searched.
            if (matches)
                results.Append(MakeFolderElement(path, false));
            else
                QueueSearchFolder(path, library);
            break;
        case Platform::PATH_FILE:
            if (matches)
                results.Append(MakeLibraryItem(path, fImageFolder, THUMBNAIL_FOR_SEARCH));
            break;
        default:
            break; // nothing, or a link out of the library
        }
    }
}

bool VelmoContentLibraryCommands::MatchesSearch(const char* name) const
{
    if (fSearchTerms.CountItems() == 0)
        return false;
    QV_String lower(name);
    lower.ToLower();
    for (int32_t i = 0; i < fSearchTerms.CountItems(); ++i) {
        if (lower.Contains(static_cast<const QV_String*>(fSearchTerms.ItemAt(i))->Buffer()))
            return true;
    }
    return false;
}
