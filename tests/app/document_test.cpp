// The document in the running program: open, save in another format and
// read back, the save question when a window closes, the refusal while a
// long operation runs, and closing the main window during a save.
#include <QMdiArea>

#include "app/child_frame.h"
#include "app/document.h"
#include "app/gui_host.h"
#include "app/image_view.h"
#include "app/main_frame.h"
#include "app/qt_settings.h"
#include "app/quillonaire_app.h"
#include "formats/image_file.h"
#include "tests/app/app_fixture.h"

using namespace quill;
using namespace quill::app;

// Starts the program itself instead of deriving from RunningAppFixture, with file() giving a
// std::filesystem::path; init matches startApp.
class DocumentTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QtSettingsStore> settings_;
    std::unique_ptr<CQuillonaireApp> app_;
    QTemporaryDir dir_;

    std::filesystem::path file(const char* name) const { return std::filesystem::path(dir_.path().toStdString()) / name; }
    QString qfile(const char* name) const { return QString::fromStdString(file(name).string()); }
    CMainFrame* frame() { return app_->mainFrame(); }

private Q_SLOTS:
    void init()
    {
        settings_ = std::make_unique<QtSettingsStore>();
        settings_->write(settings::kUsage, 1);
        app_ = std::make_unique<CQuillonaireApp>(*settings_);
        QVERIFY(app_->initInstance({}, {false}));
    }

    void cleanup()
    {
        // The prompt hook is assigned through a shared reference and outlives each slot. Reset it
        // before the program is destroyed, since closing windows then could call a lambda whose
        // captured locals are gone.
        CQuillonaireDoc::savePrompt() = {};
        app_.reset();
        settings_.reset();
    }

    void savesInAnotherFormatAndReadsBack()
    {
        QVERIFY(testing::writeImage(file("in.bmp"), 37, 21, 8));
        CQuillonaireDoc* doc = app_->openDocumentFile(qfile("in.bmp"));
        QVERIFY(doc);
        QCOMPARE(doc->title(), QStringLiteral("in.bmp"));
        QVERIFY(doc->saveAs(file("out.tif")));
        QCOMPARE(doc->title(), QStringLiteral("out.tif"));
        // "[*]" is Qt's placeholder for the modified marker in a window title.
        QCOMPARE(frame()->activeChild()->windowTitle(), QStringLiteral("out.tif[*]"));

        ImageFileRequest a, b;
        a.fileName = file("in.bmp");
        b.fileName = file("out.tif");
        QCOMPARE(readImageFile(a), ResultCode::Ok);
        QCOMPARE(readImageFile(b), ResultCode::Ok);
        const RasterImage& x = *a.frames[0].image;
        const RasterImage& y = *b.frames[0].image;
        QCOMPARE(y.width(), 37);
        QCOMPARE(y.bitsPerPixel(), 8);
        ConstImageLock lx(x), ly(y);
        // Compares every pixel byte of the two files, so the TIFF round trip must keep the 8-bit
        // data exactly.
        QVERIFY(std::equal(lx.pixels(), lx.pixels() + x.pixelBytes(), ly.pixels()));
    }

    void aFileThatFailsToOpenIsReportedByName()
    {
        QFile bad(qfile("broken.gif"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The file starts with a GIF signature but holds nothing decodable beyond it.
        bad.write("GIF89a-not-really");
        bad.close();
        QVERIFY(!app_->openDocumentFile(qfile("broken.gif")));
        QVERIFY(frame()->childFrames().empty());
        MessageWindow* messages = app_->host().existingMessageWindow();
        QVERIFY(messages && messages->count() == 1);
        // The failure is expected as one message that starts with the file's name.
        QVERIFY2(messages->text(0).startsWith(QStringLiteral("broken.gif: ")), qPrintable(messages->text(0)));
    }

    void closingAskesAboutUnsavedChanges()
    {
        QVERIFY(testing::writeImage(file("edit.bmp"), 8, 8));
        CQuillonaireDoc* doc = app_->openDocumentFile(qfile("edit.bmp"));
        QVERIFY(doc);
        doc->data().setModified(true);
        QCOMPARE(frame()->activeChild()->windowTitle(), QStringLiteral("edit.bmp[*]"));
        QVERIFY(frame()->activeChild()->isWindowModified());

        QStringList asked;
        SaveAnswer answer = SaveAnswer::Cancel;
        // The lambda reads answer when it is called, so changing answer later changes the reply to
        // the next close.
        CQuillonaireDoc::savePrompt() = [&](const QString& title) {
            asked << title;
            return answer;
        };
        frame()->activeChild()->close();
        QCOMPARE(asked, QStringList{QStringLiteral("edit.bmp")});
        QCOMPARE(frame()->childFrames().size(), size_t(1)); // Cancel keeps it open

        // A busy document refuses without asking.
        doc->data().setAllBusy(true);
        frame()->activeChild()->close();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(frame()->childFrames().size(), size_t(1));
        doc->data().setAllBusy(false);

        answer = SaveAnswer::Discard;
        frame()->activeChild()->close();
        // The child list is checked only after pending events have been processed.
        QApplication::processEvents();
        QVERIFY(frame()->childFrames().empty());
    }

    void closingTheMainWindowDuringASaveAbortsIt()
    {
        // Large enough that the save is still running when the queued close arrives.
        QVERIFY(testing::writeImage(file("big.bmp"), 2400, 2400));
        CQuillonaireDoc* doc = app_->openDocumentFile(qfile("big.bmp"));
        QVERIFY(doc);
        // The close request arrives while the save pumps events: the save
        // stops, leaves nothing behind, and the window closes afterwards.
        QTimer::singleShot(0, frame(), &QWidget::close);
        QVERIFY(!doc->saveAs(file("copy.bmp")));
        QVERIFY(!std::filesystem::exists(file("copy.bmp")));
        // QTRY_VERIFY re-checks until the frame is hidden or its timeout passes.
        QTRY_VERIFY(!frame()->isVisible());
        QVERIFY(frame()->childFrames().empty());
    }
};

QUILL_APP_TEST_MAIN(DocumentTest)
#include "document_test.moc"
