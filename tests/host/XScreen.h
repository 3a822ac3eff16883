#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The X screen of the process's windows, on a connection of the host's own: the display
// that DISPLAY names.
namespace xscreen
{
// Xlib's own answer to an X error is to end the process. A host puts a handler of its own
// in place, as every toolkit does; the framework installs its own only in a program of
// its own, not in a console program or a plug-in. Its windows meet such errors on a
// server without a window manager, asking for properties that no one has defined there.
void ignoreErrors();

struct Window
{
    unsigned long id;
    int width, height;
    bool viewable;
};

// The most deeply nested of the windows inside a window, as a plug-in's editor sits
// inside the windows its host embeds it in: the window itself where it has none inside,
// nothing where it does not exist.
std::optional<Window> innermostWindowIn (unsigned long window);

// The colours (0xRRGGBB) of an area of the screen as it shows now, row by row; none where
// the area cannot be read.
std::vector<std::uint32_t> pixels (int x, int y, int width, int height);
} // namespace xscreen
