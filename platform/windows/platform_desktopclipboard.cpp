// The CLIPBOARD selection owner for images. SDL reads the selection on the user-interface
// thread and waits there for the owner's answer, so the owner must be another thread: it has a
// connection of its own, which only that thread touches while it runs (a pipe wakes it to
// stop). Data longer than the server's largest request goes in pieces by the INCR protocol:
// the requestor deletes the property after each piece, and an empty piece ends the transfer.
//
// Errors on this connection (a requestor window that went away) are swallowed through an
// extension error hook of this display alone; the process-wide handler, which ends the
// program, belongs to SDL's connection.
#include "platform/windows/platform_desktopclipboard.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// For the per-display error hook; it also defines min and max, which the standard library needs.
#include <X11/Xlibint.h>
#undef min
#undef max
#include <poll.h>
#include <unistd.h>

namespace Platform {

namespace {

// A piece of an incremental transfer under way.
struct Transfer {
    Window requestor;
    Atom property;
    size_t sent;
};

struct Offer {
    Display* display = nullptr;
    Window window = None;
    Time time = CurrentTime;
    std::vector<uint8_t> png;
    size_t pieceSize = 0;
    Atom clipboard = None;
    Atom targets = None;
    Atom timestamp = None;
    Atom imagePng = None;
    Atom incremental = None;
    std::vector<Transfer> transfers;
    int wake[2] = { -1, -1 };
    std::thread server;
};

std::mutex gOfferMutex;
Offer* gOffer = nullptr;
std::atomic<bool> gOwned { false };

int SwallowError(Display*, xError*, XExtCodes*, int* result)
{
    *result = 0;
    return 1;
}

bool OnX11()
{
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver && std::strcmp(driver, "x11") == 0;
}

// The server's time for this moment, from the notice of an empty append to our own window, as
// selection owners must use a real time rather than CurrentTime.
Time ServerTime(Display* display, Window window)
{
    Atom stamp = XInternAtom(display, "VELMO_TIMESTAMP", False);
    unsigned char nothing = 0;
    XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeAppend, &nothing, 0);
    XEvent event;
    XWindowEvent(display, window, PropertyChangeMask, &event);
    return event.xproperty.time;
}

void SendNotify(Offer& offer, const XSelectionRequestEvent& request, Atom property)
{
    XEvent notify;
    std::memset(&notify, 0, sizeof notify);
    notify.xselection.type = SelectionNotify;
    notify.xselection.display = offer.display;
    notify.xselection.requestor = request.requestor;
    notify.xselection.selection = request.selection;
    notify.xselection.target = request.target;
    notify.xselection.property = property;
    notify.xselection.time = request.time;
    XSendEvent(offer.display, request.requestor, False, NoEventMask, &notify);
}

// Small data goes whole; larger data announces its size and goes piece by piece.
void SendImage(Offer& offer, Window requestor, Atom property)
{
    if (offer.png.size() <= offer.pieceSize) {
        XChangeProperty(offer.display, requestor, property, offer.imagePng, 8, PropModeReplace, offer.png.data(),
                        static_cast<int>(offer.png.size()));
        return;
    }
    XSelectInput(offer.display, requestor, PropertyChangeMask | StructureNotifyMask);
    long size = static_cast<long>(offer.png.size());
    XChangeProperty(offer.display, requestor, property, offer.incremental, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&size), 1);
    offer.transfers.push_back(Transfer { requestor, property, 0 });
}

void Answer(Offer& offer, const XSelectionRequestEvent& request)
{
    // Clients from before the conventions name no property: the target stands for it.
    Atom property = request.property != None ? request.property : request.target;
    const bool ours = request.selection == offer.clipboard && request.owner == offer.window
        && (request.time == CurrentTime || request.time >= offer.time);
    Atom answered = None;
    if (ours && request.target == offer.targets) {
        Atom list[] = { offer.targets, offer.timestamp, offer.imagePng };
        XChangeProperty(offer.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(list), 3);
        answered = property;
    } else if (ours && request.target == offer.timestamp) {
        long time = static_cast<long>(offer.time);
        XChangeProperty(offer.display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&time), 1);
        answered = property;
    } else if (ours && request.target == offer.imagePng) {
        SendImage(offer, request.requestor, property);
        answered = property;
    }
    SendNotify(offer, request, answered);
}

void StopWatching(Offer& offer, Window requestor)
{
    for (const Transfer& transfer : offer.transfers) {
        if (transfer.requestor == requestor)
            return;
    }
    XSelectInput(offer.display, requestor, NoEventMask);
}

