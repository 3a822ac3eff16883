/*
 * Holds one X connection from construction to destruction and sends close requests over it as
 * client messages built from two stored atoms; if the display did not open, close() returns false.
 */
#include "tests/editor/WindowCloser.h"

#include <X11/Xlib.h>

struct WindowCloser::Connection
{
    Display* display;
    Atom protocols, deleteWindow;
};

WindowCloser::WindowCloser (const std::string& displayName)
{
    if (auto* display = XOpenDisplay (displayName.c_str()))
    {
        // Kept open: atoms live only until the server resets, when its last client leaves.
        connection.reset (new Connection { display, XInternAtom (display, "WM_PROTOCOLS", False),
                                           XInternAtom (display, "WM_DELETE_WINDOW", False) });
        // Results dropped: passing False creates a missing atom, and its existence is all that
        // counts here.
        XInternAtom (display, "WM_TAKE_FOCUS", False);
        XInternAtom (display, "_NET_WM_PING", False);
        XSync (display, False);
    }
}

WindowCloser::~WindowCloser()
{
    if (connection != nullptr)
        XCloseDisplay (connection->display);
}

bool WindowCloser::isConnected() const noexcept
{
    return connection != nullptr;
}

bool WindowCloser::close (unsigned long window) const
{
    if (connection == nullptr)
        return false;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = connection->protocols;
    // Format 32 fills data.l, an array of long even where long has 64 bits.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long> (connection->deleteWindow);
    event.xclient.data.l[1] = CurrentTime;

    // With no event mask the message goes to the client that created the window. True means it was
    // queued, not that the window closed.
    const auto sent = XSendEvent (connection->display, window, False, NoEventMask, &event) != 0;
    XFlush (connection->display);
    return sent;
}
