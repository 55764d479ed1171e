// A view for script dialogs that shows a small vector drawing of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/gui/qv_view.h"
#include "lib_kavo/forward.h"

// Its document, with one vector layer, is private: never shown elsewhere, saved or undone.
class QV_MeshPreview : public QV_View {
public:
    // The size is kept within 0 to 32767 pixels each way.
    QV_MeshPreview(int32_t width, int32_t height);
    ~QV_MeshPreview() override;

    MeshLayer* VectorLayer() const { return fLayer; }
    K_Mesh* Mesh() const;

private:
    std::unique_ptr<KavoDoc> fDoc;
    MeshLayer* fLayer;
};
