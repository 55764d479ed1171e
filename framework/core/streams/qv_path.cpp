// QV_Path: folder, name and extension parts, MIME types, files, folders and shortcuts.
#include "framework/core/streams/qv_path.h"

#include "framework/core/text/utf_conversion.h"
#include "platform/system/platform_file.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct MimeEntry {
    const char* extension;
    const char* type;
};

const MimeEntry kMimeTypes[] = {
    { "txt", "text/plain" },
    { "velm", "application/x-vnd.qv_kavodoc" },
    { "kavo", "application/x-vnd.qv_kavodoc" },
    { "gif", "image/gif" },
    { "jpg", "image/jpeg" },
    { "jpeg", "image/jpeg" },
    { "png", "image/png" },
    { "tga", "image/x-targa" },
    { "bmp", "image/x-bmp" },
    { "tif", "image/tiff" },
    { "tiff", "image/tiff" },
    { "psd", "image/x-photoshop" },
    { "mov", "video/quicktime" },
    { "qt", "video/quicktime" },
    { "mpg", "video/mpeg" },
    { "mpeg", "video/mpeg" },
    { "mp4", "video/mpeg" },
    { "m4v", "video/mpeg" },
    { "avi", "video/x-msvideo" },
    { "wav", "audio/x-wav" },
    { "au", "audio/basic" },
    { "snd", "audio/basic" },
    { "aif", "audio/x-aiff" },
    { "aiff", "audio/x-aiff" },
    { "aifc", "audio/x-aiff" },
    { "mp3", "audio/mpeg" },
    { "m4a", "audio/mpeg" },
    { "m4p", "audio/mpeg" },
    { "m4b", "audio/mpeg" },
    { "mid", "audio/mid" },
    { "midi", "audio/mid" },
};

int32_t LastSeparator(const QV_String& path)
{
    const char* text = path.Buffer();
    for (int32_t i = path.Length() - 1; i >= 0; --i) {
        if (IsPathSeparator(text[i]))
            return i;
    }
    return -1;
}

// Paths reach the system only when they are legal UTF-8: an unconvertible name fails
// instead of turning into an empty name (which would mean the current folder).
const char* SystemPath(const QV_String& path)
{
    if (path.IsEmpty() || !IsConvertibleUtf8(path.Buffer()))
        return nullptr;
    return path.Buffer();
}

} // namespace

bool IsPathSeparator(char ch)
{
    return ch == '/' || ch == '\\';
}

void QV_Path::ConvertSlashes()
{
    QV_String converted;
    converted.Reserve(Length());
    for (const char* p = Buffer(); *p; ++p)
        converted.AppendChar(*p == '\\' ? Platform::kPathSeparator : *p);
    Set(converted.Buffer());
}

QV_String QV_Path::Folder() const
{
    int32_t at = LastSeparator(*this);
    return at < 0 ? QV_String() : Mid(0, at);
}

void QV_Path::AppendComponent(const char* name)
{
    if (!name)
        return;
    if (!IsEmpty() && !IsPathSeparator(Buffer()[Length() - 1]) && !IsPathSeparator(name[0]))
        AppendChar(Platform::kPathSeparator);
    Append(name);
}

QV_String QV_Path::FileName() const
{
    int32_t at = LastSeparator(*this);
    return at < 0 ? QV_String() : Mid(at + 1, Length());
}

QV_String QV_Path::BaseName() const
{
    int32_t at = LastSeparator(*this);
    QV_String name = at < 0 ? QV_String(*this) : Mid(at + 1, Length());
    int32_t dot = name.FindLast('.');
    return dot < 0 ? name : name.Mid(0, dot);
}

QV_String QV_Path::Extension() const
{
    int32_t dot = FindLast('.');
    if (dot < 0 || dot < LastSeparator(*this))
        return QV_String();
    QV_String extension = Mid(dot + 1, Length());
    extension.ToLower();
    return extension;
}

QV_String QV_Path::GetMimeType() const
{
    // The text after the last '.' of the whole path: a dot in a folder name gives no match.
    QV_String extension = AfterLast('.');
    extension.ToLower();
    if (IsShortcut())
        extension = QV_Path(ResolveShortcut()).Extension();
    for (const MimeEntry& entry : kMimeTypes) {
        if (extension == entry.extension)
            return QV_String(entry.type);
    }
    return QV_String("application/octet-stream");
}

QV_String QV_Path::MimeCategory() const
{
    return GetMimeType().BeforeFirst('/');
}

bool QV_Path::Exists() const
{
    std::FILE* file = Platform::OpenFile(SystemPath(*this), "r");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

bool QV_Path::CopyTo(const char* destination) const
{
    if (!destination || !SystemPath(QV_String(destination)))
        return false;
    if (*this == destination)
        return Platform::IsReadableRegularFile(SystemPath(*this));
    std::FILE* source = Platform::OpenFile(SystemPath(*this), "rb");
    if (!source)
        return false;
    std::vector<char> data;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), source)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    // A source that could not be read to its end is not copied in part.
    bool readWhole = !std::ferror(source);
    std::fclose(source);
    if (!readWhole)
        return false;
    // The copy goes to a file beside the destination and replaces it only once written whole,
    // so a copy that fails half way (a full disk) leaves an existing destination as it was.
    QV_String temporary(destination);
    temporary.Append(".tmp");
    if (*this == temporary)
        temporary.Append("~");
    std::FILE* target = Platform::CreateFreshFile(temporary.Buffer(), "wb");
    if (!target)
        return false;
    bool written = data.empty() || std::fwrite(data.data(), 1, data.size(), target) == data.size();
    written = std::fclose(target) == 0 && written;
    if (written && Platform::ReplaceFile(temporary.Buffer(), destination))
        return true;
    Platform::RemoveFile(temporary.Buffer());
    return false;
}

void QV_Path::CreateFolder() const
{
    Platform::CreateFolder(SystemPath(*this));
}

bool QV_Path::IsShortcut() const
{
    return Extension() == "lnk";
}

QV_Path QV_Path::ResolveShortcut() const
{
    if (!IsShortcut())
        return *this;
    char target[4096];
    if (!Platform::ReadSymbolicLink(SystemPath(*this), target, sizeof(target)))
        return *this;
    QV_Path resolved(target);
    if (!IsPathSeparator(target[0])) {
        // A relative link target counts from the folder that holds the link.
        QV_Path folder(Folder());
        if (!folder.IsEmpty()) {
            folder.AppendComponent(target);
            resolved = folder;
        }
    }
    return resolved;
}

int QV_Path::CreateShortcut(const char* shortcutPath) const
{
    const char* target = SystemPath(*this);
    if (!target || !shortcutPath || !IsConvertibleUtf8(shortcutPath))
        return -5;
    return Platform::CreateSymbolicLink(target, shortcutPath) ? 0 : -5;
}
