// The font list: TrueType files of the font folder or of fontconfig, by their first faces' names.
#include "lib_kavo/import/fontlist.h"

#include <cstring>
#include <memory>

#include "framework/core/application/qv_app.h"
#include "framework/core/streams/directoryiterator.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/text/qv_string.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/fonts/systemfonts.h"
#include "platform/system/platform_file.h"

namespace {

// Builds one shared list of fonts and answers lookups by index or by name from it. FillFontList
// picks the source, and each candidate passes the extension check, the regular-file check and a
// trial opening before its strings are stored. No font stays open in the list; FindFont opens the
// file again from the stored path. The count and the index lookups do not fill the list
// themselves, so FillFontList or FontListNames has to run before them.
struct FontEntry {
    std::string path;
    std::string file;
    std::string name;
};

// Filled on the user-interface thread, once per run.
struct FontList {
    std::vector<FontEntry> entries;
    bool filled = false;
};

FontList& TheList()
{
    static FontList list;
    return list;
}

const char* BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

bool IsTrueTypeName(const char* path)
{
    // The last dot of the whole path is taken. For "/a.b/font" the extension becomes "b/font",
    // which matches neither name.
    const char* dot = std::strrchr(path, '.');
    QV_String extension(dot ? dot + 1 : "");
    extension.ToLower();
    return extension == "ttf" || extension == "ttc";
}

// Only regular files reach FreeType: a folder, device or pipe named like a font is skipped.
QV_Font* OpenFirstFace(const std::string& path)
{
    if (!Platform::IsReadableRegularFile(path.c_str()))
        return nullptr;
    return QV_Font::OpenTrueType(path.c_str(), 0);
}

void AddFile(FontList& list, const std::string& path, const char* fileName)
{
    if (!IsTrueTypeName(path.c_str()))
        return;
    // The font is opened just to read its name and is freed on return.
    std::unique_ptr<QV_Font> font(OpenFirstFace(path));
    if (!font)
        return;
    list.entries.push_back(FontEntry{path, fileName, font->FontName().Buffer()});
}

void AddFolder(FontList& list, const QV_String& folder)
{
    DirectoryIterator entries(folder.Buffer());
    while (const char* name = entries.Next()) {
        std::string path = folder.Buffer();
        // path.back() needs a folder that is not empty, which FillFontList checks before it calls.
        if (!IsPathSeparator(path.back()) && !IsPathSeparator(name[0]))
            path += '/';
        path += name;
        AddFile(list, path, name);
    }
}

const FontEntry* EntryAt(int32_t i)
{
    const FontList& list = TheList();
    if (i < 0 || i >= static_cast<int32_t>(list.entries.size()))
        return nullptr;
    return &list.entries[static_cast<size_t>(i)];
}

} // namespace

void FillFontList()
{
    FontList& list = TheList();
    if (list.filled)
        return;
    list.entries.clear();
    QV_String folder;
    if (gApp && gApp->fUserSettings.GetStringCopy("FontDir", folder) && !folder.IsEmpty()) {
        AddFolder(list, folder);
    } else {
        for (const std::string& path : SystemTrueTypeFiles())
            AddFile(list, path, BaseName(path));
    }
    // Set even when nothing was found, so an empty list is not searched for again.
    list.filled = true;
}

int32_t FontListCount()
{
    return static_cast<int32_t>(TheList().entries.size());
}

const char* FontListName(int32_t i)
{
    // The returned text belongs to the entry and must not be freed by the caller.
    const FontEntry* entry = EntryAt(i);
    return entry ? entry->name.c_str() : "";
}

const char* FontListFile(int32_t i)
{
    const FontEntry* entry = EntryAt(i);
    return entry ? entry->file.c_str() : "";
}

void FontListNames(std::vector<std::string>& names)
{
    FillFontList();
    for (const FontEntry& entry : TheList().entries)
        names.push_back(entry.name);
}

QV_Font* FindFont(const char* name)
{
    if (!name)
        return nullptr;
    FillFontList();
    // When two files share a display name, the first in list order is used, even if it no longer
    // opens and a later one would.
    for (const FontEntry& entry : TheList().entries) {
        if (entry.name == name)
            return OpenFirstFace(entry.path);
    }
    return nullptr;
}
