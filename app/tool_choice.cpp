/*
 * Turns a stored tool number back into a Tool, and changes the shared choice, emitting changed
 * only when the tool really differs.
 */
#include "app/tool_choice.h"

namespace quill::app {

Tool toolFromNumber(int number)
{
    for (Tool t : {Tool::RectSelection, Tool::MagicWand, Tool::FreeScroll, Tool::Zoom, Tool::Move})
        if (int(t) == number)
            return t;
    return Tool::None;
}

void ToolChoice::set(Tool tool)
{
    if (tool == current_)
        return;
    current_ = tool;
    Q_EMIT changed(tool);
}

} // namespace quill::app
