// KavoLayer: whether a layer is shown, and the ancestors that decide it.
#include "lib_kavo/layers/kavolayer.h"

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/switch/switchlayer.h"

namespace {

// Whether the layer lies below the container (which may be null).
bool Contains(const KavoLayer* container, const KavoLayer* layer)
{
    return container && layer && container->IsMyChild(layer);
}

} // namespace

// The search starts at the parent, so a switch layer that asks gets the switch above it, not
// itself.
SwitchLayer* KavoLayer::AncestorSwitchLayer() const
{
    for (KavoLayer* layer = parent; layer; layer = layer->parent) {
        if (layer->LayerType() == LT_SWITCH)
            return dynamic_cast<SwitchLayer*>(layer);
    }
    return nullptr;
}

// Returns the step of the path that sits directly under the nearest switch, which may be this
// layer itself. For an image in a group in a switch, the image gets the group.
KavoLayer* KavoLayer::AncestorSwitchChild() const
{
    for (const KavoLayer* layer = this; layer->parent; layer = layer->parent) {
        if (layer->parent->LayerType() == LT_SWITCH)
            return const_cast<KavoLayer*>(layer);
    }
    return nullptr;
}

KavoLayer* KavoLayer::AncestorParticleLayer() const
{
    for (KavoLayer* layer = parent; layer; layer = layer->parent) {
        if (layer->LayerType() == LT_PARTICLE)
            return layer;
    }
    return nullptr;
}

bool KavoLayer::IsVisibleWithAncestors() const
{
    for (const KavoLayer* layer = this; layer; layer = layer->parent) {
        if (!layer->visible)
            return false;
    }
    return true;
}

bool KavoLayer::IsSelectedForEditing() const
{
    return IsSelectedForEditing(KavoGlobals::QualityFlags);
}

bool KavoLayer::IsSelectedForEditing(int32_t globalFlags) const
{
    // This global bit gates everything below it; after that the layer's own bit is enough,
    // whatever is selected.
    if (!(globalFlags & 0x2))
        return false;
    if (qualityFlags & 0x2)
        return true;
    KavoLayer* selected = document ? document->fSelLayer : nullptr;
    if (selected && selected == this)
        return true;
    // A child of the selected layer counts too, unless either global bit is set. Testing parent
    // first keeps a root layer from matching when nothing is selected, as both pointers would be
    // null.
    return !(globalFlags & 0x4) && !(globalFlags & 0x8) && parent && selected == parent;
}

bool KavoLayer::IsVisibleAtFrame(KavoDoc* doc, bool rendering, bool ignoreSwitch, int32_t frame)
{
    if (!visible || (rendering && editOnly) || (!rendering && renderOnly))
        return false;
    int32_t d = frame >= 0 ? frame : (doc ? doc->fCurFrame : 0);
    // Below a particle layer the current frame is replaced by the local one, but an explicitly
    // passed frame is kept.
    if (frame < 0 && AncestorParticleLayer())
        d = LocalFrame();
    int32_t layerFrame = OffsetFrame(d, TotalTimingOffset());
    // The layer's own channels are read at the offset frame, while the switch further down is
    // asked at d, without this layer's offset.
    if (!fVisibility.GetValue(layerFrame) || fAlpha.GetValue(layerFrame) <= 1e-6f)
        return false;
    if (!parent)
        return true;

    if (SwitchLayer* switchLayer = AncestorSwitchLayer()) {
        KavoLayer* shown = switchLayer->ActiveSwitchChild(d);
        bool followsKeys = switchLayer->fSwitchInterpolation || shown == this || Contains(shown, this);
        if (ignoreSwitch) {
            if (!followsKeys)
                return false;
        } else {
            KavoLayer* selected = doc ? doc->fSelLayer : nullptr;
            // A layer deeper inside a switch child passes here, because the recursion below
            // reaches that child and decides there. The selected layer and the layers that contain
            // it stay shown although the switch shows another child.
            bool keptForEditing = !doc || (selected && (selected == this || Contains(this, selected))) ||
                                  Contains(AncestorSwitchChild(), this);
            if (!followsKeys && !keptForEditing)
                return false;
        }
    }
    // The original frame goes up, not d, so each ancestor resolves a negative frame for itself.
    return parent->IsVisibleAtFrame(doc, rendering, ignoreSwitch, frame);
}
