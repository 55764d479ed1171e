// The paths of older documents: the quoted text and the rule for names beside the document.
#include "legacy/legacypath.h"

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_iostream.h"
#include "framework/core/streams/qv_path.h"

namespace kavo_v4 {

namespace {

// 255 characters at most; the quoted reader refuses a text that fills its buffer but one byte.
constexpr int32_t kPathBufferSize = 257;

bool IsBesideTheDocument(const QV_String& text)
{
    return !text.IsEmpty() && text.FindFirst('\\') < 0 && text.Buffer()[0] != '/';
}

} // namespace

bool ReadLegacyPath(QV_IoStream& stream, QV_Path& path)
{
    char text[kPathBufferSize];
    if (!stream.ReadQuoted(kPathBufferSize, text))
        return false;
    path = text;
    const QV_FileStream* file = stream.IsFileStream() ? dynamic_cast<const QV_FileStream*>(&stream) : nullptr;
    if (file && IsBesideTheDocument(path)) {
        QV_Path joined(QV_Path(file->Path()).Folder());
        joined.AppendComponent(text);
        path = joined;
    }
    return true;
}

} // namespace kavo_v4
