// The bars: the information bar's texts for each colour mode and zoom, the
// status bar's panes (position, colour, progress) and the toolbar's tools.
#include <QToolBar>

#include "app/child_frame.h"
#include "app/document.h"
#include "app/image_view.h"
#include "app/info_bar.h"
#include "app/info_texts.h"
#include "app/main_frame.h"
#include "app/qt_settings.h"
#include "app/quillonaire_app.h"
#include "app/status_bar.h"
#include "core/progress.h"
#include "tests/app/app_fixture.h"

using namespace quill;
using namespace quill::app;

// Each slot gets a freshly started program from init, so zoom, tools and open files do not carry
// from one slot to the next.
class BarsTest : public QObject, public testing::RunningAppFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(startApp()); }
    void cleanup() { stopApp(); }

    void textsForEachColourModeAndZoom()
    {
        // Only 0, 1, 4, 8 and 24 have names; any other code, such as -1 or 2, gives just ": ".
        const std::pair<int, const char*> modes[] = {{0, ": Grayscale"}, {1, ": Bitmap"},      {4, ": 16 Index"},
                                                     {8, ": 256 Index"}, {24, ": Full Color"}, {-1, ": "}, {2, ": "}};
        for (const auto& [code, text] : modes)
            QCOMPARE(colorModeText(code), std::string(text));
        // A negative factor -n reads as x1/n, while -1, 0 and 1 all read as actual size.
        const std::pair<int, const char*> zooms[] = {{-1, ": x1"}, {0, ": x1"},     {1, ": x1"},
                                                     {2, ": x2"},  {16, ": x16"},   {-4, ": x1/4"}, {-16, ": x1/16"}};
        for (const auto& [zoom, text] : zooms)
            QCOMPARE(zoomText(zoom), std::string(text));
    }

    void theInformationBarFollowsTheView()
    {
        // A gray 8-bit file: its mode reads Grayscale though its depth is 8.
        QVERIFY(testing::writeImage(file("gray.bmp").toStdString(), 30, 20, 8));
        QVERIFY(testing::writeImage(file("colour.bmp").toStdString(), 30, 20, 24));
        QVERIFY(app_->openDocumentFile(file("colour.bmp")));
        InfoBar* bar = frame()->activeChild()->infoBar();
        // The image item holds size, colour mode and zoom, in that order; the frame item holds a
        // label and "current/total".
        QCOMPARE(bar->imageItem()->texts(), (QStringList{QStringLiteral("W: 30  H: 20"), QStringLiteral(": Full Color"),
                                                         QStringLiteral(": x1")}));
        QCOMPARE(bar->frameItem()->texts(), (QStringList{QStringLiteral(":"), QStringLiteral("1/1")}));
        frame()->activeView()->setZoomFactor(-4);
        QCOMPARE(bar->imageItem()->texts()[2], QStringLiteral(": x1/4"));
        bar->zoomInAction()->trigger();
        bar->zoomInAction()->trigger();
        bar->zoomInAction()->trigger();
        // Three zoom-ins from -4 land on -1, not 1, so the factor's sign stays negative at actual
        // size.
        QCOMPARE(frame()->activeView()->zoomFactor(), -1);
        QCOMPARE(bar->imageItem()->texts()[2], QStringLiteral(": x1")); // actual size reached from 1/2

        QVERIFY(app_->openDocumentFile(QString::fromStdString((testing::samplesFolder() / "animation.gif").string())));
        InfoBar* anim = frame()->activeChild()->infoBar();
        // The frame count is read from the document so the test does not depend on the sample's
        // length.
        const int count = frame()->activeDocument()->data().frameCount();
        QCOMPARE(anim->frameItem()->texts()[1], QStringLiteral("1/%1").arg(count));
        frame()->action(QStringLiteral("Step Forward"))->trigger();
        QCOMPARE(anim->frameItem()->texts()[1], QStringLiteral("2/%1").arg(count));
    }

    void theStatusBarShowsThePointer()
    {
        CStatusBar* status = frame()->statusPanes();
        // Before any pointer information, both panes show placeholders.
        QCOMPARE(status->positionPane()->text(), QStringLiteral(": X, Y"));
        QCOMPARE(status->colourPane()->text(), QStringLiteral(": R, G, B"));
        // Arguments are x, y, three colour channels and a last value; 255 there shows the
        // channels, while 0 below brings back the placeholder.
        status->showPointInfo(12, 34, 255, 128, 0, 255);
        QCOMPARE(status->positionPane()->text(), QStringLiteral(": 12, 34"));
        QCOMPARE(status->colourPane()->text(), QStringLiteral(": 255, 128, 0"));
        // A transparent pixel: the placeholder text (and a checkered swatch).
        status->showPointInfo(1, 2, 9, 9, 9, 0);
        QCOMPARE(status->colourPane()->text(), QStringLiteral(": R, G, B"));
        status->clearPointInfo();
        QCOMPARE(status->positionPane()->text(), QStringLiteral(": X, Y"));

        // Through the view: the pointer over the picture and off it.
        QVERIFY(app_->openDocumentFile(QString::fromStdString((testing::samplesFolder() / "animation.gif").string())));
        CQuillonaireView* view = frame()->activeView();
        const QRect picture = view->pictureRect();
        // At zoom 1 a view offset of 50, 50 from the picture's corner is image pixel 50, 50.
        QTest::mouseMove(view->viewport(), picture.topLeft() + QPoint(50, 50));
        QVERIFY(status->hasPointInfo());
        QCOMPARE(status->positionPane()->text(), QStringLiteral(": 50, 50"));
        // A point just above and left of the picture clears the point information.
        QTest::mouseMove(view->viewport(), picture.topLeft() - QPoint(3, 3));
        QVERIFY(!status->hasPointInfo());
    }

    void progressFillsThePane()
    {
        QVERIFY(app_->openDocumentFile(QString::fromStdString((testing::samplesFolder() / "animation.gif").string())));
        QAction* closeAll = frame()->action(QStringLiteral("Close All"));
        QVERIFY(closeAll->isEnabled());
        CStatusBar* status = frame()->statusPanes();
        // -1 marks an idle pane; beginProgress sets it to 0.
        QCOMPARE(status->progressPane()->value(), -1);
        beginProgress("Reading a.gif");
        QCOMPARE(status->messageText(), QStringLiteral("Reading a.gif"));
        QCOMPARE(status->progressPane()->value(), 0);
        // Close All is enabled beforehand and disabled only while the operation runs.
        QVERIFY(!closeAll->isEnabled()); // not while an operation runs
        progressCallback(33, 100);
        // The pane has 50 steps: 33 * 50 / 100 = 16.5, truncated to 16.
        QCOMPARE(status->progressPane()->value(), 16); // 33 of 100 fills 16 of 50
        endProgress();
        QCOMPARE(status->progressPane()->value(), -1);
        // endProgress restores both the idle pane and the Ready message.
        QCOMPARE(status->messageText(), QStringLiteral("Ready"));
        QVERIFY(closeAll->isEnabled());
    }

    void theToolbarHoldsTheFiveTools()
    {
        const QList<QAction*> actions = frame()->toolBar()->actions();
        QStringList checkable;
        // Only checkable actions are kept, in toolbar order, which the comparison below also
        // checks.
        for (QAction* a : actions)
            if (a->isCheckable())
                checkable << a->text();
        QCOMPARE(checkable, (QStringList{QStringLiteral("Magic Wand"), QStringLiteral("Rectangular Selection"),
                                         QStringLiteral("Free Scroll"), QStringLiteral("Zoom"), QStringLiteral("Move")}));
        QAction* zoom = nullptr;
        for (QAction* a : actions)
            if (a->text() == QStringLiteral("Zoom"))
                zoom = a;
        // A failed QCOMPARE above returns from the slot, so the Zoom action exists here.
        zoom->trigger();
        QCOMPARE(frame()->tools().current(), Tool::Zoom);
        QVERIFY(zoom->isChecked());
        // A second trigger unchecks the tool and returns to Tool::None.
        zoom->trigger();
        QCOMPARE(frame()->tools().current(), Tool::None);
        QVERIFY(!zoom->isChecked());
    }
};

QUILL_APP_TEST_MAIN(BarsTest)
#include "bars_test.moc"
