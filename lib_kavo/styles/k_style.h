// K_Style: a fill and line style: colours, line width and caps, brush settings and shape effects.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/forward.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/forward.h"

// Only the parts a style defines count when a shape combines its own style with the styles it
// inherits. A new or reset style takes the application's default colours and line width.
class K_Style {
public:
    // Both colour channels hold their one key at the frame and stand at that frame.
    explicit K_Style(int32_t frame = 0);
    ~K_Style();
    K_Style(const K_Style&) = delete;
    // The deep copy (CopyFrom).
    K_Style& operator=(const K_Style& source);

    // Makes this style a copy of the source, member by member: the name, the colour channels
    // (keys, actions and current frame), the widths, caps, the brush with its binding and
    // settings, and copies of the source's effects in the same slots, the effects held before
    // destroyed. Afterwards the two share nothing but the brush, which lives for the whole run.
    // A copy onto itself does nothing.
    void CopyFrom(const K_Style& source);

    // Every field from fDefineFillCol on to its default, the effects destroyed and the resolved
    // brush images forgotten; the name, fBrush and fBrushIsColor stay.
    void SetDefaults(int32_t frame);

    // The style record. With noFill the fill items are neither read nor written, with noLine
    // the line items; the effects of a part that is not read stay. Load returns false at the
    // first failure, with the items read so far kept.
    bool Load(QV_IoStream& stream, bool noFill, bool noLine);
    void Save(QV_IoStream& stream, bool noFill, bool noLine);

    // Binds the style to the brush of its name, once such a brush exists.
    void ResolveBrush();
    // Forgets the brush record and its images, so that the style draws with no brush until
    // ResolveBrush binds it again by its name.
    void UnbindBrush();

    // Each puts the effect into the first empty fill slot; nothing when both are taken.
    void SetSoftEdge(float blurRadius);
    void SetShading(float lightAngle, float offset, float blur, rgb_color shadowColor);
    void SetShadow(float lightAngle, float offset, float blur, rgb_color shadowColor);
    void SetHalo(float insetRadius, float blurRadius, rgb_color haloColor, bool haloOnly);
    // Each replaces the line effect.
    void SetStrokeSoftEdge(float blurRadius);
    void SetStrokeHalo(float insetRadius, float blurRadius, rgb_color haloColor, bool haloOnly);

    QV_String fName;
    bool fDefineFillCol;
    AnimColor fFillCol;
    bool fDefineLineWidth;
    // Document units.
    float fLineWidth;
    bool fDefineLineCol;
    AnimColor fLineCol;
    // 1 for round caps, 0 otherwise.
    int32_t fLineCaps;
    // Empty for no brush.
    QV_String fBrushName;
    // The resolved brush and its images, not owned: brushes live for the whole run.
    K_Brush* fBrush;
    QV_BaseImage* fBrushMaskImage;
    QV_BaseImage* fBrushTintImage;
    bool fBrushIsColor;
    bool fBrushAlign;
    // Radians.
    float fBrushJitter;
    // A fraction of the brush size.
    float fBrushSpacing;
    bool fBrushRandomize;
    bool fBrushTint;
    // Owned; null when the slot is empty.
    K_ShapeStyle* fFillEffect1;
    K_ShapeStyle* fFillEffect2;
    K_ShapeStyle* fLineEffect;

private:
    // The first empty fill slot, null when both are taken.
    K_ShapeStyle** FreeFillSlot();
    void DestroyEffects();
    // A new effect holding the same record, null for an empty slot.
    static K_ShapeStyle* CopyOfEffect(const K_ShapeStyle* effect);
    // One effect entry: the type number and the effect's own record, or -1 for an empty slot.
    static void SaveEffect(QV_IoStream& stream, K_ShapeStyle* effect);
    static bool LoadEffect(QV_IoStream& stream, K_ShapeStyle*& slot);
    bool LoadFill(QV_IoStream& stream);
    bool LoadLine(QV_IoStream& stream);
    void SaveLine(QV_IoStream& stream);
};
