/*
 * Converts a window placement between its stored text and a live widget. parsePlacement and
 * formatPlacement are inverses over the ten comma-separated numbers. placementOf reads the
 * widget's normal rectangle and show state, and applyPlacement puts them back. placementOf leaves
 * the minimised and maximised positions at their defaults, and applyPlacement never reads them.
 */
#include "app/window_placement.h"

#include <QWidget>

#include <charconv>
#include <vector>

namespace quill::app {

namespace {

// The whole field must be a number. Empty text, trailing characters or a leading space or "+"
// fail, and an unsigned target also rejects a minus sign.
template <class T> bool parseNumber(std::string_view text, T& out)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

} // namespace

// Splits at every comma, so "1,2," yields three fields, the last one empty, and that empty field
// then fails to parse.
std::optional<WindowPlacement> parsePlacement(const std::string& text)
{
    std::vector<std::string_view> fields;
    std::string_view rest = text;
    while (true) {
        const size_t comma = rest.find(',');
        fields.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (fields.size() != 10)
        return std::nullopt;
    WindowPlacement p;
    int32_t* numbers[] = {&p.minX, &p.minY, &p.maxX, &p.maxY, &p.left, &p.top, &p.right, &p.bottom};
    if (!parseNumber(fields[0], p.flags) || !parseNumber(fields[1], p.showState))
        return std::nullopt;
    for (int i = 0; i < 8; ++i)
        if (!parseNumber(fields[size_t(i + 2)], *numbers[i]))
            return std::nullopt;
    return p;
}

std::string formatPlacement(const WindowPlacement& p)
{
    std::string out = std::to_string(p.flags) + "," + std::to_string(p.showState);
    for (int32_t v : {p.minX, p.minY, p.maxX, p.maxY, p.left, p.top, p.right, p.bottom}) {
        out += ',';
        out += std::to_string(v);
    }
    return out;
}

WindowPlacement placementOf(const QWidget& window)
{
    WindowPlacement p;
    // While maximised or minimised, the rectangle kept is the one the window returns to, not the
    // one it currently covers.
    const QRect normal = window.isMaximized() || window.isMinimized() ? window.normalGeometry() : window.geometry();
    p.left = normal.left();
    p.top = normal.top();
    // Right and bottom are exclusive: left 10 and width 100 give right 110.
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    // A visible window that is neither minimised nor maximised keeps the default Normal state.
    if (!window.isVisible())
        p.showState = WindowPlacement::Hidden;
    else if (window.isMinimized())
        p.showState = WindowPlacement::Minimized;
    else if (window.isMaximized())
        p.showState = WindowPlacement::Maximized;
    // Records that un-minimising should maximise again, which applyPlacement turns back into the
    // combined window state.
    if (window.isMinimized() && (window.windowState() & Qt::WindowMaximized))
        p.flags |= WindowPlacement::kRestoreToMaximized;
    return p;
}

void applyPlacement(QWidget& window, const WindowPlacement& p)
{
    // An empty or inverted rectangle, such as the all-default one, leaves the current geometry
    // alone.
    if (p.right > p.left && p.bottom > p.top)
        window.setGeometry(p.left, p.top, p.right - p.left, p.bottom - p.top);
    switch (p.showState) {
    case WindowPlacement::Hidden: window.hide(); break;
    case WindowPlacement::Minimized:
        window.setWindowState((p.flags & WindowPlacement::kRestoreToMaximized) ? Qt::WindowMinimized | Qt::WindowMaximized
                                                                              : Qt::WindowMinimized);
        window.show();
        break;
    case WindowPlacement::Maximized: window.showMaximized(); break;
    default: window.showNormal(); break;
    }
}

} // namespace quill::app
