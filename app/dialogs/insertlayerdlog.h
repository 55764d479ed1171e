// InsertLayerDlog: the Insert Object dialog, which moves one top-level layer of another
// document (the source) into the open document (the target).
#pragma once

#include <cstdint>

#include "framework/gui/dialogs/qv_dialog.h"

class KavoDoc;
class KavoLayer;
class LayerPreview;
class QV_TextList;
class QV_Wnd;

// The list shows the source's top-level layers front first, with a live preview of the chosen
// one. Taking the values moves that layer, with renamed copies of the styles it uses, in front
// of the target's current layer, timed to start at the target's current frame. The source
// keeps the rest and stays the caller's, who deletes it afterwards.
class InsertLayerDlog : public QV_Dialog {
public:
    // The message of the list's selection.
    static constexpr int32_t kListMessage = 8800;
    static constexpr int32_t kListSize = 256;
    static constexpr int32_t kPreviewHeight = 256;
    // A source of an extreme shape keeps a preview of a size the window can hold.
    static constexpr int32_t kMaxPreviewWidth = 8 * kPreviewHeight;

    // Neither document is owned. Sets the source to frame 1 and shows its top-level layers in
    // the editing view. When given, inserted receives the layer that is inserted (it stays
    // untouched otherwise), so a caller of DoModal learns it after the dialog has gone.
    InsertLayerDlog(KavoDoc* target, KavoDoc* source, QV_Wnd* window, KavoLayer** inserted = nullptr);

    // kListMessage shows the chosen layer in the preview; the rest goes to the dialog.
    void HandleMessage(QV_Message* message) override;
    // false: fills the list; true: inserts the chosen layer.
    void UpdateWidgets(bool toValues) override;

    // The preview's width for a source frame: 256 high, the frame's shape, within
    // 1 .. kMaxPreviewWidth.
    static int32_t PreviewWidth(int32_t frameWidth, int32_t frameHeight);

    // The layer UpdateWidgets(true) inserted; null before and when nothing was.
    KavoLayer* Inserted() const { return fInserted; }
    QV_TextList* List() const { return fList; }
    LayerPreview* Preview() const { return fPreview; }

private:
    // The source's top-level layer that list item index names; null outside the list.
    KavoLayer* LayerOfItem(int32_t index) const;
    void ShowItem(int32_t index);
    void Insert(KavoLayer* layer);
    // Copies of the source's styles that the layer uses, renamed "<layer> - <style>" (numbered
    // when the target has that name), appended to the target; the layer's shapes refer to them.
    void CopyUsedStyles(KavoLayer* layer);
    // Visible from the target's current frame on, its own frame 1 falling there.
    void StartAtCurrentFrame(KavoLayer* layer);
    void Place(KavoLayer* layer);

    KavoDoc* fTarget;
    KavoDoc* fSource;
    KavoLayer** fInsertedOut;
    KavoLayer* fInserted = nullptr;
    // Views of the dialog.
    QV_TextList* fList = nullptr;
    LayerPreview* fPreview = nullptr;
};
