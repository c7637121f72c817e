// A document window's information bar: Zoom In and Zoom Out buttons, the
// frame item (a film-strip glyph, ": " and "index/count") and the image
// item (the size, colour mode and zoom of the current frame, each after
// its glyph).
#pragma once

#include <QToolBar>
#include <QWidget>

namespace quill::app {

class InfoBarItem : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Frame, Image };
    InfoBarItem(Kind kind, QWidget* parent);

    void setFrame(int index, int count);
    void setImage(int width, int height, int colorMode, int zoom);
    // The item's texts, as drawn.
    QStringList texts() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kGlyph = 16;
    Kind kind_;
    int index_ = 0, count_ = 0;
    int width_ = 0, height_ = 0, colorMode_ = -1, zoom_ = 1;
};

class InfoBar : public QToolBar {
    Q_OBJECT
public:
    explicit InfoBar(QWidget* parent);

    // The image item's values and the frame's; only what changed is redrawn.
    void setImageInfo(int width, int height, int colorMode, int zoom, int frameIndex, int frameCount);
    void setFrameInfo(int index, int count);
    void setZoomEnabled(bool in, bool out);

    QAction* zoomInAction() const { return zoomIn_; }
    QAction* zoomOutAction() const { return zoomOut_; }
    const InfoBarItem* frameItem() const { return frame_; }
    const InfoBarItem* imageItem() const { return image_; }

private:
    QAction* zoomIn_;
    QAction* zoomOut_;
    InfoBarItem* frame_;
    InfoBarItem* image_;
};

} // namespace quill::app
