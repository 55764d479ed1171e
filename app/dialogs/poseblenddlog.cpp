// PoseBlendDlog: the morphs are the layer's actions that last exactly one frame, other than the
// one being edited; their weights come from sliders of 0 to 100.
#include "app/dialogs/poseblenddlog.h"

#include "framework/core/application/alert.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_slider.h"
#include "framework/gui/widgets/labels/qv_divider.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

// Mixes one-frame actions of the selected layer into its current frame, with a slider for each
// weight. The names, sliders and weights are parallel lists whose entry 0 is the default, so an
// index means the same entry in all three. Moving a control runs Preview, which performs a real
// blend through UpdateWidgets(true) and Blend, sends a message and then undoes it. Confirming
// takes the same path without the undo.
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

} // namespace

bool& PoseBlendDlog::RememberedRelative()
{
    // One flag for all instances of the dialog, so the next one opens with the last choice.
    static bool relative = false;
    return relative;
}

PoseBlendDlog::PoseBlendDlog(KavoDoc* document, QV_Wnd* window)
    : QV_Dialog(Localize("/Dialogs/PoseBlendDlog/Title=Blend Morphs"), window)
    , fDocument(document)
    , fLayer(document ? document->fSelLayer : nullptr)
    , fOpenedDirty(document && document->fDirty)
{
    fName = "PoseBlendDlog";
    // Entry 0 stands for the default and is there even without a layer, so at least two entries
    // are needed before there is a morph to blend.
    fNames.emplace_back("");
    if (fLayer) {
        const QV_String active(fLayer->CurrentAction());
        for (int32_t i = 0; i < fLayer->CountActions(); ++i) {
            const char* name = fLayer->ActionName(i);
            // An action of 24 frames is passed over and one of a single frame is taken, unless it
            // is the action now being edited.
            if (fLayer->PoseDuration(name) == 1 && active != name)
                fNames.emplace_back(name);
        }
    }
    fWeights.assign(fNames.size(), 0.0f);
    if (CountEntries() < 2) {
        Alert(window, ALERT_INFORMATION,
              Localize("/Dialogs/PoseBlendDlog/NoBlendableMorphs=There are no blendable morphs for this layer."),
              nullptr, nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
        // Leaves the dialog without sliders or check box, which is why later methods test
        // fRelative or fSliders first.
        return;
    }
    BuildViews();
}

PoseBlendDlog::~PoseBlendDlog() = default;

void PoseBlendDlog::BuildViews()
{
    auto* layout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    fRelative = new QV_CheckBox(Localize("/Dialogs/PoseBlendDlog/RelativeBlend=Relative blend"), kRelativeMessage,
                                kFollow);
    layout->AddChild(fRelative, QV_View::ALIGN_CENTER);
    layout->AddChild(new QV_Divider(false), QV_View::ALIGN_FILL);
    layout->PushH(QV_View::ALIGN_LEFT, 8);
    layout->PushV(QV_View::ALIGN_TOP, 8);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/PoseBlendDlog/Default=Default")), QV_View::ALIGN_LEFT);
    // Starts at 1 because the default's label was added above. The slider column starts at 0, so
    // row i has the label, slider and weight of entry i.
    for (int32_t i = 1; i < CountEntries(); ++i)
        layout->AddChild(new QV_StaticText(fNames[i].Buffer()), QV_View::ALIGN_LEFT);
    layout->Pop();
    layout->PushV(QV_View::ALIGN_TOP, 8);
    for (int32_t i = 0; i < CountEntries(); ++i) {
        layout->PushH(QV_View::ALIGN_LEFT, 8);
        auto* slider = new QV_Slider(kSliderWidth, false, kSliderMessage);
        slider->SetRange(0, 100);
        slider->SetValue(0);
        fSliders.push_back(slider);
        layout->AddChild(slider, QV_View::ALIGN_CENTER);
        layout->AddChild(new QV_StaticText(" "), QV_View::ALIGN_CENTER);
        layout->Pop();
    }
    // Closes the slider column; the next Pop closes the row that holds both columns.
    layout->Pop();
    layout->Pop();
    AddOkCancelRow(layout);
    AddView(layout);
}

const char* PoseBlendDlog::EntryName(int32_t index) const
{
    return index >= 0 && index < CountEntries() ? fNames[index].Buffer() : "";
}

QV_Slider* PoseBlendDlog::Slider(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(fSliders.size()) ? fSliders[index] : nullptr;
}

void PoseBlendDlog::HandleMessage(QV_Message* message)
{
    if (message->fWhat == kRelativeMessage) {
        EnableDefault();
        // Changing the mode alters the result even when no slider moves, so the preview runs
        // again.
        Preview();
        return;
    }
    if (message->fWhat == kSliderMessage) {
        Preview();
        return;
    }
    QV_Dialog::HandleMessage(message);
}

void PoseBlendDlog::UpdateWidgets(bool toValues)
{
    if (!fRelative)
        return;
    if (!toValues) {
        fRelative->SetValue(RememberedRelative());
        EnableDefault();
        return;
    }
    // Preview comes through here too, so the remembered choice follows the box as soon as it is
    // clicked.
    RememberedRelative() = fRelative->Value();
    Blend();
}

void PoseBlendDlog::OnClose(int32_t result)
{
    if (result == MSG_CANCEL && fDocument)
        fDocument->fDirty = fOpenedDirty;
}

// A relative blend adds the morphs' differences to the frame-0 values, so the layer's own
// animation takes no part in it.
void PoseBlendDlog::EnableDefault()
{
    // Disabling the slider leaves its value alone, and Blend still passes that value on as weight
    // 0.
    if (!fSliders.empty())
        fSliders[0]->Enable(!fRelative->Value());
}

// The undo takes the blend back but cannot know the flag it found, so the flag is kept here.
void PoseBlendDlog::Preview()
{
    if (!fDocument || !fLayer)
        return;
    const bool dirty = fDocument->fDirty;
    UpdateWidgets(true);
    // Goes out between the blend and the undo, while the document still holds the blended pose.
    SendWhat(1001);
    // Takes back the one undo state that Blend prepared. The two must stay paired: a Blend that
    // returned before PrepUndo would make this undo an earlier edit.
    fDocument->Undo();
    fDocument->fDirty = dirty;
}

void PoseBlendDlog::Blend()
{
    if (!fDocument || !fLayer)
        return;
    std::vector<const char*> names;
    for (int32_t i = 0; i < CountEntries(); ++i) {
        // A slider at 35 gives a weight of 0.35. Weights are not normalised here, so their sum may
        // exceed 1.
        fWeights[i] = static_cast<float>(fSliders[i]->fValue) / 100.0f;
        // These pointers lead into fNames, which must not change until BlendPoses has returned.
        names.push_back(fNames[i].Buffer());
    }
    fDocument->SetDirty();
    // Has to come before BlendPoses, since it records the layer as it was, for Preview's undo as
    // well as the user's.
    fDocument->PrepUndo(fLayer);
    const int32_t frame = fDocument->CurFrame();
    fLayer->BlendPoses(frame, fRelative->Value(), CountEntries(), names.data(), fWeights.data());
    // Moves the document to frame 0 and back, so the current frame ends where it began.
    fDocument->SetCurFrame(0);
    fDocument->SetCurFrame(frame);
}
