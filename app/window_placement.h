// A window's place on the screen as the settings keep it: ten numbers in
// one text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d": placement flags, show state,
// the minimised position (x, y), the maximised position (x, y) and the
// normal rectangle (left, top, right, bottom). Text that does not hold
// exactly ten such numbers counts as absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QWidget;

namespace quill::app {

struct WindowPlacement {
    enum ShowState : uint32_t { Hidden = 0, Normal = 1, Minimized = 2, Maximized = 3 };
    static constexpr uint32_t kRestoreToMaximized = 2; // flag: un-minimising maximises

    uint32_t flags = 0;
    uint32_t showState = Normal;
    int32_t minX = -1, minY = -1;
    int32_t maxX = -1, maxY = -1;
    int32_t left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

std::optional<WindowPlacement> parsePlacement(const std::string& text);
std::string formatPlacement(const WindowPlacement& placement);

// The window's placement, and the window put back there: the normal
// rectangle as its geometry, then maximised, minimised or hidden as the show
// state says.
WindowPlacement placementOf(const QWidget& window);
void applyPlacement(QWidget& window, const WindowPlacement& placement);

} // namespace quill::app
