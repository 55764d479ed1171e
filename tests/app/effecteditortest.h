// Shared by the effect editor tests: a document whose current layer stands at a frame, and an
// editor that runs a hook once its widgets first show their values, inside the modal loop.
#pragma once

#include "tests/framework/gui/dialogs/dialogtestsupport.h"

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"

#include <functional>
#include <utility>

namespace effecteditortest {

// Frame height 486.
struct FramedDocument {
    explicit FramedDocument(int32_t frame)
    {
        layer = new MeshLayer;
        document.AddLayer(layer);
        document.SetSelLayer(layer);
        layer->SetCurFrame(frame);
    }
    KavoDoc document;
    MeshLayer* layer;
};

template <class Editor, class Effect>
class Hooked : public Editor {
public:
    using Hook = std::function<void(Hooked&)>;

    Hooked(Effect* effect, KavoDoc* document, QV_Wnd* parent, Hook hook)
        : Editor(effect, rgb_color { 0, 0, 0, 255 }, rgb_color { 255, 255, 255, 255 }, 0.0f, parent, document),
          fHook(std::move(hook))
    {
    }
    void UpdateWidgets(bool toValues) override
    {
        Editor::UpdateWidgets(toValues);
        if (!toValues && fHook) {
            Hook hook = std::move(fHook);
            fHook = nullptr;
            hook(*this);
        }
    }
    Hook fHook;
};

} // namespace effecteditortest
