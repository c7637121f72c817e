// The main window's status bar: four panes.
//   0  the message text: menu help, "Ready", the caption of a long operation (stretches)
//   1  the progress of a long operation, a bar of 50 steps (hidden when none runs)
//   2  the pointer's image position, ": x, y", after a crosshair glyph
//   3  the colour under the pointer, ": r, g, b", after a swatch
// Without a position or colour, panes 2 and 3 show embossed placeholders
// (": X, Y", ": R, G, B"); a fully transparent pixel shows a checkered
// swatch and the placeholder.
#pragma once

#include <QStatusBar>
#include <QWidget>

#include "app/gui_host.h"

class QLabel;

namespace quill::app {

// Pane 1.
class ProgressPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSteps = 50;
    explicit ProgressPane(QWidget* parent);
    int value() const { return value_; } // -1 hidden, else 0 .. 50
    void setValue(int value);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int value_ = -1;
};

// Panes 2 and 3.
class PointPane : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Position, Colour };
    PointPane(Kind kind, QWidget* parent);

    void setPosition(int x, int y);
    void setColour(int red, int green, int blue, int opacity);
    void clear();
    // The text shown (the placeholder when there is nothing to show).
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool hasValue() const;
    void drawCrosshair(QPainter& p, QPoint at, const QColor& colour) const;

    Kind kind_;
    int a_ = -1, b_ = -1, c_ = -1, opacity_ = -1; // x, y or red, green, blue; -1 not set
};

class CStatusBar : public QStatusBar, public ProgressDisplay {
    Q_OBJECT
public:
    explicit CStatusBar(QWidget* parent);

    void showPointInfo(int x, int y, int red, int green, int blue, int opacity);
    void clearPointInfo();
    bool hasPointInfo() const { return hasPointInfo_; }

    QString messageText() const;
    const ProgressPane* progressPane() const { return progress_; }
    const PointPane* positionPane() const { return position_; }
    const PointPane* colourPane() const { return colour_; }

    // ProgressDisplay: the caption goes to pane 0, the percentage to pane 1.
    void progressShow(const QString& caption) override;
    void progressText(const QString& caption) override;
    void progressSet(int percent) override;
    void progressHide() override;

private:
    QLabel* message_;
    ProgressPane* progress_;
    PointPane* position_;
    PointPane* colour_;
    bool hasPointInfo_ = false;
};

} // namespace quill::app
