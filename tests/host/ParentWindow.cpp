#include "tests/host/ParentWindow.h"

#include <X11/Xlib.h>

struct ParentWindow::Connection
{
    Display* display;
    Window window;
};

namespace
{
// A window that has gone while asked about is an answer, not a reason to end the test.
int ignoreErrors (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

ParentWindow::ParentWindow (const std::string& displayName)
{
    if (auto* display = XOpenDisplay (displayName.c_str()))
    {
        XSetErrorHandler (ignoreErrors);
        const auto root = DefaultRootWindow (display);
        const auto window = XCreateSimpleWindow (display, root, 0, 0, 1000, 760, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
        connection.reset (new Connection { display, window });
    }
}

ParentWindow::~ParentWindow()
{
    if (connection != nullptr)
    {
        XDestroyWindow (connection->display, connection->window);
        XCloseDisplay (connection->display);
    }
}

bool ParentWindow::isOpen() const noexcept
{
    return connection != nullptr;
}

unsigned long ParentWindow::id() const noexcept
{
    return connection != nullptr ? connection->window : 0;
}

std::optional<ParentWindow::Size> ParentWindow::sizeOf (unsigned long window) const
{
    if (connection == nullptr)
        return {};

    XSync (connection->display, False);

    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;

    if (XGetGeometry (connection->display, window, &root, &x, &y, &width, &height, &border, &depth) == 0)
        return {};

    return Size { static_cast<int> (width), static_cast<int> (height) };
}
