// RenderWnd: renders the open document's current frame into a window, run modally until the
// frame is done; afterwards it stays open as an ordinary window.
#pragma once

#include <cstdint>

#include "app/mainwindow/ownedwnd.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/render/rendermanager.h"

class RenderWnd : public OwnedWnd {
public:
    // The full render (3119) keeps shape effects, layer effects and extra-smooth images; the
    // quick preview (3118) leaves them out. The document is not owned.
    RenderWnd(KavoDoc* document, bool fullRender, KavoWnd* owner);

    // Save commands 4850 + image write format with "path" save the rendered frame there.
    void HandleMessage(QV_Message* message) override;
    void OnDestroy() override;

    bool IsDone() const { return fDone; }
    const QV_BaseImage& Image() const { return fImage; }
    // The result of the last save command: that of SaveImageFile, or -8 for a command that
    // names no write format or comes before the frame is done.
    int32_t SaveResult() const { return fSaveResult; }

    static constexpr int32_t kSaveCommand = 4850;
    static constexpr int32_t kLastSaveCommand = 4899;

private:
    // One render step per tick; the last ends the modal loop.
    void RenderStep();
    void Save(int32_t format, const char* path);

    // Until the frame is done.
    KavoDoc* fDocument;
    // Light grey until the document's is known.
    rgb_color fBackColor { 192, 192, 192, 255 };
    bool fFullRender;
    bool fDone = false;
    int32_t fTimer = 0;
    int32_t fSaveResult = 0;
    QV_BaseImage fImage;
    RenderSettings fSettings;
    KavoRenderMgr fManager;
};
