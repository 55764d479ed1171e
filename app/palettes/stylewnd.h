// StyleWnd: the style palette: the fill and line style of the selected shape, of the defaults
// for new shapes or of the current 3D layer's material, in a simple or an advanced layout.
#pragma once

#include <cstdint>
#include <memory>

#include "app/palettes/palettepanel.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/rgb_color.h"

class K_Brush;
class K_Material3D;
class KavoLayer;
class Mesh3DLayer;
class MeshLayer;
class K_Shape;
class K_Style;
class QV_BaseImage;
class QV_CheckBox;
class QV_ColorSwatch;
class QV_DynamicText;
class QV_LayoutView;
class QV_Menu;
class QV_PopupMenu;
class QV_ShortButton;
class QV_TextControl;
class QV_View;

// What is shown is what the edits change: fShape (a shape of the current vector layer, or
// DefaultShape) with its own style fStyle, and, while a 3D layer is current, its material
// fMaterial with DefaultShape behind it. fShape is null only while the palette is being built.
// KavoGlobals::NewShapeProperties follows fShape, and since the mesh clears that pointer when
// it destroys the shape, a shown shape that no longer matches it has gone and is dropped.
class StyleWnd : public PalettePanel {
public:
    // The controls' messages; the palette sends 8012 to itself for a brush-area click.
    enum {
        MSG_NAME = 8001,
        MSG_FILL = 8002,
        MSG_FILL_COLOR = 8003,
        MSG_FILL_EFFECT1 = 8004,
        MSG_FILL_EFFECT2 = 8005,
        MSG_STROKE = 8006,
        MSG_LINE_COLOR = 8007,
        MSG_LINE_WIDTH = 8008,
        MSG_ROUND_CAPS = 8009,
        MSG_LINE_EFFECT = 8010,
        MSG_BRUSH = 8012,
        MSG_THICKNESS = 8013,
        MSG_COPY = 8017,
        MSG_PASTE = 8018,
        MSG_RESET = 8019,
        MSG_CUSTOM_SWATCHES = 8020,
        MSG_ADVANCED = 8021,
        MSG_SHAPES_NONE = 8100,
        MSG_FIRST_SHAPE = 8101,
        MSG_LAST_SHAPE = 8199,
        MSG_FIRST_SWATCHES = 8500,
        MSG_LAST_SWATCHES = 8599,
        MSG_NO_EFFECT = 10202,
        MSG_FIRST_EFFECT = 10203,
        MSG_LAST_EFFECT = 10215,
    };
    // The channel commands that let the timeline mark a key the palette stored.
    enum {
        CHANNEL_FILL_COLOR = 10034,
        CHANNEL_LINE_COLOR = 10036,
        CHANNEL_THICKNESS = 10046,
    };
    // The width field's range in pixels of the frame height, and the thickness field's.
    static constexpr float kMinLineWidth = 0.25f;
    static constexpr float kMaxLineWidth = 256.0f;
    static constexpr float kMinThickness = 0.001f;
    static constexpr float kMaxThickness = 100.0f;
    // The palette's place when it floats first, and its height there.
    static constexpr int32_t kLeft = 600;
    static constexpr int32_t kTop = 32;
    static constexpr int32_t kBottom = 288;
    // Line widths are fractions of the frame height, shown in pixels of it.
    static constexpr float kHeightWithoutDocument = 240.0f;

    StyleWnd(KavoWnd* mainWindow, KavoDoc* document);
    ~StyleWnd() override;

    // 1006 refreshes from the selection; 8001 to 8019, the Shapes menu and the effect menus
    // edit what is shown; 8020, 8021 and 8500 to 8599 are the swatches and the layout switch.
    // The rest goes to the main window.
    void HandleMessage(QV_Message* message) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void Render() override;

    void SetDocument(KavoDoc* document) override;
    // Shows the style of the shape; null stands for an empty selection (DefaultShape).
    void Refresh(K_Shape* shape);
    // The view's own Refresh (to the screen) stays.
    using PalettePanel::Refresh;
    // Sets every control from what is shown.
    void UpdateControls();
    // Called as the current frame changes: only an animated colour needs new controls.
    void RefreshIfAnimated();
    // The "[" and "]" keys: the width field one pixel thinner or thicker, applied as an edit.
    void DecreaseLineWidth();
    void IncreaseLineWidth();
    // The document is going: the document style being edited is forgotten.
    void ClearCurrentStyle();

    // The swatches picture's place in the palette; sets fSwatchScale.
    QV_Rect SwatchesRect();
    void DrawBrushArea();
    void DrawSwatches();

    // The defaults for new shapes: a shape of no document, made on first use and kept for
    // the run.
    static K_Shape& DefaultShape();
    // The picture of colour swatches, kept for the run; empty until a file loads.
    static QV_BaseImage& SwatchesImage();
    // The menu of swatches files the last palette built; null when that palette has gone.
    static QV_Menu* SwatchesMenu() { return sSwatchesMenu; }
    // The width of the last built layout: the right column of the main layer.
    static int32_t RightColumnWidth() { return sRightColumnWidth; }
    static void SetRightColumnWidth(int32_t width) { sRightColumnWidth = width; }

