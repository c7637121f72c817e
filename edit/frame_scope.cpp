/*
 * Turns a FrameScope into the ascending list of frame indices it names. A chosen index outside the
 * frame list makes the result empty.
 */
#include "edit/frame_scope.h"

#include <algorithm>

namespace quill::edit {

std::optional<std::vector<int>> FrameScope::resolve(const AnimatedDocument& document, int* outside) const
{
    std::vector<int> out;
    const int count = document.frameCount();
    switch (kind_) {
    case Kind::Current:
        // Current yields nothing when the document has no current frame record.
        if (document.currentFrameRecord())
            out.push_back(document.currentFrame());
        break;
    case Kind::All:
        for (int i = 0; i < count; ++i)
            out.push_back(i);
        break;
    case Kind::Selected:
        for (int i = 0; i < count; ++i)
            if (document.frames()[size_t(i)].selected)
                out.push_back(i);
        break;
    case Kind::Chosen:
        for (int i : frames_) {
            // The first index outside 0..count-1 ends the whole resolution; earlier valid indices
            // are discarded too.
            if (i < 0 || i >= count) {
                if (outside)
                    *outside = i;
                return std::nullopt;
            }
            out.push_back(i);
        }
        // Sorting and then removing neighbours gives each index once in ascending order, e.g. {3,
        // 1, 3} becomes {1, 3}.
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        break;
    }
    return out;
}

} // namespace quill::edit
