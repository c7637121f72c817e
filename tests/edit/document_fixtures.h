// Documents for the command tests: built from frames, compared field by
// field and pixel by pixel, and their notifications recorded.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/animated_document.h"

namespace quill::testing {

// A document on a screen, its frames as given, current frame 0.
void loadDocument(AnimatedDocument& document, int screenWidth, int screenHeight, FrameList frames);

// One frame holding the image at (left, top) on a screen of the given size
// (the image's own size when 0).
void loadStill(AnimatedDocument& document, ImageRef image, int left = 0, int top = 0, int screenWidth = 0,
               int screenHeight = 0);

// Same screen, loop count and frames: every field, and the images and
// floating selections pixel for pixel (with their masks and palettes).
::testing::AssertionResult sameState(const DocumentState& have, const DocumentState& want);

// Every notification a document sends, kept in order.
class ChangeLog {
public:
    explicit ChangeLog(AnimatedDocument& document);
    ~ChangeLog();
    ChangeLog(const ChangeLog&) = delete;
    ChangeLog& operator=(const ChangeLog&) = delete;

    // The notifications about more than busy flags.
    std::vector<DocumentChange> edits() const;
    void clear() { changes_.clear(); }

private:
    AnimatedDocument& document_;
    AnimatedDocument::ListenerId id_;
    std::vector<DocumentChange> changes_;
};

} // namespace quill::testing
