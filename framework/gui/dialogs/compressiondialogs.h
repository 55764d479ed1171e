// The movie compression choosers: the video compression dialog of AVI movies and the QuickTime
// compression dialog, drawn with the framework's widgets and installed as the movie layer's
// chooser hooks.
#pragma once

#include <cstdint>

#include "framework/gui/dialogs/qv_dialog.h"
#include "framework/media/moviefiles/avicompressor.h"
#include "framework/media/moviefiles/qtcompression.h"

class QV_PopupMenu;
class QV_Slider;
class QV_TextList;

// The compressors the movie layer offers, the current one selected, and a quality slider of
// 0 ... 100 (the options keep 0 ... 10000), enabled only for compressors that take a quality.
// OK writes the choice into *options, which belongs to the caller and outlives the dialog;
// Cancel leaves it as it was.
class QV_AviCompressionDialog : public QV_Dialog {
public:
    enum {
        MSG_COMPRESSOR_LIST = -1220,
        MSG_QUALITY = -1221,
    };
    // Where the slider stands for options that leave the quality to the compressor.
    static constexpr int32_t kDefaultQuality = 75;

    QV_AviCompressionDialog(AviCompressOptions* options, QV_Wnd* parent);

    void HandleMessage(QV_Message* message) override;
    void UpdateWidgets(bool toValues) override;

    // Widgets, owned by the dialog's views.
    QV_TextList* fList;
    QV_Slider* fQuality;

private:
    void UpdateQuality();

    AviCompressOptions* fOptions;
};

// The codecs of QuickTime movies, the depth (24, or 32 for codecs that keep alpha) and the
// quality in the movie layer's six steps. OK writes codec, depth and quality (spatial and
// temporal) into *settings, which belongs to the caller; Cancel leaves it as it was.
class QV_QtCompressionDialog : public QV_Dialog {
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

    QV_TextList* fList;
    QV_PopupMenu* fDepthMenu;
    QV_Slider* fQuality;

private:
    // 32 bits only for a codec that keeps alpha; else 24 is checked.
    void UpdateDepth();

    QtCompressionSettings* fSettings;
};

// The choosers' signatures: true with the choice made, false when cancelled.
bool PresentAviCompressionDialog(AviCompressOptions& options, QV_Wnd* parent);
bool PresentQtCompressionDialog(QtCompressionSettings& settings, QV_Wnd* parent);

// Makes both dialogs the movie layer's choosers; choosers installed later (scripted answers in
// tests) replace them.
void InstallCompressionDialogs();
