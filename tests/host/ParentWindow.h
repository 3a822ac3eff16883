#pragma once

#include <memory>
#include <optional>
#include <string>

// A host's window on an X display, for a plug-in's UI to embed its own in, and the sizes
// of the windows on that display as the server has them.
class ParentWindow
{
public:
    explicit ParentWindow (const std::string& displayName);
    ~ParentWindow();

    bool isOpen() const noexcept;
    unsigned long id() const noexcept;

    struct Size
    {
        int width, height;
        bool operator== (const Size&) const = default;
    };

    // Once the server has handled what this connection asked before; nothing for a
    // window that does not exist.
    std::optional<Size> sizeOf (unsigned long window) const;

private:
    // Xlib's macros clash with the framework's names, so its types stay in the source.
    struct Connection;
    std::unique_ptr<Connection> connection;
};
