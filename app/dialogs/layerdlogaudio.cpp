// LayerDlogAudio: building, filling and storing the Audio tab and its file chooser.
#include "app/dialogs/layerdlogaudio.h"

#include <cmath>

#include "app/dialogs/layerdlog.h"
#include "framework/core/application/alert.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/audio/audiolayer.h"

namespace {

constexpr int32_t kSpacing = 8;
constexpr int32_t kFieldWidth = 64;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
constexpr float kLevelLimit = 1000.0f;
// A level closer than this to the current one is the same level.
constexpr float kLevelTolerance = 0.001f;

} // namespace

LayerDlogAudio::LayerDlogAudio(LayerDlog& dialog)
    : LayerDlogPage(dialog)
{
    QV_LayoutView* box = AddBox(fView, "/Dialogs/LayerSettings/AudioTab/AudioSettings=Audio Settings");
    if (Layer() && Layer()->LayerType() != LT_IMAGE) {
        fSource = new QV_Button(Localize("/Dialogs/LayerSettings/AudioTab/SourceAudio=Source Audio..."), kSourceAudio,
                                0, false, kFollow);
        box->AddChild(fSource, QV_View::ALIGN_LEFT);
    }
    box->PushH(QV_View::ALIGN_LEFT, kSpacing);
    box->AddChild(new QV_StaticText(Localize("/Dialogs/LayerSettings/AudioTab/AudioLevel=Audio level")),
                  QV_View::ALIGN_CENTER);
    // Sized for the widest level it shows.
    fLevel = new QV_TextControl(kFieldWidth, "1000.00", 0, FIELD_FLOAT);
    box->AddChild(fLevel, QV_View::ALIGN_CENTER);
    box->Pop();
    fSpatial = AddCheckBox(box, "/Dialogs/LayerSettings/AudioTab/SpatialPositioning=Spatial positioning");
}

AudioLayer* LayerDlogAudio::Sound() const
{
    return dynamic_cast<AudioLayer*>(Layer());
}

void LayerDlogAudio::Fill()
{
    AudioLayer* sound = Sound();
    if (!sound)
        return;
    fPath = sound->AudioFile();
    fLevel->SetValue(sound->fAudioLevel.Value());
    fShownLevel = fLevel->Value();
    fSpatial->SetValue(sound->SpatialPositioning());
}

bool LayerDlogAudio::LevelTyped()
{
    return fShownLevel != fLevel->Value();
}

void LayerDlogAudio::Store()
{
    AudioLayer* sound = Sound();
    if (!sound)
        return;
    // Only a newly chosen file is refused: the sound layers a document already holds stay.
    if (fPath != sound->AudioFile() && fPath.MimeCategory() == "audio" && Document()) {
        QV_ArrayList sounds;
        Document()->CountAudioLayers(sounds);
        if (sounds.CountItems() > kMostSoundLayers) {
            Alert(fDialog.Window(), ALERT_EXCLAMATION,
                  Localize("/Windows/Main/MaxAudioLayers=No more than 2 audio layers are allowed."), nullptr, nullptr,
                  Localize("/Strings/OK=OK"), nullptr, nullptr);
            fPath = sound->AudioFile();
        }
    }
    // A file that fails to load is the layer's to report; it answers as one without sound.
    if (fPath != sound->AudioFile())
        sound->SetAudioFile(fPath.Buffer(), false);
    // The field shows the level rounded: a level left as shown stays as it is.
    const float level = fLevel->FloatValue();
    if (LevelTyped() && std::fabs(level - sound->fAudioLevel.Value()) > kLevelTolerance)
        sound->fAudioLevel.SetValue(LayerFrame(), level);
    sound->SetSpatialPositioning(fSpatial->Value());
}

bool LayerDlogAudio::Validate()
{
    if (!LevelTyped())
        return true;
    return QV_Dialog::ValidateFloat(fLevel, -kLevelLimit, kLevelLimit);
}

bool LayerDlogAudio::HandleMessage(QV_Message* message)
{
    if (message->fWhat != kSourceAudio)
        return false;
    QV_String path;
    if (message->GetStringCopy("path", path)) {
        // Any file may be chosen; one the layer cannot read leaves it silent.
        fPath = path;
        return true;
    }
    fDialog.ChooseFile(kSourceAudio, Localize("/Dialogs/LayerSettings/SelectAudioFile=Select Audio File"),
                       "Audio Files", "*.wav;*.aif;*.aiff;*.au;*.snd;*.mp3;*.m4a;*.mid;*.midi;*.m4p;*.m4b");
    return true;
}
