// The modifier keys held now.
#pragma once

// 1 when a Shift key is down, 2 when a Ctrl key is down, 4 when an Alt key is down, added up.
int GetModifierKeys();