// The requestor took the last piece: the next one, or the empty piece that ends the transfer.
void SendNextPiece(Offer& offer, const XPropertyEvent& event)
{
    auto transfer = std::find_if(offer.transfers.begin(), offer.transfers.end(), [&event](const Transfer& t) {
        return t.requestor == event.window && t.property == event.atom;
    });
    if (transfer == offer.transfers.end())
        return;
    const size_t length = std::min(offer.pieceSize, offer.png.size() - transfer->sent);
    XChangeProperty(offer.display, transfer->requestor, transfer->property, offer.imagePng, 8, PropModeReplace,
                    offer.png.data() + transfer->sent, static_cast<int>(length));
    transfer->sent += length;
    if (length == 0) {
        Window requestor = transfer->requestor;
        offer.transfers.erase(transfer);
        StopWatching(offer, requestor);
    }
}

void DropTransfersTo(Offer& offer, Window requestor)
{
    offer.transfers.erase(std::remove_if(offer.transfers.begin(), offer.transfers.end(),
                                         [requestor](const Transfer& t) { return t.requestor == requestor; }),
                          offer.transfers.end());
}

void HandleEvent(Offer& offer, const XEvent& event)
{
    switch (event.type) {
    case SelectionRequest:
        Answer(offer, event.xselectionrequest);
        break;
    case SelectionClear:
        if (event.xselectionclear.selection == offer.clipboard)
            gOwned = false;
        break;
    case PropertyNotify:
        if (event.xproperty.state == PropertyDelete)
            SendNextPiece(offer, event.xproperty);
        break;
    case DestroyNotify:
        DropTransfersTo(offer, event.xdestroywindow.window);
        break;
    default:
        break;
    }
}

void Serve(Offer* offer)
{
    Display* display = offer->display;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            HandleEvent(*offer, event);
        }
        XFlush(display);
        pollfd watched[2] = { { ConnectionNumber(display), POLLIN, 0 }, { offer->wake[0], POLLIN, 0 } };
        if (poll(watched, 2, -1) < 0)
            continue;
        if (watched[1].revents != 0 || (watched[0].revents & (POLLERR | POLLHUP)))
            return;
    }
}

void FreeOffer(Offer* offer)
{
    if (offer->display) {
        if (offer->window != None)
            XDestroyWindow(offer->display, offer->window);
        XCloseDisplay(offer->display);
    }
    for (int end : offer->wake) {
        if (end >= 0)
            close(end);
    }
    delete offer;
}

// Opens the connection and takes the selection; false, with everything freed by the caller,
// when either fails.
bool TakeSelection(Offer& offer)
{
    offer.display = XOpenDisplay(nullptr);
    if (!offer.display || pipe(offer.wake) != 0)
        return false;
    XExtCodes* codes = XAddExtension(offer.display);
    if (codes)
        XESetError(offer.display, codes->extension, SwallowError);
    Display* display = offer.display;
    offer.clipboard = XInternAtom(display, "CLIPBOARD", False);
    offer.targets = XInternAtom(display, "TARGETS", False);
    offer.timestamp = XInternAtom(display, "TIMESTAMP", False);
    offer.imagePng = XInternAtom(display, "image/png", False);
    offer.incremental = XInternAtom(display, "INCR", False);
    // The largest request, in bytes, less the request's own header.
    offer.pieceSize = static_cast<size_t>(XMaxRequestSize(display)) * 4 - 64;
    offer.window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, offer.window, PropertyChangeMask);
    offer.time = ServerTime(display, offer.window);
    XSetSelectionOwner(display, offer.clipboard, offer.window, offer.time);
    return XGetSelectionOwner(display, offer.clipboard) == offer.window;
}

} // namespace

bool OfferDesktopImage(const uint8_t* png, size_t length)
{
    WithdrawDesktopImage();
    if (!png || length == 0 || !OnX11())
        return false;
    Offer* offer = new Offer;
    offer->png.assign(png, png + length);
    if (!TakeSelection(*offer)) {
        FreeOffer(offer);
        return false;
    }
    std::lock_guard<std::mutex> lock(gOfferMutex);
    gOwned = true;
    offer->server = std::thread(Serve, offer);
    gOffer = offer;
    return true;
}

void WithdrawDesktopImage()
{
    Offer* offer = nullptr;
    {
        std::lock_guard<std::mutex> lock(gOfferMutex);
        offer = gOffer;
        gOffer = nullptr;
    }
    if (!offer)
        return;
    const char stop = 1;
    if (write(offer->wake[1], &stop, 1) != 1) {
        // Cannot fail while the reading end is open.
    }
    offer->server.join();
    // Given up only while still ours: a newer owner must keep the selection.
    if (gOwned && XGetSelectionOwner(offer->display, offer->clipboard) == offer->window)
        XSetSelectionOwner(offer->display, offer->clipboard, None, offer->time);
    gOwned = false;
    FreeOffer(offer);
}

bool DesktopImageOffered()
{
    return gOwned;
}

} // namespace Platform
