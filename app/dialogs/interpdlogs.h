// NoiseDlog and CycleDlog: the two parameters of the noisy and the cycle interpolation, asked
// for when the timeline gives its selected keys one of those modes. Each works on two values
// the caller owns and writes them back only on OK.
#pragma once

#include <cstdint>

#include "framework/gui/dialogs/qv_dialog.h"

class QV_RadioButton;
class QV_TextControl;

class NoiseDlog : public QV_Dialog {
public:
    // The smallest and largest scale: a scale of 0 would store an infinite reciprocal.
    static constexpr float kLeastScale = 0.001f;
    static constexpr float kLargestScale = 1000.0f;

    // scale comes in as the scale and goes back, on OK, as its reciprocal (the key's b).
    NoiseDlog(QV_Wnd* window, float& amplitude, float& scale);

    void UpdateWidgets(bool toValues) override;
    // A scale outside its range is put to the nearest bound and OK is refused once.
    bool OnValidate() override;

    QV_TextControl* fAmplitudeField;
    QV_TextControl* fScaleField;

private:
    float& fAmplitude;
    float& fScale;
};

class CycleDlog : public QV_Dialog {
public:
    static constexpr int32_t kLargestFramesBack = 1000000;

    // Relative: framesBack = the value, target = -1; absolute: framesBack = -1, target = the value.
    CycleDlog(QV_Wnd* window, int32_t& framesBack, int32_t& target);

    void UpdateWidgets(bool toValues) override;
    // In relative mode a value below 1 or above 1000000 is put to the bound and OK is refused.
    bool OnValidate() override;

    QV_RadioButton* fAbsolute;
    QV_RadioButton* fRelative;
    QV_TextControl* fValueField;

private:
    int32_t& fFramesBack;
    int32_t& fTarget;
};
