// LayerView: its metrics and pictures, the row walk, hit testing, fitting the view to its rows,
// and the in-place name field.
#include "app/palettes/layerview.h"

#include <algorithm>

#include "app/palettes/layertypepictures.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/buttons/qv_tooltip.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"

namespace {

// The line height that stands in before the interface fonts are made.
constexpr int32_t kNominalLineHeight = 14;
// Where the name field's text starts, counted for a type picture this wide.
constexpr int32_t kNameFieldTypeWidth = 16;
constexpr int32_t kNameFieldInset = 16;

// The interface font can still be null when a view is built, so the nominal height stands in for
// it and the metrics never become zero.
int32_t StandardLineHeight()
{
    QV_Font* font = InterfaceFont(FONT_ROLE_PLAIN);
    return font ? font->LineHeight() : kNominalLineHeight;
}

} // namespace

LayerView::LayerView(QV_ScrollingView* scroller)
    : QV_View(FOLLOW_LEFT | FOLLOW_TOP)
    , fScroller(scroller)
    , fContextMenu(new QV_Menu("Layer Options"))
    , fNameField(new QV_TextControl(64, "", kNameChanged, FIELD_TEXT))
{
    // Every metric follows from the line height by integer division: a line height of 14 gives
    // rows of 21, an indentation of 10 + 5 = 15 and a margin of 5.
    const int32_t h = StandardLineHeight();
    fRowHeight = h + h / 2;
    fIndentation = fRowHeight / 2 + fRowHeight / 4;
    fMargin = fRowHeight / 4;
    SetSizeQuietly(32, 32);
    fContextMenu->SetTarget(this);
    // An unchanged name closes the field as well, so it never stays open after it loses the
    // focus.
    fNameField->fUnchangedMessage = kNameChanged;
    fVisibleIcon = GetResourceImage("visible_icon");
    fExpanded = GetResourceImage("expanded");
    fUnexpanded = GetResourceImage("unexpanded");
    fConverted3D = GetResourceImage("mesh_type_converted3d");
    palettes::LoadLayerTypePictures(fTypePictures);
}

// The name field is deleted here only while it is detached; as a child it is left to the view, so
// it is not deleted twice. Tool tips come back if a rename was still open.
LayerView::~LayerView()
{
    if (fNamedLayer || fNameField->Parent() == this)
        SuppressToolTips = false;
    if (fNameField->Parent() != this)
        delete fNameField;
    delete fContextMenu;
}

// The rename and the press end before the pointer changes, because both hold layers of the old
// document. Text still in the field is dropped, since EndRename forgets the layer first. Without a
// document Redraw stops before it counts rows, so the counts are reset here and the view shrinks
// to the height of one row.
void LayerView::SetDocument(KavoDoc* document)
{
    EndRename();
    EndPress();
    fDocument = document;
    if (!document) {
        fRowCount = 0;
        fContentWidth = 32;
        FitContent();
    }
    Redraw(nullptr);
    if (fScroller)
        fScroller->Invalidate();
}

int32_t LayerView::IconWidth() const
{
    return fVisibleIcon->Width();
}

int32_t LayerView::TriangleWidth() const
{
    return fUnexpanded->Width();
}

std::vector<LayerView::Row> LayerView::Rows() const
{
    std::vector<Row> rows;
    if (!fDocument)
        return rows;
    for (int32_t i = fDocument->CountLayers() - 1; i >= 0; --i)
        AddRows(rows, fDocument->fLayers[static_cast<size_t>(i)], 0);
    return rows;
}

// A group comes before its children. The vector's size before the append gives the row's top, so
// with rows of 21 the third one starts at 42. Children of a collapsed group get no row.
void LayerView::AddRows(std::vector<Row>& rows, KavoLayer* layer, int32_t indent) const
{
    if (!layer)
        return;
    rows.push_back(Row{ layer, indent, static_cast<int32_t>(rows.size()) * fRowHeight });
    auto* group = layer->IsGroupType() ? dynamic_cast<GroupLayer*>(layer) : nullptr;
    if (!group || !group->IsExpanded())
        return;
    const bool ordered = group->IsLayerOrdered();
    for (int32_t i = group->CountLayers() - 1; i >= 0; --i)
        AddRows(rows, ordered ? group->LayerByDepth(i) : group->Layer(i), indent + fIndentation);
}

// The result points into the caller's vector and is good only while that vector lives unchanged.
const LayerView::Row* LayerView::FindRow(const std::vector<Row>& rows, const KavoLayer* layer) const
{
    for (const Row& row : rows) {
        if (row.layer == layer)
            return &row;
    }
    return nullptr;
}

