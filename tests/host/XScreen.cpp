#include "tests/host/XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
int ignore (Display*, XErrorEvent*)
{
    return 0;
}

struct Nested
{
    xscreen::Window window;
    int depth;
};

std::optional<Nested> deepestWindow (Display* display, ::Window window, int depth)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return {};

    std::optional<Nested> deepest = Nested { { window, attributes.width, attributes.height, attributes.map_state == IsViewable }, depth };

    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
        for (unsigned i = 0; i < count; ++i)
            if (const auto inside = deepestWindow (display, children[i], depth + 1); inside && inside->depth > deepest->depth)
                deepest = inside;

    if (children != nullptr)
        XFree (children);
    return deepest;
}
} // namespace

void xscreen::ignoreErrors()
{
    XSetErrorHandler (ignore);
}

std::optional<xscreen::Window> xscreen::innermostWindowIn (unsigned long window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    const auto innermost = deepestWindow (display, window, 0);
    XCloseDisplay (display);

    if (! innermost.has_value())
        return {};
    return innermost->window;
}

std::vector<std::uint32_t> xscreen::pixels (int x, int y, int width, int height)
{
    std::vector<std::uint32_t> colours;
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return colours;

    const auto root = DefaultRootWindow (display);
    if (auto* image = XGetImage (display, root, x, y, static_cast<unsigned> (width), static_cast<unsigned> (height), AllPlanes, ZPixmap))
    {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                colours.push_back (static_cast<std::uint32_t> (XGetPixel (image, column, row)) & 0xffffffu);
        XDestroyImage (image);
    }

    XCloseDisplay (display);
    return colours;
}
