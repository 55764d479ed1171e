// ChannelKeyDlog: what the two dialogs that change channel keys share: the whole-document box
// on top, the current layer's channel-group boxes below the dialog's own fields, and applying
// the change to the chosen channels (one undo step of the layer) or to the whole document (the
// undo history emptied, the user asked first).
#pragma once

#include <cstdint>

#include "app/dialogs/channelgroupchecks.h"
#include "framework/gui/dialogs/qv_dialog.h"

class KavoDoc;
class KavoLayer;
class QV_CheckBox;
class QV_LayoutView;
class QV_Wnd;

class ChannelKeyDlog : public QV_Dialog {
public:
    KavoLayer* Layer() const { return fLayer; }
    QV_CheckBox* WholeDocumentBox() const { return fWholeDocument; }
    const ChannelGroupChecks& Checks() const { return fChecks; }

protected:
    // Neither is owned; the layer edited is the document's current layer now. The layout
    // returned holds the whole-document box: the dialog adds its fields, then FinishLayout.
    ChannelKeyDlog(const char* title, const char* name, KavoDoc* document, QV_Wnd* window,
                   const char* wholeDocumentLabel, int32_t wholeDocumentMessage);
    QV_LayoutView* Layout() const { return fLayout; }
    // The channels' heading, the group boxes and OK and Cancel.
    void FinishLayout(const char* channelsHeading);
    // The whole-document box enables or disables the channel boxes.
    void WholeDocumentToggled();
    // true when the whole-document box is off or the user says Yes to the question.
    bool ConfirmWholeDocument(const char* question, const char* warning);
    // On the whole document every channel (child layers and the camera included); else the
    // current layer's checked groups.
    void ApplyToChosen(const ChannelVisitor& change);

    KavoDoc* fDocument;
    KavoLayer* fLayer;
    QV_CheckBox* fWholeDocument = nullptr;
    ChannelGroupChecks fChecks;

private:
    QV_LayoutView* fLayout;
};
