// A view for script dialogs that shows a small vector drawing of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/qv_view.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/forward.h"

// Its document, with one vector layer, is private: never shown elsewhere, saved or undone.
class QV_MeshPreview : public QV_View {
public:
    // The size is kept within 0 to 32767 pixels each way; the document's frame has that size.
    QV_MeshPreview(int32_t width, int32_t height);
    ~QV_MeshPreview() override;

    MeshLayer* VectorLayer() const { return fLayer; }
    KavoDoc* Document() const { return fDoc.get(); }
    // The layer's mesh, which scripts build the drawing in.
    K_Mesh* Mesh() const;
    // A shape (filled, or an outline) from the segments whose two points are selected, styled
    // as new shapes are and the only selected shape; a fill needs three of those segments
    // without a loose point. False, and nothing added, when no shape fits; a shape with the
    // edges of an existing one is added all the same. The loose marks are left as the editor
    // marks them (unselected points not loose).
    bool CreateShape(bool fill);
    // Pan and zoom so that the points fill the view, or with fewer than two points the frame;
    // nothing before the view is first drawn. Does not redraw.
    void AutoZoom();
    // Draws at once, then lets the window show it.
    void Refresh() override;
    void Render() override;

    // The drawing context, whose view transform AutoZoom sets.
    XGraphics fGraphics;

private:
    // The background, the layer's shapes and an outline; nothing while the view shows nowhere.
    void Draw();

    std::unique_ptr<KavoDoc> fDoc;
    // The document owns it.
    MeshLayer* fLayer;
    // The layer drawing's scratch buffer, at the target's size.
    QV_BaseImage fScratch;
};
