// KavoDoc: gathering every media file of the document into one folder, with names that do not clash.
#include "lib_kavo/document/kavodoc.h"

#include <cstdio>
#include <cstring>

#include "framework/core/streams/qv_path.h"
#include "framework/core/text/localize.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/styles/k_style.h"
#include "platform/system/platform_file.h"

namespace {

QV_String* TableString(const QV_ArrayList& table, int32_t index)
{
    return static_cast<QV_String*>(table.ItemAt(index));
}

// A name that stays in the folder it is joined to.
bool IsPlainFileName(const QV_String& name)
{
    const char* text = name.Buffer();
    return text[0] && std::strcmp(text, ".") != 0 && std::strcmp(text, "..") != 0 && !std::strchr(text, '/')
           && !std::strchr(text, '\\');
}

// Whether both files open and hold the same bytes.
bool SameFileContents(const char* first, const char* second)
{
    std::FILE* a = Platform::OpenFile(first, "rb");
    std::FILE* b = Platform::OpenFile(second, "rb");
    bool same = a && b;
    char chunkA[16384], chunkB[16384];
    while (same) {
        const size_t readA = std::fread(chunkA, 1, sizeof(chunkA), a);
        const size_t readB = std::fread(chunkB, 1, sizeof(chunkB), b);
        same = readA == readB && std::memcmp(chunkA, chunkB, readA) == 0;
        if (readA < sizeof(chunkA))
            break;
    }
    same = same && !std::ferror(a) && !std::ferror(b);
    if (a)
        std::fclose(a);
    if (b)
        std::fclose(b);
    return same;
}

// Without a document to keep the names apart: the source's own name, or base_2.ext,
// base_3.ext ... while a file of that name other than a copy of the source is in the folder.
QV_String UnusedFileName(const QV_Path& folder, const QV_Path& source)
{
    QV_String name = source.FileName();
    if (name.IsEmpty())
        name = source;
    for (int32_t n = 2; IsPlainFileName(name); ++n) {
        QV_Path candidate(folder);
        candidate.AppendComponent(name.Buffer());
        if (!candidate.Exists() || SameFileContents(candidate.Buffer(), source.Buffer()))
            break;
        name = KavoDoc::NumberedMediaName(source, n);
    }
    return name;
}

} // namespace

void KavoDoc::GatherMedia(const char* folder)
{
    if (folder && folder[0]) {
        for (KavoLayer* layer : fLayers)
            layer->GatherMedia(folder);
        const QV_Path target(folder);
        for (K_Style* style : fStyles) {
            for (K_ShapeStyle* effect : {style->fFillEffect1, style->fFillEffect2, style->fLineEffect}) {
                if (effect)
                    effect->GatherMedia(this, target);
            }
        }
    }
    ClearGatheredFiles();
}

void KavoDoc::ClearGatheredFiles()
{
    for (int32_t i = 0; i < fGatheredFiles.CountItems(); ++i)
        delete TableString(fGatheredFiles, i);
    fGatheredFiles.fCount = 0;
}

bool KavoDoc::IsGatheredName(const QV_String& name) const
{
    for (int32_t i = 1; i < fGatheredFiles.CountItems(); i += 2) {
        if (*TableString(fGatheredFiles, i) == name.Buffer())
            return true;
    }
    return false;
}

void KavoDoc::GatherMediaFile(const char* folder, const char* source, QV_String& name)
{
    const QV_Path sourcePath(source ? source : "");
    for (int32_t i = 0; i + 1 < fGatheredFiles.CountItems(); i += 2) {
        if (std::strcmp(TableString(fGatheredFiles, i)->Buffer(), sourcePath.Buffer()) == 0) {
            name = *TableString(fGatheredFiles, i + 1);
            return;
        }
    }
    name = sourcePath.FileName();
    if (name.IsEmpty())
        name = sourcePath;
    // A name given earlier in this run counts as taken even before its file is copied, so two
    // sources of one name never share a copy.
    for (int32_t n = 2;; ++n) {
        QV_Path candidate(folder ? folder : "");
        candidate.AppendComponent(name.Buffer());
        if (!candidate.Exists() && !IsGatheredName(name))
            break;
        name = NumberedMediaName(sourcePath, n);
    }
    fGatheredFiles.Add(new QV_String(sourcePath));
    fGatheredFiles.Add(new QV_String(name));
}

QV_String KavoDoc::NumberedMediaName(const QV_Path& source, int32_t n)
{
    QV_String name = source.BaseName();
    name.AppendChar('_');
    name.AppendInt(n);
    const QV_String extension = source.Extension();
    if (!extension.IsEmpty()) {
        name.AppendChar('.');
        name.Append(extension.Buffer());
    }
    return name;
}

// The path comes from the document: its name may hold separators, "..", or nothing at all, and
// the sub-folder's name comes from a translation. Whatever they hold, the copy lands directly in
// the sub-folder of the gathering folder and never replaces a different file.
void KavoDoc::GatherFileInto(KavoDoc* document, const QV_Path& folder, const char* subKey, QV_Path& path)
{
    if (path.IsEmpty() || folder.IsEmpty())
        return;
    const char* sub = Localize(subKey);
    if (!IsPlainFileName(QV_String(sub)))
        return;
    QV_Path target(folder);
    target.AppendComponent(sub);
    target.CreateFolder();
    // Paths from documents made on Windows may use backslashes.
    QV_Path source(path);
    source.ConvertSlashes();
    QV_String name;
    if (document)
        document->GatherMediaFile(target.Buffer(), source.Buffer(), name);
    else
        name = UnusedFileName(target, source);
    if (!IsPlainFileName(name))
        return;
    target.AppendComponent(name.Buffer());
    if (!Platform::IsInsideFolder(target.Buffer(), folder.Buffer()) || !source.CopyTo(target.Buffer()))
        return;
    QV_Path relative(sub);
    relative.AppendChar('/');
    relative.Append(name.Buffer());
    path = relative;
}
