// InsertLayerDlog: the layer moves into the target whole; the styles it uses are copied
// through their records, so nothing of the target belongs to the source, which the caller
// deletes.
#include "app/dialogs/insertlayerdlog.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/dialogs/layerpreview.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/lists/qv_textlist.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/styles/k_style.h"

namespace {

// Style records are copied in the current document format.
constexpr int32_t kStyleRecordVersion = 32;
constexpr int32_t kStyleRecordSize = 1024;

// A reference name no style has: while the used styles are renamed one by one, the references
// of each wait under one of these, so a new name that another style already has never catches
// that style's shapes.
std::string ParkedName(size_t index)
{
    return "\x01insert\x01" + std::to_string(index);
}

// A copy of the style read back from its record; null when the record does not read.
K_Style* CopyOfStyle(K_Style& style)
{
    QV_MemStream stream;
    if (stream.Open(kStyleRecordSize) != 0)
        return nullptr;
    stream.SetVersion(kStyleRecordVersion);
    style.Save(stream, false, false);
    if (stream.HasWriteError())
        return nullptr;
    stream.Rewind();
    auto* copy = new K_Style;
    if (!copy->Load(stream, false, false)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

} // namespace

InsertLayerDlog::InsertLayerDlog(KavoDoc* target, KavoDoc* source, QV_Wnd* window, KavoLayer** inserted)
    : QV_Dialog(Localize("/Dialogs/InsertLayer/Title=Insert Object"), window)
    , fTarget(target)
    , fSource(source)
    , fInsertedOut(inserted)
{
    fName = "InsertLayerDlog";
    int32_t previewWidth = kPreviewHeight;
    if (fSource) {
        fSource->SetCurFrame(1);
        for (KavoLayer* layer : fSource->fLayers)
            layer->visible = true;
        previewWidth = PreviewWidth(fSource->Width(), fSource->Height());
    }

    const int32_t follow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
    auto* layout = new QV_LayoutView(follow, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    layout->PushH(QV_View::ALIGN_LEFT, 8);
    fList = new QV_TextList(kListMessage);
    fList->SetSize(kListSize, kListSize);
    layout->AddChild(fList, QV_View::ALIGN_TOP);
    fPreview = new LayerPreview;
    fPreview->SetSize(previewWidth, kPreviewHeight);
    layout->AddChild(fPreview, QV_View::ALIGN_TOP);
    layout->Pop();
    AddOkCancelRow(layout);
    AddView(layout);
}

int32_t InsertLayerDlog::PreviewWidth(int32_t frameWidth, int32_t frameHeight)
{
    if (frameWidth < 1 || frameHeight < 1)
        return kPreviewHeight;
    const double width = std::round(double(frameWidth) / double(frameHeight) * kPreviewHeight);
    if (width < 1.0)
        return 1;
    return width > kMaxPreviewWidth ? kMaxPreviewWidth : int32_t(width);
}

void InsertLayerDlog::HandleMessage(QV_Message* message)
{
    if (message->fWhat == kListMessage) {
        ShowItem(fList->fSelected);
        return;
    }
    QV_Dialog::HandleMessage(message);
}

KavoLayer* InsertLayerDlog::LayerOfItem(int32_t index) const
{
    if (!fSource || index < 0 || index >= fSource->CountLayers())
        return nullptr;
    return fSource->Layer(fSource->CountLayers() - index - 1);
}

void InsertLayerDlog::ShowItem(int32_t index)
{
    fPreview->fDoc = fSource;
    fPreview->fLayer = LayerOfItem(index);
    fPreview->Invalidate();
}

void InsertLayerDlog::UpdateWidgets(bool toValues)
{
    if (toValues) {
        if (KavoLayer* layer = LayerOfItem(fList->fSelected))
            Insert(layer);
        return;
    }
    for (int32_t i = fList->CountItems() - 1; i >= 0; --i)
        fList->RemoveItem(i, false);
    if (fSource) {
        for (int32_t i = fSource->CountLayers() - 1; i >= 0; --i)
            fList->AddItem(fSource->Layer(i)->Name(), false);
    }
    fList->SetSelItem(0, false);
    if (Window())
        ShowItem(fList->fSelected);
}

void InsertLayerDlog::Insert(KavoLayer* layer)
{
    if (!fTarget)
        return;
    fTarget->PrepUndo(nullptr);
    fTarget->SetDirty();
    CopyUsedStyles(layer);

    fSource->SetCurFrame(0);
    // Whatever of the source pointed into the layer forgets it before it goes.
    if (fSource->fSelLayer == layer || layer->IsMyChild(fSource->fSelLayer))
        fSource->fSelLayer = nullptr;
    fSource->fSelectedLayers.clear();
    fSource->fLayers.erase(fSource->fLayers.begin() + fSource->LayerID(layer));
    fSource->RebuildLayerList();
    // The preview shows nothing of the source any more.
    fPreview->fLayer = nullptr;

    StartAtCurrentFrame(layer);
    Place(layer);
    fTarget->SetSelLayer(layer);
    fTarget->RelinkStyles();
    fInserted = layer;
    if (fInsertedOut)
        *fInsertedOut = layer;
    if (Window()) {
        SendWhat(1005);
        SendWhat(1006);
    }
}

void InsertLayerDlog::CopyUsedStyles(KavoLayer* layer)
{
    std::vector<K_Style*> used;
    for (int32_t i = fSource->CountStyles() - 1; i >= 0; --i) {
        K_Style* style = fSource->Style(i);
        if (!fSource->IsStyleUsed(style, layer))
            continue;
        // References find a style by name: of two styles of one name only the first is used.
        bool sameName = false;
        for (const K_Style* other : used)
            sameName = sameName || other->fName == style->fName;
        if (!sameName)
            used.push_back(style);
    }
    for (size_t k = 0; k < used.size(); ++k)
        fSource->RenameStyle(used[k]->fName.Buffer(), ParkedName(k).c_str(), layer);

    for (size_t k = 0; k < used.size(); ++k) {
        K_Style* style = used[k];
        const QV_String base = QV_String(layer->Name()) + " - " + style->fName;
        QV_String name = base;
        for (int32_t n = 2; fTarget->Style(name.Buffer()); ++n) {
            name = base + " ";
            name.AppendInt(n);
        }
        fSource->RenameStyle(ParkedName(k).c_str(), name.Buffer(), layer);
        style->fName = name;
        if (K_Style* copy = CopyOfStyle(*style))
            fTarget->AddStyle(copy);
    }
}

void InsertLayerDlog::StartAtCurrentFrame(KavoLayer* layer)
{
    const int32_t frame = fTarget->CurFrame();
    if (frame == 0 || frame == 1)
        return;
    layer->fVisibility.SetValue(0, false);
    layer->fVisibility.SetValue(1, true);
    // SetTimingOffset keeps the layer at its document frame, so its channels follow at once;
    // while an action is open it leaves the offset.
    layer->SetTimingOffset(KavoLayer::OffsetFrame(1, -static_cast<int64_t>(frame)));
}

void InsertLayerDlog::Place(KavoLayer* layer)
{
    KavoLayer* current = fTarget->fSelLayer;
    if (current && current->Parent()) {
        if (auto* group = dynamic_cast<GroupLayer*>(current->Parent())) {
            group->InsertLayer(layer, current, true, true);
            if (layer->Parent() == group)
                return;
        }
    }
    layer->SetDocument(fTarget);
    fTarget->InsertLayer(current, layer, true, true);
}
