// LayerDlogBones: building, filling and storing the binding mode box.
#include "app/dialogs/layerdlogbones.h"

#include "app/dialogs/layerdlog.h"
#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_radiobutton.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"

namespace {

// Shows a skeleton's binding mode as two radio buttons and writes the choice straight back to the
// skeleton. Store reads the buttons alone, so Fill has to run first.
constexpr int32_t kFlexibleBinding = 1;
constexpr int32_t kRegionBinding = 2;

// Switch layers are bone layers too.
K_Skeleton* SkeletonOf(KavoLayer* layer)
{
    // The cast checks nothing at run time: the layer must be a BoneLayer or derive from it.
    return static_cast<BoneLayer*>(layer)->Skeleton();
}

} // namespace

LayerDlogBones::LayerDlogBones(LayerDlog& dialog)
    : LayerDlogPage(dialog)
{
    QV_LayoutView* box = AddBox(fView, "/Dialogs/LayerSettings/BoneTab/BindingMode=Binding Mode");
    fFlexible = new QV_RadioButton(Localize("/Dialogs/LayerSettings/BoneTab/FlexibleBinding=Flexible binding"), 0);
    box->AddChild(fFlexible, QV_View::ALIGN_LEFT);
    fRegion = new QV_RadioButton(Localize("/Dialogs/LayerSettings/BoneTab/RegionBinding=Region binding"), 0);
    box->AddChild(fRegion, QV_View::ALIGN_LEFT);
}

void LayerDlogBones::Fill()
{
    // A mode of 2 sets the buttons to false and true, a mode of 0 sets both to false.
    const int32_t mode = SkeletonOf(Layer())->fBindingMode;
    fFlexible->SetValue(mode == kFlexibleBinding);
    fRegion->SetValue(mode == kRegionBinding);
}

void LayerDlogBones::Store()
{
    K_Skeleton* skeleton = SkeletonOf(Layer());
    // A plain else here would turn a mode of 0 into region binding on an untouched OK.
    if (fFlexible->Value())
        skeleton->fBindingMode = kFlexibleBinding;
    else if (fRegion->Value())
        skeleton->fBindingMode = kRegionBinding;
}
