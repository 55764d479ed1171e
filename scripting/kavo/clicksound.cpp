// ClickSound: loading the click once and playing it to its end.
#include "scripting/kavo/clicksound.h"

#include "framework/core/application/qv_app.h"
#include "framework/media/qv_audioplayer.h"
#include "platform/system/platform_sleep.h"

void ClickSound::Play(QV_AudioPlayer* player)
{
    if (!fTried) {
        fTried = true;
        QV_Path path = QV_App::ResourcesFolder();
        path.AppendComponent("click.wav");
        QV_SoundFile::Open(path.Buffer(), &fSound, false);
    }
    if (!fSound.fSamples || fSound.fTotalSamples <= 0 || !player)
        return;
    const float seconds = fSound.Duration();
    player->Reset();
    player->AddVoice(&fSound, 0.0, 0);
    player->PlayRange(0.0f, seconds, 1.0f);
    Platform::SleepMilliseconds(static_cast<int32_t>(seconds * 1000.0f));
    player->Reset();
}

ClickSound& ProcessClickSound()
{
    // Play leaves no voice on the sound, so the player never outlives what it points at.
    static ClickSound click;
    return click;
}
