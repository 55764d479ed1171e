// LayerDlogShadows: the Shadows tab of the layer settings dialog: the drop shadow, the inner
// shading and the perspective shadow, each a box of animated channels.
#pragma once

#include <array>
#include <cstdint>

#include "app/dialogs/layerdlogpage.h"
#include "framework/core/values/rgb_color.h"

class QV_AngleWidget;
class QV_ColorSwatch;

// Each box is written as a whole, at the effects frame, when one of its values differs from
// what was shown; a member the user left alone keeps the layer's own value even then.
class LayerDlogShadows : public LayerDlogPage {
public:
    static constexpr int32_t kShadowToggled = 6050;
    static constexpr int32_t kShadingToggled = 6055;
    static constexpr int32_t kPerspectiveToggled = 6060;

    // The two boxes built alike.
    enum Box { BOX_SHADOW, BOX_SHADING, BOX_COUNT };
    // Their length fields; the third is the shadow's expansion and the shading's contraction.
    enum Length { LENGTH_OFFSET, LENGTH_BLUR, LENGTH_SPREAD, LENGTH_COUNT };

    explicit LayerDlogShadows(LayerDlog& dialog);

    void Fill() override;
    void Store() override;
    bool Validate() override;
    // 6050, 6055 and 6060: the box's controls follow its check box.
    bool HandleMessage(QV_Message* message) override;

    QV_CheckBox* OnBox(Box box) const { return fBoxes[box].on; }
    QV_AngleWidget* Direction(Box box) const { return fBoxes[box].direction; }
    QV_TextControl* LengthField(Box box, Length length) const { return fBoxes[box].lengths[length]; }
    QV_ColorSwatch* Swatch(Box box) const { return fBoxes[box].color; }
    QV_CheckBox* PerspectiveBox() const { return fPerspective.on; }
    QV_TextControl* PerspectiveBlurField() const { return fPerspective.blur; }
    QV_TextControl* PerspectiveScaleField() const { return fPerspective.scale; }
    QV_TextControl* PerspectiveShearField() const { return fPerspective.shear; }
    QV_ColorSwatch* PerspectiveSwatch() const { return fPerspective.color; }

    // An angle in radians as whole degrees within [0, 360), the form angles are compared in.
    static int32_t WrappedDegrees(float radians);

private:
    struct AngledBox {
        QV_CheckBox* on = nullptr;
        QV_AngleWidget* direction = nullptr;
        std::array<QV_TextControl*, LENGTH_COUNT> lengths {};
        QV_ColorSwatch* color = nullptr;
        // What filling showed.
        bool shownOn = false;
        int32_t shownDegrees = 0;
        std::array<int32_t, LENGTH_COUNT> shownLengths {};
        rgb_color shownColor {};
    };
    struct PerspectiveControls {
        QV_CheckBox* on = nullptr;
        QV_TextControl* blur = nullptr;
        QV_TextControl* scale = nullptr;
        QV_TextControl* shear = nullptr;
        QV_ColorSwatch* color = nullptr;
        bool shownOn = false;
        int32_t shownBlur = 0;
        float shownScale = 0.0f;
        float shownShear = 0.0f;
        QV_String shownScaleText;
        QV_String shownShearText;
        rgb_color shownColor {};

        // Typed over and beyond the tolerance of the number shown.
        static bool NumberChanged(QV_TextControl* field, const QV_String& shownText, float shown);
        bool ScaleChanged() const { return NumberChanged(scale, shownScaleText, shownScale); }
        bool ShearChanged() const { return NumberChanged(shear, shownShearText, shownShear); }
    };

    void BuildAngledBox(QV_LayoutView* column, Box which);
    void BuildPerspectiveBox();
    void FillAngledBox(Box which, int32_t frame);
    void FillPerspectiveBox(int32_t frame);
    bool AngledBoxChanged(Box which);
    bool PerspectiveBoxChanged();
    void StoreAngledBox(Box which, int32_t layerFrame, int32_t effectsFrame);
    void StorePerspectiveBox(int32_t layerFrame, int32_t effectsFrame);
    void EnableAngledBox(Box which);
    void EnablePerspectiveBox();

    std::array<AngledBox, BOX_COUNT> fBoxes;
    PerspectiveControls fPerspective;
};
