// Modifier keys as the framework's bits.
#include "platform/windows/platform_keyboard.h"

#include <gtest/gtest.h>

#include <SDL.h>

TEST(ModifierKeys, EachKeyOfAPairCountsAndTheBitsAddUp)
{
    struct Case {
        int held;
        int bits;
    };
    const Case cases[] = {
        { KMOD_NONE, 0 },
        { KMOD_LSHIFT, 1 },
        { KMOD_RSHIFT, 1 },
        { KMOD_RCTRL, 2 },
        { KMOD_LALT, 4 },
        { KMOD_LCTRL | KMOD_RALT, 6 },
        { KMOD_LSHIFT | KMOD_RCTRL | KMOD_LALT, 7 },
        // Keys that are no modifier of ours change nothing.
        { KMOD_CAPS | KMOD_NUM | KMOD_LGUI, 0 },
    };
    for (const Case& c : cases) {
        SDL_SetModState(static_cast<SDL_Keymod>(c.held));
        EXPECT_EQ(Platform::ModifierKeys(), c.bits) << c.held;
    }
    SDL_SetModState(KMOD_NONE);
}
