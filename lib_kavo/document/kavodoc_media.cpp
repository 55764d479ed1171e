// KavoDoc: gathering every media file of the document into one folder, with names that do not clash.
#include "lib_kavo/document/kavodoc.h"

#include <cstring>

#include "framework/core/streams/qv_path.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/styles/k_style.h"

namespace {

QV_String* TableString(const QV_ArrayList& table, int32_t index)
{
    return static_cast<QV_String*>(table.ItemAt(index));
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
