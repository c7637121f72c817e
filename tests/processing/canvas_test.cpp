#include "processing/canvas.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

ImageRef image(int width, int height) { return RasterImage::make(width, height, 8); }

TEST(ChangeCanvas, FitsTheUnionAndMovesContent)
{
    FrameList frames(3);
    frames[0].image = image(3, 2);
    frames[0].left = -3;
    frames[0].top = 2;
    frames[1].image = image(3, 2);
    frames[1].left = 4;
    frames[1].top = -1;
    frames[1].floating = image(2, 2);
    frames[1].floatRect = {5, 4, 7, 6}; // reaches to screen (10, 4)
    frames[2].floating = image(1, 1);   // a selection without an image
    frames[2].floatRect = {0, 0, 1, 1};
    CanvasOptions options(100, 100);
    options.sizeToFit = true;
    const CanvasChange c = ChangeCanvas(frames, 100, 100, options);
    ASSERT_EQ(c.code, ResultCode::Ok);
    EXPECT_TRUE(c.changed);
    EXPECT_EQ(c.width, 14); // -3 .. 10
    EXPECT_EQ(c.height, 6); // -1 .. 4
    EXPECT_EQ(c.frames[0].left, 0);
    EXPECT_EQ(c.frames[0].top, 3);
    EXPECT_EQ(c.frames[1].left, 7);
    EXPECT_EQ(c.frames[1].top, 0);
    EXPECT_EQ(c.frames[1].floatRect, (Rect{5, 4, 7, 6})); // moves with its frame
    EXPECT_EQ(c.frames[2].floatRect, (Rect{3, 1, 4, 2}));
    EXPECT_EQ(frames[0].left, -3); // the input list is untouched

    // Fitting again changes nothing.
    const CanvasChange again = ChangeCanvas(c.frames, c.width, c.height, options);
    EXPECT_FALSE(again.changed);
}

TEST(ChangeCanvas, TypedSizeKeepsPositions)
{
    FrameList frames(1);
    frames[0].image = image(5, 5);
    frames[0].left = 7;
    CanvasOptions options(3, 40);
    const CanvasChange c = ChangeCanvas(frames, 20, 20, options);
    EXPECT_TRUE(c.changed);
    EXPECT_EQ(c.width, 3);
    EXPECT_EQ(c.height, 40);
    EXPECT_EQ(c.frames[0].left, 7);
    EXPECT_FALSE(ChangeCanvas(frames, 3, 40, options).changed);
    options.width = 0;
    EXPECT_EQ(ChangeCanvas(frames, 20, 20, options).code, ResultCode::Internal);
}

TEST(ChangeCanvas, EmptyFramesAndOversizedUnions)
{
    CanvasOptions fit(1, 1);
    fit.sizeToFit = true;
    FrameList frames(2);
    EXPECT_FALSE(ChangeCanvas(frames, 10, 10, fit).changed);
    frames[0].image = image(32767, 1);
    frames[0].left = -32768;
    frames[1].image = image(32767, 1);
    frames[1].left = 32767;
    const CanvasChange c = ChangeCanvas(frames, 10, 10, fit);
    EXPECT_EQ(c.code, ResultCode::Internal);
    EXPECT_EQ(c.frames[1].left, 32767);
}

TEST(ChangeDocumentCanvas, RecordsOnlyRealChanges)
{
    AnimatedDocument doc;
    DocumentState state;
    state.screenWidth = 10;
    state.screenHeight = 10;
    state.frames.resize(1);
    state.frames[0].image = image(4, 3);
    state.frames[0].left = -2;
    doc.load(state);
    int sizeChanges = 0;
    doc.setChangeListener([&](bool sizeChanged) { sizeChanges += sizeChanged; });

    CanvasOptions fit(10, 10);
    fit.sizeToFit = true;
    ASSERT_EQ(ChangeDocumentCanvas(doc, fit), ResultCode::Ok);
    EXPECT_EQ(doc.screenWidth(), 4);
    EXPECT_EQ(doc.screenHeight(), 3);
    EXPECT_EQ(doc.frames()[0].left, 0);
    EXPECT_EQ(doc.undoName(), "Canvas Size Change");
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(sizeChanges, 1);

    doc.discardUndo();
    ASSERT_EQ(ChangeDocumentCanvas(doc, fit), ResultCode::Ok); // already fitted
    EXPECT_EQ(doc.undoName(), "");

    CanvasOptions typed(40000, 5);
    EXPECT_EQ(ChangeDocumentCanvas(doc, typed), ResultCode::Internal);
    EXPECT_EQ(doc.screenWidth(), 4);
}

TEST(CanvasOptions, StoresSizeToFit)
{
    MemorySettings settings;
    CanvasOptions options(10, 10);
    options.load(settings);
    EXPECT_FALSE(options.sizeToFit);
    options.sizeToFit = true;
    options.store(settings);
    EXPECT_EQ(settings.read(settings::kCanvasSizeToFit), 1);
}

} // namespace
} // namespace quill
