// Documents for the command tests: built from frames, compared field by
// field and pixel by pixel, and their notifications recorded.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/animated_document.h"
#include "edit/command_result.h"

namespace quill::testing {

// A document on a screen, its frames as given, current frame 0.
void loadDocument(AnimatedDocument& document, int screenWidth, int screenHeight, FrameList frames);

// One frame holding the image at (left, top) on a screen of the given size
// (the image's own size when 0).
void loadStill(AnimatedDocument& document, ImageRef image, int left = 0, int top = 0, int screenWidth = 0,
               int screenHeight = 0);

// An image of a kind: 1, 4, 8 (indexed), 24, or 80 for 8-bit gray.
ImageRef imageOfKind(int kind, int width, int height, uint32_t seed, bool mask);

// What a fixture frame holds: its image only, the image and a selection
// floating over part of it, or the selection only.
enum class Selected { None, Part, All };

// One frame on a 20 x 12 screen: a 9 x 6 image of the kind at (3, 2) and,
// as asked, a 4 x 3 selection of the same kind at `selection` (relative to
// the frame).
void loadFixture(AnimatedDocument& document, int kind, bool mask, Selected selected, const Rect& selection);

// Runs a command on the document: when it changes nothing, the document
// must be as it was with nothing recorded; when it changes something, it
// must have been enabled, and undo must restore the state before exactly and
// redo the state after.
void expectUndoesExactly(AnimatedDocument& document, bool enabled, const std::function<edit::CommandResult()>& run);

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
