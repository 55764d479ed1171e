// LayerDlogGeneral: the General tab of the layer settings dialog: the name, the editing and
// rendering flags, the compositing effects, the outline, the options and the blend mode.
#pragma once

#include <array>
#include <cstdint>

#include "app/dialogs/layerdlogpage.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/values/rgb_color.h"

class QV_ColorSwatch;
class QV_PopupMenu;

// The flags, the paths and the blend mode are written always; the effect values only where
// they differ from what was shown, the outline as one group. The HSV image and the script come
// through the open-file dialog and reach the layer only on OK.
class LayerDlogGeneral : public LayerDlogPage {
public:
    static constexpr int32_t kHsvImageToggled = 6010;
    static constexpr int32_t kScriptToggled = 6011;
    static constexpr int32_t kOutlineToggled = 6012;
    // Item i of the blend mode menu sends kBlendModeItem + i and stands for blend mode i.
    static constexpr int32_t kBlendModeItem = 6030;
    static constexpr int32_t kBlendModeCount = 10;

    // The always-written check boxes, in the order of the tab.
    enum Flag {
        FLAG_HIDE_IN_EDIT_VIEW,
        FLAG_DONT_RENDER,
        FLAG_ANIMATED_EFFECTS,
        FLAG_ROTATE_TO_FOLLOW,
        FLAG_FACE_CAMERA,
        FLAG_SCALE_COMPENSATION,
        FLAG_IMMUNE_TO_CAMERA,
        FLAG_IMMUNE_TO_DOF,
        FLAG_COUNT
    };
    // The number fields of the compositing effects box.
    enum Effect { EFFECT_BLUR, EFFECT_OPACITY, EFFECT_AUTO_SHADING, EFFECT_COUNT };

    explicit LayerDlogGeneral(LayerDlog& dialog);

    void Fill() override;
    void Store() override;
    bool Validate() override;
    // 6010, 6011 and 6012, and the blend mode items.
    bool HandleMessage(QV_Message* message) override;
    // The name field, unless it is disabled (a patch layer's name follows its target).
    QV_TextControl* FocusField() override;

    QV_TextControl* NameField() const { return fName; }
    QV_CheckBox* FlagBox(Flag flag) const { return fFlags[flag]; }
    QV_CheckBox* VisibleBox() const { return fVisible; }
    QV_TextControl* EffectField(Effect effect) const { return fEffects[effect]; }
    QV_CheckBox* FlipHBox() const { return fFlipH; }
    QV_CheckBox* FlipVBox() const { return fFlipV; }
    QV_CheckBox* OutlineBox() const { return fOutline; }
    QV_TextControl* OutlineWidthField() const { return fOutlineWidth; }
    QV_ColorSwatch* OutlineSwatch() const { return fOutlineColor; }
    QV_CheckBox* HsvImageBox() const { return fHsvImage; }
    QV_CheckBox* ScriptBox() const { return fScript; }
    QV_PopupMenu* BlendModePopup() const { return fBlendMode; }
    const QV_Path& HsvImagePath() const { return fHsvPath; }
    const QV_Path& ScriptPath() const { return fScriptPath; }

private:
    // The outline as it was shown: the width after rounding and clamping, the colour as the
    // swatch holds it.
    struct ShownOutline {
        bool on = false;
        int32_t width = 0;
        rgb_color color {};
    };

    void BuildEffectsBox(QV_LayoutView* row);
    void BuildOutlineBox(QV_LayoutView* row);
    void BuildOptionsBox();
    void FillEffects(int32_t frame);
    void StoreEffects(int32_t layerFrame, int32_t effectsFrame);
    void StoreOutline(int32_t effectsFrame);
    void HsvImageToggled(QV_Message* message);
    void ScriptToggled(QV_Message* message);

    QV_TextControl* fName = nullptr;
    std::array<QV_CheckBox*, FLAG_COUNT> fFlags {};
    QV_CheckBox* fVisible = nullptr;
    std::array<QV_TextControl*, EFFECT_COUNT> fEffects {};
    QV_CheckBox* fFlipH = nullptr;
    QV_CheckBox* fFlipV = nullptr;
    QV_CheckBox* fOutline = nullptr;
    QV_TextControl* fOutlineWidth = nullptr;
    QV_ColorSwatch* fOutlineColor = nullptr;
    QV_CheckBox* fHsvImage = nullptr;
    QV_CheckBox* fScript = nullptr;
    QV_PopupMenu* fBlendMode = nullptr;

    // What filling showed.
    bool fShownVisible = false;
    std::array<int32_t, EFFECT_COUNT> fShownEffects {};
    bool fShownFlipH = false;
    bool fShownFlipV = false;
    ShownOutline fShownOutline;

    QV_Path fHsvPath;
    QV_Path fScriptPath;
};
