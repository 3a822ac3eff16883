#pragma once

#include <memory>
#include <string>

// Closes windows on an X display as a window manager would, by sending them
// WM_DELETE_WINDOW, so that an application goes through its own quit path. Made before
// the application starts: JUCE looks the window-manager atoms up only if they already
// exist, and on a bare virtual screen nothing else has made them.
class WindowCloser
{
public:
    explicit WindowCloser (const std::string& displayName);
    ~WindowCloser();

    bool isConnected() const noexcept;
    bool close (unsigned long window) const;

private:
    // Xlib's macros clash with the framework's names, so its types stay in the source.
    struct Connection;
    std::unique_ptr<Connection> connection;
};
