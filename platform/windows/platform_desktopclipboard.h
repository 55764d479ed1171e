// Images offered to other programs on the desktop clipboard, where the window system has one
// that SDL does not fill with images (the X display's CLIPBOARD selection).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform {

// Offers the bytes of a PNG file as "image/png" on the CLIPBOARD selection, from a connection
// of its own whose thread answers the other programs' requests. Replaces an earlier offer.
// False when the windows are not on an X display or the selection could not be taken.
bool OfferDesktopImage(const uint8_t* png, size_t length);
// Ends the offer: gives the selection up while it is still ours and stops the thread.
void WithdrawDesktopImage();
// True from a successful offer until another program takes the selection or the offer ends.
bool DesktopImageOffered();

} // namespace Platform
