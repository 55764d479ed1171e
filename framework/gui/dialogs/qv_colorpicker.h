// QV_ColorPicker: the modal dialog that a colour swatch opens to edit its colour.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_rect.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "framework/gui/dialogs/qv_dialog.h"

class QV_Handler;
class QV_LayoutView;
class QV_TextControl;

// A saturation and lightness field, a hue strip, an optional alpha strip, a preview of the new
// colour over the starting one, number fields and a field of six hexadecimal digits. The areas
// are painted straight into the layer image after the views.
//
// The picker reports to fTarget by DispatchMessage with a record of fMessage whose "color" is
// the colour: on OK, and with fLive after every change and with the starting colour on Cancel.
// The colour is also kept as hue, saturation and lightness bytes (r, g, b of fHsl, alpha in a).
class QV_ColorPicker : public QV_Dialog {
public:
    // Without alpha the colour's alpha becomes 255. target is not owned; owner may be null.
    QV_ColorPicker(const rgb_color& color, bool withAlpha, QV_Handler* target, int32_t message, QV_Wnd* owner);
    ~QV_ColorPicker() override;

    // The number fields' and the hexadecimal field's edits; the rest goes to the dialog.
    void HandleMessage(QV_Message* message) override;
    // A press in an area starts dragging there; a press on the preview's lower half restores
    // the starting colour.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    // While dragging the point applies even outside the area.
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    // The dialog's views, then the areas, their markers and their frames.
    void RenderViews() override;
    // true: the number fields (clamped to 0..255) become the colour; false: the colour goes
    // into the fields and the red field takes the focus. Both rewrite the hexadecimal field.
    void UpdateWidgets(bool toValues) override;
    // Clamps every number field into 0..255; false when one had to be corrected.
    bool OnValidate() override;
    // OK reports the colour; Cancel reports the starting colour when live.
    void OnClose(int32_t result) override;

    rgb_color fColor;
    rgb_color fStartColor;
    rgb_color fHsl;
    rgb_color fStartHsl;
    bool fWithAlpha;
    bool fLive;
    // Not owned.
    QV_Handler* fTarget;
    int32_t fMessage;
    QV_TextControl* fRed;
    QV_TextControl* fGreen;
    QV_TextControl* fBlue;
    // Null without alpha.
    QV_TextControl* fAlpha;
    QV_TextControl* fHex;
    // The layer image under each area, taken again before every paint (the image may have been
    // made anew since).
    QV_PixelBuffer fFieldPixels;
    QV_PixelBuffer fHuePixels;
    QV_PixelBuffer fAlphaPixels;
    QV_PixelBuffer fPreviewPixels;
    // Layer coordinates, inclusive.
    QV_Rect fFieldRect;
    QV_Rect fHueRect;
    QV_Rect fAlphaRect;
    QV_Rect fPreviewRect;
    bool fDraggingField;
    bool fDraggingHue;
    bool fDraggingAlpha;

private:
    void BuildViews();
    // A row of two columns: the labels, and beside them the number fields.
    void AddNumberFields(QV_LayoutView* layout);
    void NoteAreaRects();
    // Paints every area with its marker and frame into the layer image; with show, copies the
    // areas to the window.
    void PaintAreas(bool show);
    void TakeAreaPixels();
    void DrawMarkers();
    void ApplyFieldPoint(int32_t x, int32_t y);
    void ApplyHuePoint(int32_t y);
    void ApplyAlphaPoint(int32_t y);
    // After a drag changed fHsl: the colour follows, the areas and fields show it, a live
    // target hears of it.
    void HslChanged(bool colorFromHsl);
    void HexEdited();
    void NumbersEdited();
    void RestoreStart();
    // The colour into the number fields, then the hexadecimal field.
    void WriteNumberFields();
    void WriteHex();
    void SendColor(const rgb_color& color);

    // The views the areas lie on; children of the layout, deleted with it.
    QV_View* fFieldView;
    QV_View* fHueView;
    QV_View* fAlphaView;
    QV_View* fPreviewView;
};
