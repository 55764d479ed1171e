// LayerDlogMotionBlur: the Motion Blur tab of the layer settings dialog, one box of animated
// channels written as a whole.
#pragma once

#include <array>
#include <cstdint>

#include "app/dialogs/layerdlogpage.h"

// The box is written at the effects frame when the check box or a field differs from what was
// shown; a field the user left alone keeps the layer's own value even then.
class LayerDlogMotionBlur : public LayerDlogPage {
public:
    static constexpr int32_t kMotionBlurToggled = 6070;

    enum Field { FIELD_FRAMES, FIELD_SKIP, FIELD_START_OPACITY, FIELD_END_OPACITY, FIELD_RADIUS, FIELD_COUNT };

    explicit LayerDlogMotionBlur(LayerDlog& dialog);

    void Fill() override;
    void Store() override;
    bool Validate() override;
    // 6070: the fields follow the check box.
    bool HandleMessage(QV_Message* message) override;

    QV_CheckBox* OnBox() const { return fOn; }
    QV_TextControl* NumberField(Field field) const { return fFields[field]; }

private:
    // What a field shows of its channel's value: frames as they are, opacities in percent,
    // the radius in pixels.
    float Scale(Field field) const;

    QV_CheckBox* fOn = nullptr;
    std::array<QV_TextControl*, FIELD_COUNT> fFields {};
    bool fShownOn = false;
    std::array<int32_t, FIELD_COUNT> fShown {};
};