    K_Shape* fShape = nullptr;
    K_Style* fStyle = nullptr;
    // Not owned: brushes live for the run.
    K_Brush* fBrush = nullptr;
    K_Material3D* fMaterial = nullptr;
    // The widgets, null when the layout has none; the view tree owns them.
    QV_LayoutView* fLayout = nullptr;
    QV_CheckBox* fAdvancedBox = nullptr;
    QV_CheckBox* fFillBox = nullptr;
    QV_ColorSwatch* fFillSwatch = nullptr;
    QV_CheckBox* fStrokeBox = nullptr;
    QV_ColorSwatch* fLineSwatch = nullptr;
    QV_TextControl* fWidthField = nullptr;
    QV_CheckBox* fRoundCapsBox = nullptr;
    QV_View* fBrushArea = nullptr;
    QV_ShortButton* fResetButton = nullptr;
    QV_ShortButton* fCopyButton = nullptr;
    QV_ShortButton* fPasteButton = nullptr;
    bool fBrushClickArmed = false;
    // The palette's own clipboard; owned, null when empty.
    std::unique_ptr<K_Shape> fCopiedShape;
    std::unique_ptr<K_Style> fCopiedStyle;
    QV_PopupMenu* fSwatchesPopup = nullptr;
    QV_View* fSwatchesArea = nullptr;
    float fSwatchScale = 1.0f;
    bool fSwatchPicking = false;
    // The advanced widgets.
    QV_PopupMenu* fShapesPopup = nullptr;
    QV_DynamicText* fKindLabel = nullptr;
    QV_TextControl* fNameField = nullptr;
    // Fill effect 1, fill effect 2 and the line effect.
    struct EffectControls {
        QV_PopupMenu* popup = nullptr;
        QV_ShortButton* editButton = nullptr;
        int32_t lastEffectIndex = -1;
    };
    EffectControls fEffects[3];
    QV_TextControl* fThicknessField = nullptr;

protected:
    // Everything the palette tells the main window passes here.
    virtual void ToOwner(QV_Message* message);

private:
    void ToOwner(int32_t what);
    void BuildSwatchesMenu();
    void BuildSimpleLayout();
    void BuildAdvancedLayout();
    void AddSwatchesPopup(QV_LayoutView& layout);
    // Both layouts end alike: the layout's size becomes the palette's.
    void FinishLayout();
    void ClearWidgetPointers();
    void SwitchLayout();
    // Takes the keyboard focus from a view of the palette.
    void DropOwnFocus();
    // The Shapes menu: "<None>" and then the labels, numbered from 8101 up to 8199.
    void ClearShapesMenu();
    void AddShapesItem(const char* label);
    void RefreshFromSelection();
    // The shown shape is still the current vector layer's, or DefaultShape.
    bool ShownShapeIsHeld() const;
    // fMaterial is the current 3D layer's, or null while no 3D layer is current.
    bool ShownMaterialIsHeld() const;
    // A shape of the current vector layer is shown (not DefaultShape).
    bool ShowsLayerShape() const;
    KavoLayer* CurrentLayer() const;
    Mesh3DLayer* Current3DLayer() const;
    MeshLayer* CurrentVectorLayer() const;
    // The reference height of line widths.
    float FrameHeight() const;
    // The current layer's selected material, or its first (then selected); null elsewhere.
    K_Material3D* ChooseMaterial() const;
    void SetKindLabel();
    void ShowNothing();
    void ShowValues(float height);
    void ShowEnabling();
    void ShowEffects();
    // Every effect popup at no effect, disabled with its "..." button.
    void ShowNoEffects();
    // Loads a picture into SwatchesImage; false, with nothing changed, when it does not load.
    bool LoadSwatches(const char* path);
    void ChooseSwatchesFile();
    void ChooseCustomSwatches(QV_Message* message);
    // The colour under a point of the swatches picture.
    rgb_color SwatchColorAt(int32_t x, int32_t y);
    void PickSwatch(int32_t x, int32_t y, int32_t modifiers);
    bool InBrushArea(int32_t x, int32_t y) const;
    // Runs the brush settings dialog on the shown style and binds the style to its brush.
    void EditBrush();
    void StepLineWidth(float step);

    // The edits: true when the message was one of them.
    static bool IsEdit(int32_t what);
    bool HandleEdit(QV_Message* message);
    // What the edit would write into has gone: the controls follow what is there now.
    void DropWhatHasGone();
    // Each only with a document attached.
    void MarkModified();
    void RecordUndo();
    // 1001 through the palette to the main window, which redraws the canvas.
    void Redraw();
    // 1006 to the main window, which updates every palette, this one too.
    void Notify();
    void Rename();
    void SetFill();
    void SetStroke();
    void SetColor(bool line);
    void SetLineWidth();
    void SetRoundCaps();
    void SetThickness();
    void Copy();
    void Paste();
    // The shape's inherited styles found by their names in the document.
    void LinkNamedStyles(K_Shape& shape) const;
    void Reset();
    // The effects (stylewnd_effects.cpp): the editor of a slot; the effect menus' no effect
    // (10202) or new effect (10203 on) in the popups whose check moved.
    void EditEffect(int32_t slot);
    void ApplyEffectMenus(int32_t command);
    // The Shapes menu (stylewnd_shapesmenu.cpp).
    void ChooseFromShapesMenu(int32_t what);
    void ShowNamedShape(MeshLayer& layer, int32_t what);
    void ShowNamedMaterial(Mesh3DLayer& layer, int32_t what);

    // The swatches menu this palette built and owns; its popups only borrow it.
    std::unique_ptr<QV_Menu> fOwnSwatchesMenu;

    static QV_Menu* sSwatchesMenu;
    static int32_t sRightColumnWidth;
};
