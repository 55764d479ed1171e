// LayerDlogVectors: the Vectors tab of the layer settings dialog: a vector layer's noise and
// sketch settings with an animated preview, its gap filling and its curve interpretation.
#pragma once

#include <cstdint>

#include "app/dialogs/layerdlogpage.h"

class NoisePreview;

// Plain settings of the layer, stored at OK; a number field the user left alone keeps the
// layer's own value, which the whole pixels shown may not hold exactly.
class LayerDlogVectors : public LayerDlogPage {
public:
    static constexpr int32_t kNoisyOutlinesToggled = 6110;
    static constexpr int32_t kNoisyFillsToggled = 6111;
    static constexpr int32_t kAnimatedNoiseToggled = 6112;
    static constexpr int32_t kExtraSketchyToggled = 6113;

    explicit LayerDlogVectors(LayerDlog& dialog);

    void Fill() override;
    // Stops the preview once the values are stored.
    void Store() override;
    // Checks the typed fields with the preview stopped, then lets it run again.
    bool Validate() override;
    // 6110 to 6113: what the noise boxes allow.
    bool HandleMessage(QV_Message* message) override;

    QV_CheckBox* NoisyOutlinesBox() const { return fNoisyOutlines; }
    QV_CheckBox* NoisyFillsBox() const { return fNoisyFills; }
    QV_CheckBox* AnimatedBox() const { return fAnimated; }
    QV_CheckBox* ExtraSketchyBox() const { return fExtraSketchy; }
    QV_TextControl* OffsetField() const { return fOffset; }
    QV_TextControl* ScaleField() const { return fScale; }
    QV_TextControl* LineCountField() const { return fLineCount; }
    QV_CheckBox* GapFillingBox() const { return fGapFilling; }
    QV_CheckBox* LegacyCurvesBox() const { return fLegacyCurves; }
    NoisePreview* Preview() const { return fPreview; }

private:
    QV_CheckBox* fNoisyOutlines = nullptr;
    QV_CheckBox* fNoisyFills = nullptr;
    QV_CheckBox* fAnimated = nullptr;
    QV_CheckBox* fExtraSketchy = nullptr;
    QV_TextControl* fOffset = nullptr;
    QV_TextControl* fScale = nullptr;
    QV_TextControl* fLineCount = nullptr;
    QV_CheckBox* fGapFilling = nullptr;
    QV_CheckBox* fLegacyCurves = nullptr;
    // Owned by the view tree.
    NoisePreview* fPreview = nullptr;
    bool fShownLegacyCurves = false;
};
