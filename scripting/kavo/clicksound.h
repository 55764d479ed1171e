// The click scripts play as audio feedback.
#pragma once

#include "framework/media/forward.h"
#include "framework/media/qv_soundfile.h"

// Loaded on first use from "click.wav" in the program's Resources folder and kept; a file that
// did not load stays an empty sound and is not tried again.
class ClickSound {
public:
    // Plays the click alone through the player and returns once it has played (the player then
    // holds no voice). Nothing without samples or without a player.
    void Play(QV_AudioPlayer* player);
    bool Tried() const { return fTried; }
    const QV_SoundFile& Sound() const { return fSound; }

private:
    bool fTried = false;
    QV_SoundFile fSound;
};

// The one click of the process.
ClickSound& ProcessClickSound();
