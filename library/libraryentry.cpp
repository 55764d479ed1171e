// The entry rules of the library's listings: which entries show, as what, with which label and
// thumbnail.
#include "library/libraryentry.h"

#include "framework/core/text/localize.h"
#include "library/libraryfolder.h"
#include "library/xmlelement.h"

#include <wx/xml/xml.h>

namespace {

const char kDocumentType[] = "application/x-vnd.qv_kavodoc";
// A PNG beside an entry of one of these kinds is that entry's picture.
const char* const kPictureOwners[] = { ".velm", ".kavo", ".mov", ".avi", ".jpg" };

QV_Path WithSuffix(const QV_Path& base, const char* suffix)
{
    QV_Path path(base);
    path.Append(suffix);
    return path;
}

bool IsPictureOfAnotherEntry(const QV_Path& path, const QV_Path& base)
{
    for (const char* owner : kPictureOwners) {
        if (WithSuffix(base, owner).Exists())
            return true;
    }
    QV_Path shortcut = WithSuffix(base, ".lnk");
    return shortcut.Exists() && shortcut != path;
}

} // namespace

QV_Path DefaultThumbnail(const QV_String& type, const QV_Path& path, const QV_Path& pictureFolder)
{
    const QV_String category = type.BeforeFirst('/');
    if (type == kDocumentType || category == "video")
        return QV_Path::Joined(pictureFolder.Buffer(), "DocumentIcon.png");
    if (category == "audio")
        return QV_Path::Joined(pictureFolder.Buffer(), "AudioIcon.png");
    if (category == "image")
        return path;
    return QV_Path();
}

wxXmlNode* MakeLibraryItem(const QV_Path& path, const QV_Path& pictureFolder, LibraryThumbnailRule rule)
{
    // The type is looked up once: for a shortcut that reads the link.
    QV_String type = path.GetMimeType();
    QV_String category = type.BeforeFirst('/');
    QV_Path base = QV_Path::Joined(path.Folder().Buffer(), path.BaseName().Buffer());
    QV_Path thumbnail = DefaultThumbnail(type, path, pictureFolder);
    if (thumbnail.IsEmpty())
        return nullptr;
    if (type == "image/png" && IsPictureOfAnotherEntry(path, base))
        return nullptr;
    bool besidePicture = rule == THUMBNAIL_FOR_SEARCH ? category != "image" : type != "image/png";
    if (besidePicture) {
        QV_Path picture = WithSuffix(base, ".png");
        if (picture.Exists())
            thumbnail = picture;
    }
    if (thumbnail.IsShortcut())
        thumbnail = thumbnail.ResolveShortcut();
    QV_String label = path.IsShortcut() ? QV_Path(path.ResolveShortcut()).BaseName() : path.BaseName();

    wxXmlNode* item = NewElement("Item");
    AddAttribute(item, "id", path);
    AddAttribute(item, "label", label);
    AddAttribute(item, "segmentId", QV_String());
    AddAttribute(item, "thumbnail", thumbnail);
    AddAttribute(item, "details", QV_String());
    return item;
}

Platform::PathKind LibraryEntryKind(const QV_Path& path, const std::string& library)
{
    // Only a link can lead out of the folder it lies in; everything else needs no resolving.
    bool isLink = false;
    Platform::PathKind kind = Platform::FileKind(path.Buffer(), &isLink);
    return isLink ? ResolveInsideFolder(path.Buffer(), library, nullptr) : kind;
}

wxXmlNode* MakeFolderElement(const QV_Path& path, bool withDetails)
{
    wxXmlNode* element = NewElement("Folder");
    AddAttribute(element, "id", path);
    AddAttribute(element, "label", path.FileName());
    if (withDetails) {
        AddAttribute(element, "segmentId", QV_String());
        AddAttribute(element, "thumbnail", QV_String());
    }
    return element;
}

wxXmlNode* MakeLibraryEntry(const QV_Path& folder, const char* name, const std::string& library,
                            const QV_Path& pictureFolder, bool withDetails)
{
    QV_Path path = QV_Path::Joined(folder.Buffer(), name);
    // Judged by what the entry is, not by its name: a folder may hold a dot ("Set.2") and a
    // file may have no extension ("README").
    switch (LibraryEntryKind(path, library)) {
    case Platform::PATH_FOLDER:
        return MakeFolderElement(path, withDetails);
    case Platform::PATH_FILE:
        return MakeLibraryItem(path, pictureFolder, THUMBNAIL_FOR_LISTING);
    default:
        return nullptr;
    }
}

wxXmlNode* MakeEmptyMarker()
{
    wxXmlNode* marker = NewElement("Item");
    AddAttribute(marker, "label", QV_String(Localize("/Library/Empty=<< empty >>")));
    return marker;
}
