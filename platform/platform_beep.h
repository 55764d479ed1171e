// The short warning sound of a refused key or button.
#pragma once

namespace Platform {

// Rings the display's bell on the window that has the keyboard; nothing where there is none.
void MessageBeep();

// Replaces the bell while set (tests count the beeps); null puts the bell back.
using BeepHook = void (*)();
void SetBeepHook(BeepHook hook);

} // namespace Platform
