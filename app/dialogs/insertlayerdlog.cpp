// InsertLayerDlog: the copy goes through the layer's own block, read back into the document,
// so nothing of it belongs to the other document, which the caller deletes.
#include "app/dialogs/insertlayerdlog.h"

#include "app/dialogs/dialoganswers.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/gui/eventcodes.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

// The layer block is written and read in the current document format.
constexpr int32_t kLayerBlockVersion = 32;

} // namespace

InsertLayerDlog::InsertLayerDlog(KavoDoc* document, KavoDoc* other, QV_Wnd*)
    : fDocument(document)
    , fOther(other)
{
}

void InsertLayerDlog::UpdateWidgets(bool toValues)
{
    if (!toValues) {
        fChosen = fOther && fOther->CountLayers() > 0 ? fOther->Layer(0) : nullptr;
        return;
    }
    if (!fDocument || !fChosen)
        return;
    QV_MemStream stream;
    if (stream.Open(4096) != 0)
        return;
    stream.SetVersion(kLayerBlockVersion);
    KavoDoc::SetWritingDocument(stream, fOther);
    fChosen->Save(stream);
    stream.Rewind();
    KavoLayer* copy = KavoLayer::CreateLayerOfType(fChosen->LayerType());
    if (!copy)
        return;
    copy->SetDocument(fDocument);
    if (stream.HasWriteError() || !copy->Load(stream)) {
        delete copy;
        return;
    }
    fDocument->InsertLayer(fDocument->fSelLayer, copy, true, true);
    fDocument->SetSelLayer(copy);
    fDocument->RelinkStyles();
    copy->SetCurFrame(fDocument->CurFrame());
    fDocument->SetDirty();
    fInserted = copy;
}

int32_t InsertLayerDlog::DoModal()
{
    UpdateWidgets(false);
    const int32_t answer = AnswerStandInDialog("InsertLayerDlog");
    if (answer != MSG_OK)
        return answer;
    UpdateWidgets(true);
    return fInserted ? MSG_OK : MSG_CANCEL;
}