LayerView::Hit LayerView::HitTest(int32_t, int32_t y) const
{
    const std::vector<Row> rows = Rows();
    Hit hit;
    if (rows.empty())
        return hit;
    // With rows of 21, y = 50 gives row 2. This division relies on all rows having the same height
    // and starting at 0.
    const int32_t index = y < 0 ? 0 : y / fRowHeight;
    if (index >= static_cast<int32_t>(rows.size())) {
        hit.top = rows.back().top;
        return hit;
    }
    const Row& row = rows[static_cast<size_t>(index)];
    hit.layer = row.layer;
    hit.indent = row.indent;
    hit.top = row.top;
    return hit;
}

QV_Rect LayerView::RowRect(const KavoLayer* layer) const
{
    const std::vector<Row> rows = Rows();
    const Row* row = layer ? FindRow(rows, layer) : nullptr;
    if (!row)
        return QV_Rect(-10, -10, -5, -5);
    return QV_Rect(0, row->top, Width() - 1, row->top + fRowHeight - 1);
}

void LayerView::FitContent()
{
    const QV_Point old = Size();
    // Three rows of 21 make a height of 84. In the spare row at the bottom HitTest finds no layer,
    // which Drop takes as the end of the list.
    const int32_t height = (fRowCount + 1) * fRowHeight;
    SetSizeQuietly(fContentWidth, height);
    if (fContentWidth < old.x || height < old.y) {
        // What the view covered before and no longer does belongs to the viewport again.
        const QV_PixelBuffer* uncovered = fScroller ? fScroller->fViewport->LayerImage() : nullptr;
        if (uncovered)
            FillImage(*uncovered, fScroller->fBackgroundColor);
    }
    // Redraw calls this method again when its row count or width changes; the recursion ends once
    // a pass measures the same values as the one before.
    if (fContentWidth != old.x || height != old.y)
        Redraw(nullptr);
    if (fScroller)
        fScroller->UpdateScrollBars();
}

void LayerView::Render()
{
    Redraw(nullptr);
}

void LayerView::BeginRename(KavoLayer* layer)
{
    const std::vector<Row> rows = Rows();
    const Row* row = layer ? FindRow(rows, layer) : nullptr;
    if (!row)
        return;
    // An earlier rename has to close before the new state is set, since EndRename clears
    // fNamedLayer and lets tool tips appear again.
    EndRename();
    if (ActiveToolTip)
        ActiveToolTip->Hide();
    SuppressToolTips = true;
    fNamedLayer = layer;
    // This is the same sum as nameX in DrawRow, which puts the field over the drawn name; the two
    // have to change together.
    const int32_t left = row->indent + IconWidth() + TriangleWidth() + 4 * fMargin + kNameFieldTypeWidth;
    const int32_t right = Width() - 1 - kNameFieldInset;
    fNameField->MoveTo(left, row->top);
    fNameField->SetSize(std::max(right - left + 1, 1), fRowHeight);
    fNameField->SetValue(layer->Name());
    AddChild(fNameField);
    Render();
    Invalidate();
    fNameField->SelectAll();
    if (fNameField->AcceptsFocus())
        fNameField->SetFocus(true);
}

void LayerView::EndRename()
{
    fNamedLayer = nullptr;
    if (fNameField->Parent() != this || fClosingField)
        return;
    // Taking the focus away commits the field, whose message then finds no layer being named.
    fClosingField = true;
    RemoveChild(fNameField);
    fClosingField = false;
    SuppressToolTips = false;
}

void LayerView::HandleMessage(QV_Message* message)
{
    if (!message || message->fWhat != kNameChanged) {
        QV_View::HandleMessage(message);
        return;
    }
    // The layer can leave the document while the field is open, so the document confirms the
    // pointer before it is used.
    KavoLayer* layer = fNamedLayer;
    if (fDocument && layer && fDocument->IsLayerValid(layer)) {
        layer->SetName(fNameField->Value());
        fDocument->SetDirty();
    }
    // When EndRename is already taking the field away, its commit arrives here; returning keeps
    // the field from being removed a second time.
    if (fNameField->Parent() != this || fClosingField)
        return;
    EndRename();
    Render();
    Invalidate();
}

// The base class handler is called directly, so the message skips this class's override and goes
// up the view chain.
void LayerView::ToParent(int32_t what)
{
    QV_Message message(what);
    QV_View::HandleMessage(&message);
}
