// The document members whose script form differs from the document's operation.
#include "scripting/kavo/docmembers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/core/application/rangeerror.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_matrix.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/styles/k_style.h"

namespace {

// Runs the step (an undo or redo of the state in the slot); the state's layers that are still
// alive afterwards get back the names they had before it.
template <typename Step>
void KeepingNames(KavoDoc* self, int32_t slot, Step step)
{
    std::vector<std::pair<KavoLayer*, uint64_t>> layers;
    std::vector<QV_String> names;
    if (slot >= 0 && slot < KavoDoc::kUndoStates) {
        for (int32_t i = 0; i < KavoDoc::kUndoStateLayers; ++i) {
            KavoLayer* layer = self->fUndoLayers[slot][i];
            const uint64_t serial = self->fUndoSerials[slot][i];
            // An entry may name a layer deleted since; only the serial tells.
            if (layer && KavoLayer::IsLive(layer, serial) && layer->Name()[0] != '\0') {
                layers.emplace_back(layer, serial);
                names.emplace_back(layer->Name());
            }
        }
    }
    step();
    // Reading a group back replaces its children, which may be entries of the same state.
    for (size_t i = 0; i < layers.size(); ++i) {
        if (KavoLayer::IsLive(layers[i].first, layers[i].second))
            layers[i].first->SetName(names[i].Buffer());
    }
}

} // namespace

namespace DocMembers {

const char* Path(KavoDoc* self)
{
    return self->Path().Buffer();
}

const char* Name(KavoDoc* self)
{
    return self->Name().Buffer();
}

void SetShape(KavoDoc* self, int32_t width, int32_t height)
{
    // The canvas, the grid and the aspect ratio divide by both.
    if (width < 1 || height < 1)
        return RangeError("KavoDoc:SetShape");
    self->SetShape(width, height);
}

void SetFps(KavoDoc* self, float fps)
{
    // Playback and timecodes divide by it; NaN fails the test too.
    if (!(fps > 0.0f) || !std::isfinite(fps))
        return RangeError("KavoDoc:SetFps");
    self->SetFps(fps);
}

int32_t EndFrame(KavoDoc* self)
{
    return self->EffectiveEndFrame();
}

void Undo(KavoDoc* self)
{
    KeepingNames(self, self->fUndoLevel - 1, [self] { self->Undo(); });
}

void Redo(KavoDoc* self)
{
    KeepingNames(self, self->fUndoLevel, [self] { self->Redo(); });
}

void GetOutsideViewMatrix(KavoDoc* self, QV_Matrix* matrix)
{
    if (matrix)
        self->GetOutsideViewMatrix(*matrix);
}

void GetCameraMatrix(KavoDoc* self, int32_t frame, QV_Matrix* matrix)
{
    if (matrix)
        self->GetCameraMatrix(frame, *matrix);
}

QV_Vector3 GetCameraDirection(KavoDoc* self)
{
    QV_Vector3 direction;
    self->GetCameraDirection(direction);
    return direction;
}

void AddStyle(KavoDoc* self, K_Style* style)
{
    if (!style)
        return;
    auto* copy = new K_Style;
    *copy = *style;
    self->AddStyle(copy);
}

void RemoveStyle(KavoDoc* self, K_Style* style, KavoLayer* layer)
{
    if (!style)
        return;
    const std::vector<K_Style*>& styles = self->fStyles;
    auto listed = [&styles, style] { return std::find(styles.begin(), styles.end(), style) != styles.end(); };
    const bool wasListed = listed();
    self->RemoveStyle(style, layer);
    if (wasListed && !listed())
        self->KeepRemovedStyle(style);
}

} // namespace DocMembers
