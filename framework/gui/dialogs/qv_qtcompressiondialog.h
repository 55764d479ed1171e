// QV_QtCompressionDialog: the QuickTime compression dialog, the QuickTime writer's chooser.
#pragma once

#include <cstdint>

#include "framework/gui/dialogs/qv_compressiondialog.h"
#include "framework/media/moviefiles/qtcompression.h"

class QV_PopupMenu;

// The codecs of QuickTime movies, the depth (24, or 32 for codecs that keep alpha) and the
// quality in the movie layer's six steps. OK writes codec, depth and quality (spatial and
// temporal) into *settings, which belongs to the caller; Cancel leaves it as it was.
class QV_QtCompressionDialog : public QV_CompressionDialog {
public:
    enum {
        MSG_CODEC_LIST = -1230,
        MSG_DEPTH_24 = -1231,
        MSG_DEPTH_32 = -1232,
        MSG_QT_QUALITY = -1233,
    };

    QV_QtCompressionDialog(QtCompressionSettings* settings, QV_Wnd* parent);

    void HandleMessage(QV_Message* message) override;
    void UpdateWidgets(bool toValues) override;

    // Whether the selected codec keeps alpha.
    bool SelectionKeepsAlpha() const;

    // Owned by the dialog's views.
    QV_PopupMenu* fDepthMenu;

private:
    // 32 bits only for a codec that keeps alpha; else 24 is checked.
    void UpdateDepth();

    QtCompressionSettings* fSettings;
};

// The chooser: true with the settings chosen, false when cancelled.
bool PresentQtCompressionDialog(QtCompressionSettings& settings, QV_Wnd* parent);

// Makes the dialog the movie layer's QuickTime chooser; a chooser installed later replaces it.
void InstallQtCompressionDialog();
