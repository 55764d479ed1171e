// EffectFieldEditors: the widget rows of an effect editor, one per plain value of the effect's
// table of fields, keyed by the field's name there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib_kavo/channels/kavofieldtable.h"

class KavoDoc;
class QV_LayoutView;
class QV_View;

// How a row shows its field.
enum EffectWidget : int32_t {
    // A dial of radians (a number channel or a plain number).
    EFFECT_WIDGET_ANGLE,
    // A whole number of pixels of the document's frame for a length in frame-height units (a
    // number channel or a plain number), within minimum .. maximum.
    EFFECT_WIDGET_PIXELS,
    // A swatch with alpha (a colour channel).
    EFFECT_WIDGET_COLOR,
    // A check box carrying the label (a flag).
    EFFECT_WIDGET_CHECK,
    // A number field showing the value as stored: whole numbers for an int, decimals for a
    // number channel or a plain number; its decimal value is kept within minimum .. maximum.
    EFFECT_WIDGET_NUMBER
};

// How a pixel row turns a length into whole pixels and checks the field.
enum EffectPixels : int32_t {
    // Half away from zero, with a new document's frame height when there is no document; the
    // range is checked on the field's whole number.
    EFFECT_PIXELS_ROUNDED,
    // The nearest whole number, a length without a document shown as stored and one that is no
    // finite pixel count as 0; the range is checked on the field's decimal value.
    EFFECT_PIXELS_NEAREST
};

// Where the rows read and write channels: at their current value (the editor put them at its
// frame), or at the frame given to the transfer, leaving the channels' own frames alone.
enum class EffectFieldFrame : int32_t { kCurrent, kAtFrame };

// One row of an editor: the field by its name in the effect's table, its widget, the text key of
// its label, the range of a pixel or number field, whether the field never shows less than the
// minimum (the render keeps to it whatever is stored), how a pixel field rounds and is checked,
// and the mouse wheel's step of a number field (0: the field's own).
struct EffectFieldRow {
    const char* field = "";
    EffectWidget widget = EFFECT_WIDGET_PIXELS;
    const char* textKey = "";
    float minimum = 0.0f;
    float maximum = 0.0f;
    bool showsAtLeastMinimum = false;
    EffectPixels pixels = EFFECT_PIXELS_ROUNDED;
    float wheelStep = 0.0f;
};

class EffectFieldEditors {
public:
    // Takes the rows whose fields the table of the effect (the editor's copy, not owned) holds,
    // in the rows' order; an effect whose fields come in several tables is bound to each. The
    // rows stay the caller's.
    template <typename Owner, typename Effect, size_t N>
    void Bind(const KavoFieldTable<Owner>& table, Effect& effect, const EffectFieldRow (&rows)[N])
    {
        for (const EffectFieldRow& row : rows) {
            const KavoField<Owner>* field = table.Find(row.field);
            if (field && field->field)
                fRows.push_back({&row, field->field(effect), nullptr});
            if (std::find(fOffered.begin(), fOffered.end(), &row) == fOffered.end())
                fOffered.push_back(&row);
        }
    }

    // Each row's label and widget, left-aligned, in the rows' order; the widgets belong to the
    // layout.
    void AddControls(QV_LayoutView* layout);
    // The widgets' values into the fields (channels keyed at frame), or the fields' values into
    // the widgets: a channel's current one, or its value at frame.
    void Transfer(bool toValues, int32_t frame, const KavoDoc* document,
                  EffectFieldFrame read = EffectFieldFrame::kCurrent);
    // Every pixel and number field put back into its range; false when one was out of it.
    bool Validate();
    bool IsEmpty() const { return fRows.empty(); }
    // The rows offered whose field none of the tables bound to held: a row naming a field its
    // effect lacks, which would show no widget.
    int32_t CountUnbound() const;
    // The widget of the field's row; null before AddControls or for a field without a row.
    QV_View* Widget(const char* field) const;

private:
    struct Bound {
        const EffectFieldRow* row;
        KavoFieldRef field;
        QV_View* widget;
    };
    std::vector<Bound> fRows;
    std::vector<const EffectFieldRow*> fOffered;
};
