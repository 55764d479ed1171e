// ScaleKeysDlog: the Rescale Keyframes dialog, which stretches or squeezes the keys between two
// frames into a new frame range, on chosen channels of the current layer or on the whole
// document.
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

// The dialog's frames are document frames; a layer's channel frame is the document frame plus
// the layer's total timing offset. Frame 0 holds a channel's rest value: no key there moves and
// none is made there.
//
// On the current layer the change is one undo step of that layer; on the whole document (every
// layer, child layers included, and the camera) the undo history is emptied first.
class ScaleKeysDlog : public QV_Dialog {
public:
    // The "Rescale entire document" box's message.
    static constexpr int32_t kWholeDocumentMessage = 6801;
    static constexpr int32_t kMaxFrame = 1000000;

    // Neither is owned; the layer edited is the document's current layer now.
    ScaleKeysDlog(KavoDoc* document, QV_Wnd* window);

    // kWholeDocumentMessage: the end fields take the document's or the layer's length and the
    // channel boxes are disabled or enabled; the rest goes to the dialog.
    void HandleMessage(QV_Message* message) override;
    // false: start 1, end the length (at least 2), the new fields the same, the start field
    // focused with its text selected; true: the rescale.
    void UpdateWidgets(bool toValues) override;
    // Corrects a field out of range and refuses; on the whole document asks first.
    bool OnValidate() override;

    // The layer's groups: the checked ones (without recursion), or every group but All
    // Channels and the selection-based ones (with recursion into child layers when asked).
    void RescaleLayer(KavoLayer* layer, int32_t start, int32_t newStart, int32_t end, int32_t newEnd,
                      bool wholeDocument, bool recurse);
    // Every layer and then the camera, the undo history emptied first.
    static void RescaleDocument(KavoDoc* document, int32_t start, int32_t newStart, int32_t end, int32_t newEnd);
    // Keys at document frames start .. end go to their proportional place in newStart ..
    // newEnd (of several landing on one frame the later wins), keys after end move by
    // newEnd - end; each key takes its interpolation setting along and a relative cycle's
    // length is scaled. A key that would land on frame 0 is deleted. Channel frame = document
    // frame + offset.
    static void RescaleChannelKeys(AnimChannel* channel, int32_t start, int32_t newStart, int32_t end, int32_t newEnd,
                                   int32_t offset);

    KavoLayer* Layer() const { return fLayer; }
    QV_CheckBox* WholeDocumentBox() const { return fWholeDocument; }
    QV_TextControl* StartField() const { return fStart; }
    QV_TextControl* NewStartField() const { return fNewStart; }
    QV_TextControl* EndField() const { return fEnd; }
    QV_TextControl* NewEndField() const { return fNewEnd; }
    const ChannelGroupChecks& Checks() const { return fChecks; }

private:
    // The document's length with the whole-document box on, else the layer's.
    int32_t AnimationLength() const;
    void ShowEndFrames();

    KavoDoc* fDocument;
    KavoLayer* fLayer;
    // Views of the dialog.
    QV_CheckBox* fWholeDocument = nullptr;
    QV_TextControl* fStart = nullptr;
    QV_TextControl* fNewStart = nullptr;
    QV_TextControl* fEnd = nullptr;
    QV_TextControl* fNewEnd = nullptr;
    ChannelGroupChecks fChecks;
};
