// The image view in the running program: fitting, the zoom steps and their
// menu states, the mapping of window points, the Zoom tool, stepping
// through frames, and what reaches the screen.
#include <QMdiArea>
#include <QScrollBar>

#include "app/child_frame.h"
#include "app/document.h"
#include "app/image_view.h"
#include "app/main_frame.h"
#include "app/qt_settings.h"
#include "app/quillonaire_app.h"
#include "tests/app/app_fixture.h"

using namespace quill;
using namespace quill::app;

class ViewTest : public QObject, public testing::RunningAppFixture {
    Q_OBJECT

    CQuillonaireView* view() { return frame()->activeView(); }
    void trigger(const char* text)
    {
        QAction* a = frame()->action(QString::fromLatin1(text));
        QVERIFY2(a, text);
        a->trigger();
    }
    bool enabled(const char* text)
    {
        frame()->updateActions();
        return frame()->action(QString::fromLatin1(text))->isEnabled();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startApp());
        frame()->resize(900, 700);
    }

    void cleanup() { stopApp(); }

    void zoomStepsAndTheirMenuStates()
    {
        QVERIFY(app_->openDocumentFile(QString::fromStdString((testing::samplesFolder() / "animation.gif").string())));
        QCOMPARE(view()->zoomFactor(), 1);
        QVector<int> seen;
        while (enabled("Zoom In")) {
            trigger("Zoom In");
            seen << view()->zoomFactor();
        }
        QCOMPARE(seen.back(), 16);
        QCOMPARE(seen.size(), 15);
        seen.clear();
        while (enabled("Zoom Out")) {
            trigger("Zoom Out");
            seen << view()->zoomFactor();
        }
        QCOMPARE(seen.size(), 30); // 15 .. 2, 1, 1/2 .. 1/16
        QCOMPARE(seen[14], 1);
        QCOMPARE(seen[15], -2);
        QCOMPARE(seen.back(), -16);
        for (int i = 0; i < 14; ++i)
            trigger("Zoom In");
        QCOMPARE(view()->zoomFactor(), -2);
        trigger("Zoom In");
        QCOMPARE(view()->zoomFactor(), -1); // actual size, reached from 1/2
        trigger("Zoom In");
        QCOMPARE(view()->zoomFactor(), 2);
    }

    void aLargePictureOpensReducedToFit()
    {
        const auto path = std::filesystem::path(dir_.path().toStdString()) / "large.bmp";
        QVERIFY(testing::writeImage(path, 3000, 2000));
        QVERIFY(app_->openDocumentFile(QString::fromStdString(path.string())));
        const int zoom = view()->zoomFactor();
        QVERIFY2(zoom <= -4, qPrintable(QString::number(zoom)));
        const QSize workspace = frame()->workspace()->viewport()->size();
        const QSize window = frame()->activeChild()->size();
        QVERIFY(window.width() <= workspace.width() && window.height() <= workspace.height());
        // The whole picture shows: no scrolling needed.
        QCOMPARE(view()->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(view()->verticalScrollBar()->maximum(), 0);
    }

    void pointsMapBothWaysAndTheZoomToolKeepsThePointer()
    {
        QVERIFY(app_->openDocumentFile(QString::fromStdString((testing::samplesFolder() / "animation.gif").string())));
        view()->setZoomFactor(4);
        frame()->activeChild()->resize(300, 300);
        QApplication::processEvents();
        const edit::ViewMapping m = view()->mapping();
        for (edit::Point p : {edit::Point{0, 0}, edit::Point{17, 40}, edit::Point{99, 99}})
            QCOMPARE(m.clientToImage(m.imageToClient(p)), p);

        frame()->tools().set(Tool::Zoom);
        const QPoint click(120, 90);
        const edit::Point under = view()->mapping().clientToImage({click.x(), click.y()});
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, click);
        QCOMPARE(view()->zoomFactor(), 5);
        QCOMPARE(view()->mapping().clientToImage({click.x(), click.y()}), under);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::ControlModifier, click);
        QCOMPARE(view()->zoomFactor(), 4);
        QCOMPARE(view()->mapping().clientToImage({click.x(), click.y()}), under);
    }

    void stepsThroughTheFrames()
    {
        CQuillonaireDoc* doc =
            app_->openDocumentFile(QString::fromStdString((testing::samplesFolder() / "animation.gif").string()));
        QVERIFY(doc);
        const int count = doc->data().frameCount();
        QVERIFY(count > 2);
        QVERIFY(!enabled("Step Backward"));
        QVERIFY(enabled("Show Current Frame Only"));
        for (int i = 1; i < count; ++i) {
            trigger("Step Forward");
            QCOMPARE(view()->info().frameIndex, i);
        }
        QVERIFY(!enabled("Step Forward"));
        trigger("Step Backward");
        QCOMPARE(doc->data().currentFrame(), count - 2);
    }

    void theScreenShowsTheRenderersPicture()
    {
        QVERIFY(app_->openDocumentFile(QString::fromStdString((testing::samplesFolder() / "animation.gif").string())));
        view()->setZoomFactor(2);
        frame()->activeChild()->resize(400, 400);
        QApplication::processEvents();
        const QImage shown = view()->viewport()->grab().toImage();
        const QRect picture = view()->pictureRect();
        // The sample's corners are transparent: the checkerboard shows there,
        // light blue in the first square, white in the next.
        const qreal ratio = shown.devicePixelRatio();
        QCOMPARE(QColor(shown.pixel(QPoint(picture.left() + 2, picture.top() + 2) * ratio)), QColor(192, 192, 255));
        QCOMPARE(QColor(shown.pixel(QPoint(picture.left() + 18, picture.top() + 2) * ratio)), QColor(255, 255, 255));
        // Outside the picture: the window colour, the frame line, the shadow.
        QCOMPARE(QColor(shown.pixel(QPoint(picture.left() - 1, picture.top() + 5) * ratio)),
                 view()->palette().color(QPalette::WindowText));
    }
};

QUILL_APP_TEST_MAIN(ViewTest)
#include "view_test.moc"
