// StyleDlog: the base of the shape effects' editor dialogs, with the live preview they share.
#pragma once

#include <cstdint>

#include "app/effectfieldeditors.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/dialogs/qv_dialog.h"
#include "framework/gui/forward.h"
#include "lib_kavo/forward.h"

class QV_LayoutView;

// The message every editor widget sends when its value changes; both redraw the preview.
enum {
    MSG_STYLE_CHANGED = 10200,
    MSG_STYLE_CHANGED_OTHER = 10201
};

// The dialog shows a 180 x 180 preview on the left, the editor's widgets to its right and OK
// and Cancel below. The preview draws a sample shape (a disc, or a ring of fLineWidth pixels)
// in fShapeColor over the document's background, with fStyle rendered on it as the vector
// layer renders effects.
//
// Editing protocol: a derived editor keeps the effect it edits and a private copy of it; fStyle
// points at the copy, every widget change goes into the copy, and only OK (ApplyToStyle)
// writes the copy back into the edited effect.
class StyleDlog : public QV_Dialog {
public:
    static constexpr int32_t kPreviewSize = 180;
    // The width of the editors' number fields.
    static constexpr int32_t kFieldWidth = 48;

    // The background's alpha becomes 0 whatever the caller passed. style is not owned.
    StyleDlog(QV_Wnd* parentWindow, const char* title, KavoDoc* document, rgb_color shapeColor, rgb_color backColor,
              float lineWidth, K_ShapeStyle* style);
    ~StyleDlog() override;

    // A change from an editor widget re-validates, stores the widgets into the copy and redraws
    // the preview; the dialog stays open.
    void HandleMessage(QV_Message* message) override;
    // The dialog, then the sunken frame and the preview.
    void RenderViews() override;
    void PrepareToShow() override;
    // OK writes the copy back.
    void OnClose(int32_t result) override;

    // Adds the editor's widgets to the top layout, inside the row beside the preview: those of
    // fFieldRows in a column, when an editor bound any.
    virtual void AddControls(QV_LayoutView* layout);
    // The widgets of fFieldRows and the copy's fields, at the copy's edit frame.
    void UpdateWidgets(bool toValues) override;
    // The pixel fields of fFieldRows put back into range on every call.
    bool OnValidate() override;
    // Writes the copy into the edited effect.
    virtual void ApplyToStyle();

    // Draws the preview into the back image, then shows it in the window.
    void RenderPreview();
    void RefreshPreview();
    // The preview view's frame in layer coordinates; empty before the views are built.
    QV_Rect PreviewRect() const;

    // The copy of an effect with channels: the source's record read back into the destination
    // through a memory stream at the current document version. False when it could not be read.
    static bool CopyEffect(K_ShapeStyle& source, K_ShapeStyle& destination);
    // Puts every channel of the effect at the frame of the document's current layer (the
    // document's own frame when no layer is selected).
    static void SetChannelsToCurrentFrame(K_ShapeStyle& effect, KavoDoc* document);
    // The frame edited values go to: that of the effect's first channel, through its active
    // action; 0 for an effect without channels.
    static int32_t EditFrame(K_ShapeStyle& effect);
    // A length in frame-height units as whole pixels of the document's frame, half away from
    // zero, and a field's pixels back as a length. Without a document a new document's frame
    // height stands in.
    static int32_t LengthToPixels(float length, const KavoDoc* document);
    static float PixelsToLength(float pixels, const KavoDoc* document);
    // The field's whole number against an inclusive range: outside it, the violated bound goes
    // into the field and the answer is false. A missing field has nothing to correct.
    static bool ValidateInt(QV_TextControl* field, int32_t minimum, int32_t maximum);
    // The editors' column: a label of the localised text, and a 48-pixel number field of the
    // kind (FIELD_UINT, FIELD_UFLOAT, ...) that reports changes with MSG_STYLE_CHANGED, both
    // added left-aligned.
    static void AddLabel(QV_LayoutView* layout, const char* key);
    static QV_TextControl* AddNumberField(QV_LayoutView* layout, int32_t kind);

    // Not owned.
    KavoDoc* fDoc;
    rgb_color fShapeColor;
    rgb_color fBackColor;
    // Preview pixels; below 1e-6 the sample is a filled disc.
    float fLineWidth;
    // Not owned: the derived editor's copy, or null for the plain sample.
    K_ShapeStyle* fStyle;
    // Owned by the layout; null until the views are built.
    QV_View* fPreviewView;
    QV_BaseImage fPreviewImage;
    // Handed to the effect to overwrite as it likes.
    QV_BaseImage fScratchImage;
    // The rows of plain values an editor takes from its effect's tables; empty for the editors
    // that build their own widgets.
    EffectFieldEditors fFieldRows;

private:
    // The sample's coverage, white on black, into the preview image.
    void DrawSample(XGraphics& graphics, int32_t width, int32_t height);
};
