// A layer that shows a note on the canvas.
#pragma once

#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_rect.h"
#include "lib_kavo/layers/kavolayer.h"

// A line of text for the people working on the document, in a small half-transparent box
// pinned to the pixel where the layer's point (0, 0) falls. A new note is marked edit-only, so
// it stays out of rendered output until the user clears that flag.
//
// The box is measured in the interface font: h its line height, w the text's width; it spans
// w + h + 1 pixels across and h + (h + 1) / 2 down, and is drawn in target pixels whatever the
// view's zoom or rotation.
class NoteLayer : public KavoLayer {
public:
    // "Empty note.", edit-only.
    NoteLayer();

    int32_t LayerType() const override;
    // Reads "{", "note_text" and the generic values up to "}". The text is taken as read: a
    // quoted value can hold no double quote anyway.
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The layer's own field, read and written after the generic ones (KavoLayer::Fields).
    static const KavoFieldTable<NoteLayer>& OwnFields();
    // The base's frame change, then the layer script.
    void SetCurFrame(int32_t frame) override;
    // Nothing in the onion-skin modes 8 and 9; in the overlay mode 2 only the origin marker of
    // the current, selected note; the box in every other mode.
    void Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
              KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings) override;
    int32_t CountRenderItems() override;
    // The box drawn on the context's target and composited into the pixels in two passes: the
    // fill at half its alpha, then the frame and the text. The layer script does not run here.
    void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer& scratch,
                    int32_t item, RenderSettings* settings) override;

    const QV_String& NoteText() const { return fNoteText; }
    // Every double quote is dropped, so the text can always be written between quotes.
    void SetNoteText(const char* text);

    QV_String fNoteText;

private:
    // The box in target pixels (inclusive corners) under the context's current matrix, measured
    // in its font; false without a font or when the box would lie outside the integer range.
    bool MeasureBox(XGraphics& graphics, QV_Rect& box);
    bool ReadBlock(QV_IoStream& stream);
    // Sets the interface font and places the layer at its frame; the caller's saver undoes both.
    void PlaceForDrawing(KavoDoc* doc, XGraphics& graphics);
    // The frame and the note inside the box, in "Text".
    void DrawFrameAndText(XGraphics& graphics, const QV_Rect& box);
};
