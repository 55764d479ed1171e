// LayerWnd: the panel with its title and an empty body; the new-layer commands already work,
// so that imports and dropped files reach the document before the layer list exists.
#include "app/palettes/layerwnd.h"

#include "app/mainwindow/kavownd.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_path.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/image/imagelayer.h"

LayerWnd::LayerWnd(KavoWnd* mainWindow, KavoDoc* document)
    : PalettePanel("Layers", mainWindow, "LayerWnd", QV_Rect(0, 0, 219, 399))
{
    SetDocument(document);
}

void LayerWnd::HandleMessage(QV_Message* message)
{
    if (!message || (message->fWhat != kNewImageLayer && message->fWhat != kNewAudioLayer)) {
        PalettePanel::HandleMessage(message);
        return;
    }
    QV_String path;
    if (!fDocument || !message->GetStringCopy("path", path) || path.IsEmpty())
        return;
    const QV_Path file(path.Buffer());
    QV_String name = file.FileName();
    if (message->fWhat == kNewImageLayer) {
        auto* layer = new ImageLayer;
        layer->SetSourceImage(file.Buffer());
        layer->SetName(name.Buffer());
        AddLayerAfterSelected(layer);
        return;
    }
    auto* layer = new AudioLayer;
    layer->SetDocument(fDocument);
    layer->SetAudioFile(file.Buffer(), false);
    layer->SetName(name.Buffer());
    AddLayerAfterSelected(layer);
}

void LayerWnd::AddLayerAfterSelected(KavoLayer* layer)
{
    layer->SetDocument(fDocument);
    fDocument->InsertLayer(fDocument->fSelLayer, layer, true, true);
    fDocument->SetSelLayer(layer);
    layer->SetCurFrame(fDocument->CurFrame());
    fDocument->SetDirty();
    if (fMainWindow && QV_Wnd::IsLiveWindow(fMainWindow)) {
        fMainWindow->SendWhat(1005);
        fMainWindow->SendWhat(1006);
    }
}

void LayerWnd::PostNewImageLayer(const char* path)
{
    QV_Message message(kNewImageLayer);
    message.Set("path", path ? path : "");
    DispatchMessage(&message);
}

void LayerWnd::SendNewAudioLayer(const char* path)
{
    QV_Message message(kNewAudioLayer);
    message.Set("path", path ? path : "");
    DispatchMessage(&message);
}
