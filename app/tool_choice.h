// The mouse tool in use, shared by the main frame (whose toolbar shows it)
// and every view (which act on it when the mouse is pressed). A tool is
// stored by the number its command has always had, which is also what the
// settings keep under "Options"/"Current Tool".
#pragma once

#include <QObject>

namespace quill::app {

enum class Tool : int {
    None = -1,
    RectSelection = 32802,
    MagicWand = 32807,
    FreeScroll = 32808,
    Zoom = 32806,
    Move = 32845,
};

// A stored number as a tool; anything unknown is None.
Tool toolFromNumber(int number);

class ToolChoice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Tool current() const { return current_; }
    // Choosing the active tool again switches all tools off.
    void choose(Tool tool) { set(tool == current_ ? Tool::None : tool); }
    void set(Tool tool);

Q_SIGNALS:
    void changed(quill::app::Tool tool);

private:
    Tool current_ = Tool::None;
};

} // namespace quill::app
