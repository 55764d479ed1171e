// The short warning sound of a refused key or button.
#pragma once

#include <cstdint>

namespace Platform {

// Sounds a beep asks for, by the numbers the system's own sounds carry.
const int32_t BEEP_DEFAULT = 0;
const int32_t BEEP_EXCLAMATION = 48;

// Rings the display's bell on the window that has the keyboard; nothing where there is none.
// The display has one bell for every sound; the sound asked for is kept for LastBeepSound.
void MessageBeep(int32_t sound = BEEP_DEFAULT);
// The sound of the latest beep, hooked or rung; BEEP_DEFAULT before the first.
int32_t LastBeepSound();

// Replaces the bell while set (tests count the beeps); null puts the bell back.
using BeepHook = void (*)();
void SetBeepHook(BeepHook hook);

} // namespace Platform
