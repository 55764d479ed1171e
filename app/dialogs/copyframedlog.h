// CopyFrameDlog: the Copy Current Frame dialog, which stores the values channels have at the
// document's current frame as keys at another frame, for chosen channels of the current layer
// or for the whole document.
#pragma once

#include <cstdint>

#include "app/dialogs/channelgroupchecks.h"
#include "framework/gui/dialogs/qv_dialog.h"

class AnimChannel;
class KavoDoc;
class KavoLayer;
class QV_CheckBox;
class QV_TextControl;
class QV_Wnd;

// Frames are document frames; a layer's channels take them plus its total timing offset. On
// the current layer the copy is one undo step of that layer; on the whole document (every
// layer, child layers included, and the camera) the undo history is emptied first.
class CopyFrameDlog : public QV_Dialog {
public:
    // The "Copy entire document" box's message.
    static constexpr int32_t kWholeDocumentMessage = 6701;
    static constexpr int32_t kMaxFrame = 1000000;

    // Neither is owned; the layer copied is the document's current layer now.
    CopyFrameDlog(KavoDoc* document, QV_Wnd* window);

    // kWholeDocumentMessage disables the channel boxes while the box is on; the rest goes to
    // the dialog.
    void HandleMessage(QV_Message* message) override;
    // false: the target frame 0, selected and focused; true: the copy.
    void UpdateWidgets(bool toValues) override;
    // Corrects a target out of 0 .. kMaxFrame and refuses; on the whole document asks first.
    bool OnValidate() override;

    // The layer's checked groups (child layers not visited), or with wholeDocument every group
    // but All Channels and the selection-based ones, child layers included.
    void CopyLayerFrame(KavoLayer* layer, int32_t target, bool wholeDocument);
    // The channel's value at the current frame + offset becomes a key at target + offset;
    // channels of a kind without values are left alone.
    void CopyChannelFrame(AnimChannel* channel, int32_t target, int32_t offset);

    KavoLayer* Layer() const { return fLayer; }
    QV_CheckBox* WholeDocumentBox() const { return fWholeDocument; }
    QV_TextControl* TargetField() const { return fTarget; }
    const ChannelGroupChecks& Checks() const { return fChecks; }

private:
    ChannelVisitor Copier(int32_t target);

    KavoDoc* fDocument;
    KavoLayer* fLayer;
    // Views of the dialog.
    QV_CheckBox* fWholeDocument = nullptr;
    QV_TextControl* fTarget = nullptr;
    ChannelGroupChecks fChecks;
};
