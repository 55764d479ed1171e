// QV_AviCompressionDialog: the video compression dialog of AVI movies, the AVI writer's chooser.
#pragma once

#include <cstdint>

#include "framework/gui/dialogs/qv_compressiondialog.h"
#include "framework/media/moviefiles/avicompressor.h"

// The compressors the movie layer offers, the current one selected, and a quality slider of
// 0 ... 100 (the options keep 0 ... 10000), enabled only for compressors that take a quality.
// OK writes the choice into *options, which belongs to the caller and outlives the dialog;
// Cancel leaves it as it was.
class QV_AviCompressionDialog : public QV_CompressionDialog {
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

private:
    void UpdateQuality();

    AviCompressOptions* fOptions;
};

// The chooser: true with the options chosen, false when cancelled.
bool PresentAviCompressionDialog(AviCompressOptions& options, QV_Wnd* parent);

// Makes the dialog the movie layer's AVI chooser; a chooser installed later (scripted answers
// in tests) replaces it.
void InstallAviCompressionDialog();
