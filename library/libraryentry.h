// How a listing of the library shows one entry of a folder.
#pragma once

#include "framework/core/streams/qv_path.h"
#include "platform/system/platform_desktop.h"

#include <string>

class wxXmlNode;

// The element for the entry name of folder (a folder of the library), or null when it is left
// out. What the entry is
// decides, links followed: an entry that leads out of library (the library folder, resolved)
// is left out; a folder is a "Folder" with "id" and "label", and with withDetails also an
// empty "segmentId" and "thumbnail"; a document, movie, sound or picture file is an "Item"
// with "id", "label", "segmentId", "thumbnail" and "details"; anything else is left out, and
// so is a PNG picture that is the thumbnail of another entry. The default thumbnails
// ("DocumentIcon.png", "AudioIcon.png") lie in pictureFolder.
wxXmlNode* MakeLibraryEntry(const QV_Path& folder, const char* name, const std::string& library,
                            const QV_Path& pictureFolder, bool withDetails);

// Where an item looks for a ".png" picture beside it: a listing for every item but a PNG picture,
// a search only for items that are no picture (a JPEG then keeps itself as its thumbnail).
enum LibraryThumbnailRule { THUMBNAIL_FOR_LISTING, THUMBNAIL_FOR_SEARCH };

// The thumbnail the file at path has by its MIME type alone: "DocumentIcon.png" of pictureFolder
// for a document or a movie, "AudioIcon.png" of it for a sound, the picture itself for a
// picture; empty for any other type.
QV_Path DefaultThumbnail(const QV_String& type, const QV_Path& path, const QV_Path& pictureFolder);

// The "Item" of the file at path (a document, movie, sound or picture), or null when it is left
// out: any other type, and a PNG picture that is the thumbnail of another entry.
wxXmlNode* MakeLibraryItem(const QV_Path& path, const QV_Path& pictureFolder, LibraryThumbnailRule rule);

// The kind of the entry at path, which lies in a folder of library (the library folder,
// resolved): a link is followed only when it stays inside library, else PATH_MISSING.
Platform::PathKind LibraryEntryKind(const QV_Path& path, const std::string& library);

// The Folder element of a folder path: "id" and "label", and with withDetails the two empty
// attributes.
wxXmlNode* MakeFolderElement(const QV_Path& path, bool withDetails);

// The "Item" that stands for an empty listing: its only attribute, "label", is "<< empty >>".
wxXmlNode* MakeEmptyMarker();
