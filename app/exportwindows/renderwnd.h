// RenderWnd: renders the open document's current frame into a window, progressively, layer by
// layer, on a thread of its own; run modally until the frame is done, it then stays open as an
// ordinary window that saves the picture or copies it to the clipboard.
#pragma once

#include <cstdint>

#include "app/mainwindow/ownedwnd.h"
#include "framework/core/text/qv_string.h"
#include "framework/gui/qv_layer.h"

class QV_PopupMenu;
class RenderView;

// The render window's content: the picture, outlined, above the "Save As..." popup.
class RenderLayer : public QV_Layer {
public:
    static constexpr int32_t kMenuWidth = 128;
    static constexpr int32_t kMenuLeft = 7;
    static constexpr int32_t kMenuAboveBottom = 27;
    static constexpr int32_t kInset = 8;
    static constexpr int32_t kBottomInset = 40;

    // The layer is width x height; the document is not owned.
    RenderLayer(KavoDoc* document, bool fullRender, int32_t width, int32_t height);

    // Escape destroys the window.
    void KeyDown(int32_t key, int32_t modifiers) override;
    void RenderViews() override;

    RenderView* View() const { return fView; }
    QV_PopupMenu* Popup() const { return fPopup; }

private:
    RenderView* fView;
    QV_PopupMenu* fPopup;
};

class RenderWnd : public OwnedWnd {
public:
    static constexpr int32_t kCopyToClipboard = 4802;
    static constexpr int32_t kSaveCommand = 4850;
    static constexpr int32_t kLastSaveCommand = 4899;
    static constexpr int32_t kModalEndTimer = -1005;
    static constexpr int32_t kSaveQuality = 95;

    // The full render (3119) keeps shape effects, layer effects and extra-smooth images; the
    // quick preview (3118) leaves them out. The document is not owned and is used only until
    // the frame is done.
    RenderWnd(KavoDoc* document, bool fullRender, KavoWnd* owner);

    // The client size for a document side: side + margin, at most the usable screen less its
    // margin, and the smallest size for a document below the small limit.
    static int32_t ClientWidth(int32_t documentWidth);
    static int32_t ClientHeight(int32_t documentHeight);

    // The first showing starts the render, as the view's first refresh would.
    void Startup() override;
    void HandleMessage(QV_Message* message) override;
    // After the render it may close; during it the render stops, the modal loop ends and
    // destroys the window.
    bool CanClose() override;
    void KeyDown(int32_t key, int32_t modifiers) override;
    // Stops the render first; the main window is told.
    void OnDestroy() override;
    // Stops a render that still runs; the picture stays as far as it got.
    void StopRender();
    // A render window keeps its picture, never another document.
    void SetDocument(KavoDoc*) override {}

    bool IsDone() const { return fDone; }
    // The rendered picture, straight colour with its transparency.
    const QV_BaseImage& Image() const;
    RenderLayer* Layer() const { return fLayer; }
    RenderView* View() const;
    // The result of the last save command: that of SaveImageFile, or -8 for a command that
    // names no write format or comes before the frame is done.
    int32_t SaveResult() const { return fSaveResult; }

private:
    void RenderDone();
    void Save(int32_t format, const char* path);
    void AskWhereToSave(int32_t what);
    void CopyToClipboard();

    bool fFullRender;
    bool fDone = false;
    int32_t fTimer = 0;
    int32_t fSaveResult = 0;
    // Kept from the document, which may close while the window stays open.
    QV_String fDocumentFolder;
    RenderLayer* fLayer = nullptr;
};
