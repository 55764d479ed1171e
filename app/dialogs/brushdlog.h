// BrushDlog: the Brush Settings dialog, which picks the brush a style's outline is stamped with
// and how it is laid along the curve, with the grid of brushes and a live preview stroke.
#pragma once

#include <cstdint>

#include "framework/gui/dialogs/qv_dialog.h"
#include "framework/gui/qv_view.h"
#include "lib_kavo/draw/xgraphics.h"

class BrushDlog;
class K_Brush;
class K_Style;
class QV_CheckBox;
class QV_ScrollingView;
class QV_TextControl;
class QV_Wnd;

// Every brush of BrushList in cells of 32 x 32, ten a row: cell 0 stands for no brush, cell i
// for brush i - 1. A click chooses the cell's brush in the dialog.
class BrushPicker : public QV_View {
public:
    static constexpr int32_t kCellSize = 32;
    static constexpr int32_t kColumns = 10;

    explicit BrushPicker(BrushDlog* dialog);
    ~BrushPicker() override;

    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void Render() override;

    // 320 wide and a row of cells for every ten cells begun, the no-brush cell counted.
    static QV_Point GridSize(int32_t brushCount);

private:
    void DrawCell(QV_Graphics& graphics, int32_t cell, const K_Brush* brush) const;

    // Not owned: the dialog holds this view in its tree.
    BrushDlog* fDialog;
};

// An S-shaped stroke drawn with the dialog's brush and the settings its controls show now.
class BrushPreview : public QV_View {
public:
    explicit BrushPreview(BrushDlog* dialog);
    ~BrushPreview() override;

    void Render() override;

private:
    void DrawStroke();

    // Not owned.
    BrushDlog* fDialog;
    // Reseeded at every drawing, so jittered dabs stay where they were until a setting changes.
    XGraphics fGraphics;
};

// Shows the style's brush and settings; only a confirmed OK writes them back. Choosing a brush
// replaces align, jitter and spacing with the brush's own defaults.
class BrushDlog : public QV_Dialog {
public:
    // Sent by the Align box, both fields and the grid: the preview draws again.
    static constexpr int32_t kSettingsChanged = 8701;
    static constexpr float kMaxJitter = 360.0f;
    static constexpr float kMaxSpacing = 1000.0f;

    // Neither is owned. The chosen brush starts as the one the style names, if it exists.
    BrushDlog(K_Style* style, QV_Wnd* window);
    ~BrushDlog() override;

    void HandleMessage(QV_Message* message) override;
    // false: the controls show the style; true: the style takes the brush and the controls.
    void UpdateWidgets(bool toValues) override;
    // Jitter within 0 .. 360 and spacing within 0 .. 1000, both checked and corrected.
    bool OnValidate() override;

    // The grid's choice: null for no brush. Its defaults go into the controls.
    void ChooseBrush(K_Brush* brush);

    // Jitter in radians and spacing as a fraction, as the fields show them now.
    float FieldJitter();
    float FieldSpacing();

    // Not owned.
    K_Style* fStyle;
    // Not owned: it belongs to the brush list. Null for no brush.
    K_Brush* fBrush;
    // Views of the dialog.
    BrushPicker* fPicker = nullptr;
    QV_CheckBox* fAlignBox = nullptr;
    QV_TextControl* fJitterField = nullptr;
    QV_TextControl* fSpacingField = nullptr;
    QV_CheckBox* fRandomBox = nullptr;
    QV_CheckBox* fTintBox = nullptr;
    BrushPreview* fPreview = nullptr;
    QV_ScrollingView* fScroller = nullptr;

private:
    void BuildControls(QV_LayoutView* layout);
    // The five controls on or off together.
    void EnableControls(bool enabled);
    // A mask brush is always tinted; a colour brush may be.
    void ShowTint(bool colorTinted);
    void RedrawPreview();
};
