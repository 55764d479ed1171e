// The folder and category listings of the library page.
#include "library/velmocontentlibrarycommands.h"

#include "framework/core/streams/directoryiterator.h"
#include "library/contentlibraryconnection.h"
#include "library/librarycategory.h"
#include "library/libraryentry.h"
#include "library/libraryfolder.h"
#include "library/xmlchildappender.h"

#include <wx/xml/xml.h>

#include <string>

// Answers the page's requests to list a folder or a category with an XML reply. Both scans resolve
// the library root, check that the wanted folder lies inside it, then walk the directory under
// fScanLock and append elements to the reply root. A folder scan hands each name to
// MakeLibraryEntry, while a category scan keeps folders only. The lock is released before the
// reply is sent, so a slow connection does not hold up another scan.
std::string VelmoContentLibraryCommands::ResolvedLibraryFolder()
{
    std::string resolved;
    BString library = GetRootFolder();
    if (Platform::ResolvePath(library.c_str(), &resolved) != Platform::PATH_FOLDER)
        resolved.clear();
    return resolved;
}

void VelmoContentLibraryCommands::ScanFolder(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    BString id = connection->GetVar("id");
    wxXmlDocument document;
    wxXmlNode* root = NewReplyRoot(document, "scanFolder");
    root->AddAttribute("id", wxString::FromUTF8(id.c_str()));

    fScanLock.Lock();
    bool listed = false;
    // Only folders of the user library are listed; an empty id or one that leads out of the
    // library, also through a link, lists nothing.
    std::string library = ResolvedLibraryFolder();
    if (ResolveInsideFolder(id.c_str(), library, nullptr) == Platform::PATH_FOLDER) {
        QV_Path folder(id.c_str());
        DirectoryIterator listing(folder.Buffer());
        XmlChildAppender entries(root);
        while (const char* name = listing.Next()) {
            // Set as soon as the iterator returns a name: a folder with two names gets two Append
            // calls and no marker, while an empty or refused folder gets just the marker.
            listed = true;
            entries.Append(MakeLibraryEntry(folder, name, library, fImageFolder, true));
        }
    }
    if (!listed)
        root->AddChild(MakeEmptyMarker());
    fScanLock.Unlock();
    SendXmlReply(connection, document);
}

void VelmoContentLibraryCommands::ScanCategory(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    BString id = connection->GetVar("id");
    QV_Path library(GetRootFolder().c_str());
    wxXmlDocument document;
    wxXmlNode* root;
    QV_Path folder;
    // This id maps to the Favorites folder, and its reply has its own root name and no id
    // attribute.
    if (id == "Collections") {
        root = NewReplyRoot(document, "scanFavorites");
        if (!library.IsEmpty()) {
            folder = QV_Path::Joined(library.Buffer(), "Favorites");
            // A missing Favorites folder is created before the listing. If it still does not
            // resolve to a folder, the check below lists nothing.
            if (Platform::ResolvePath(folder.Buffer(), nullptr) != Platform::PATH_FOLDER)
                folder.CreateFolder();
        }
    } else {
        root = NewReplyRoot(document, "scanFolder");
        root->AddAttribute("id", wxString::FromUTF8(id.c_str()));
        // The library root is the fallback, so an id without a category folder lists the root's
        // own folders.
        folder = library;
        const char* categoryFolder = CategoryFolderName(id.c_str());
        if (!library.IsEmpty() && categoryFolder)
            folder = QV_Path::Joined(library.Buffer(), categoryFolder);
    }

    fScanLock.Lock();
    std::string resolvedLibrary = ResolvedLibraryFolder();
    if (ResolveInsideFolder(folder.Buffer(), resolvedLibrary, nullptr) == Platform::PATH_FOLDER) {
        DirectoryIterator listing(folder.Buffer());
        XmlChildAppender folders(root);
        while (const char* name = listing.Next()) {
            QV_Path path = QV_Path::Joined(folder.Buffer(), name);
            // Files and links that lead out of the library are skipped, and no marker is added
            // when nothing remains.
            if (LibraryEntryKind(path, resolvedLibrary) == Platform::PATH_FOLDER)
                folders.Append(MakeFolderElement(path, false));
        }
    }
    fScanLock.Unlock();
    SendXmlReply(connection, document);
}
