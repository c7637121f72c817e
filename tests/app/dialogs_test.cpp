// The dialogs: GIF, JPEG and PNG export options with "do not ask me again",
// General Settings with its checks and its effect on the recent-file list,
// and printing.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "app/child_frame.h"
#include "app/document.h"
#include "app/image_view.h"
#include "app/main_frame.h"
#include "app/printing.h"
#include "app/qt_settings.h"
#include "app/quillonaire_app.h"
#include "formats/export_options.h"
#include "tests/app/app_fixture.h"

using namespace quill;
using namespace quill::app;

namespace {

// Returns the first descendant of type T whose text, without ampersands, equals text; nullptr when
// none matches.
template <class T> T* child(QWidget* dialog, const QString& text)
{
    for (T* w : dialog->findChildren<T*>())
        if (w->text().remove(QLatin1Char('&')) == text)
            return w;
    return nullptr;
}

// Unlike clickInModal, this acts on a dialog already in hand, for use inside an answerModal
// callback.
void clickOk(QWidget* dialog)
{
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->text().remove(QLatin1Char('&')) == QStringLiteral("OK"))
            return b->click();
    QFAIL("no OK button");
}

} // namespace

// Each slot starts with cleared settings, so a "do not ask me again" choice from one slot cannot
// hide a dialog in the next.
class DialogsTest : public QObject, public testing::RunningAppFixture {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // QSettings() uses the organization and application names that QUILL_APP_TEST_MAIN sets,
        // under its private config folder.
        QSettings().clear();
        QVERIFY(startApp());
    }

    void cleanup() { stopApp(); }

    void gifOptionsDoNotAskAgain()
    {
        // A save asks; the user ticks "do not ask me again" and chooses GIF87a.
        bool iconGreyedButKept = false;
        // Checks inside this lambda return only from it, so the result is carried out in
        // iconGreyedButKept and verified after the dialog closes.
        testing::answerModal([&](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("GIF Export Options"));
            child<QRadioButton>(dialog, QStringLiteral("GIF87a"))->click();
            QCheckBox* icon = child<QCheckBox>(dialog, QStringLiteral("Create icon when saving GIF files"));
            // Read after GIF87a is chosen: the icon box is expected to be disabled yet still
            // ticked.
            iconGreyedButKept = !icon->isEnabled() && icon->isChecked();
            child<QCheckBox>(dialog, QStringLiteral("Use these as default and do not ask me again"))->click();
            clickOk(dialog);
        });
        GifExportOptions options;
        QVERIFY(GetGifExportOptions(&options, false));
        QVERIFY(iconGreyedButKept);
        // 0 is the subtype stored for the GIF87a choice made above.
        QCOMPARE(options.subType, int16_t(0));
        QCOMPARE(settings_->read(settings::kGifUseDefault), 1);

        // The next save asks nothing: a dialog now would be answered Cancel.
        bool asked = false;
        // The 300 ms answer is registered before the call, and qWait(400) outlasts it, so a dialog
        // that appeared at any point would have set asked.
        testing::answerModal(
            [&](QWidget* dialog) {
                asked = true;
                static_cast<QDialog*>(dialog)->reject();
            },
            300);
        QVERIFY(GetGifExportOptions(&options, false));
        QTest::qWait(400);
        QVERIFY(!asked);

        // The Preferences entry shows the dialog whatever the box says;
        // Cancel stores nothing.
        testing::answerModal([&](QWidget* dialog) {
            asked = true;
            child<QRadioButton>(dialog, QStringLiteral("GIF89a"))->click();
            static_cast<QDialog*>(dialog)->reject();
        });
        frame()->action(QStringLiteral("GIF..."))->trigger();
        QVERIFY(asked);
        // The subtype stays at the GIF87a value because the GIF89a choice was cancelled.
        QCOMPARE(settings_->read(settings::kGifSubType), 0);
    }

    void cancellingTheGifDialogCancelsTheSave()
    {
        QVERIFY(testing::writeImage(file("in.bmp").toStdString(), 10, 10, 8));
        CQuillonaireDoc* doc = app_->openDocumentFile(file("in.bmp"));
        QVERIFY(doc);
        // Rejecting the export dialog must stop the save before any file is written or the title
        // changes.
        testing::answerModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
        QVERIFY(!doc->saveAs(file("out.gif").toStdString()));
        QVERIFY(!QFile::exists(file("out.gif")));
        QCOMPARE(doc->title(), QStringLiteral("in.bmp"));
    }

    void jpegQualityIsStored()
    {
        testing::answerModal([](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("JPEG"));
            // The dialog is expected to have one slider, which findChild returns.
            dialog->findChild<QSlider*>()->setValue(90);
            child<QCheckBox>(dialog, QStringLiteral("Progressive JPEG"))->click();
            clickOk(dialog);
        });
        frame()->action(QStringLiteral("JPEG..."))->trigger();
        QCOMPARE(settings_->read(settings::kJpegQuality), 90);
        QCOMPARE(settings_->read(settings::kJpegProgressive), 1);
        // The use-default box was not ticked, so JPEG saves keep asking.
        QCOMPARE(settings_->read(settings::kJpegUseDefault), 0);
    }

    void pngOptionsAreStoredAndDecideTheSave()
    {
        testing::answerModal([](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("PNG"));
            // 6 is the compression level shown when nothing has been stored.
            QCOMPARE(dialog->findChild<QSlider*>()->value(), 6);
            dialog->findChild<QSlider*>()->setValue(9);
            // The combo box index is taken to equal the PngFilter value.
            dialog->findChild<QComboBox*>()->setCurrentIndex(int(PngFilter::Paeth));
            child<QCheckBox>(dialog, QStringLiteral("Always save as single-image PNG file"))->click();
            clickOk(dialog);
        });
        frame()->action(QStringLiteral("PNG..."))->trigger();
        QCOMPARE(settings_->read(settings::kPngCompressionLevel), 9);
        QCOMPARE(settings_->read(settings::kPngFilter), int(PngFilter::Paeth));
        QCOMPARE(settings_->read(settings::kPngSaveSingleImage), 1);

        // Saving asks; a cancelled dialog cancels the save.
        QVERIFY(testing::writeImage(file("in.bmp").toStdString(), 10, 10, 8));
        CQuillonaireDoc* doc = app_->openDocumentFile(file("in.bmp"));
        QVERIFY(doc);
        testing::answerModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
        QVERIFY(!doc->saveAs(file("out.png").toStdString()));
        QVERIFY(!QFile::exists(file("out.png")));
        // Without a ticked use-default box the dialog shows again on this save; OK lets it write
        // the file.
        testing::answerModal([](QWidget* dialog) { clickOk(dialog); });
        QVERIFY(doc->saveAs(file("out.png").toStdString()));
        QVERIFY(QFile::exists(file("out.png")));
    }

    void generalSettingsChecksTheCountAndTakesEffect()
    {
        // Four files are opened so that lowering the limit to 3 must drop one entry from the
        // recent list.
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) {
            QVERIFY(testing::writeImage(file(name).toStdString(), 4, 4));
            QVERIFY(app_->openDocumentFile(file(name)));
        }
        QStringList warnings;
        testing::answerModal([&](QWidget* dialog) {
            QLineEdit* count = dialog->findChild<QLineEdit*>();
            QCOMPARE(count->text(), QStringLiteral("10"));
            // "11" is out of range and "x" is not an integer; each raises a warning box, and OK
            // then leaves the dialog open. "3" is accepted and closes it.
            for (const char* typed : {"11", "x", "3"}) {
                count->setText(QString::fromLatin1(typed));
                if (QString::fromLatin1(typed) != QStringLiteral("3"))
                    testing::answerModal([&](QWidget* box) {
                        warnings << static_cast<QMessageBox*>(box)->text();
                        static_cast<QMessageBox*>(box)->accept();
                    });
                clickOk(dialog);
            }
        });
        frame()->action(QStringLiteral("General Settings..."))->trigger();
        QCOMPARE(warnings, (QStringList{QStringLiteral("Please enter an integer between 0 and 10."),
                                       QStringLiteral("Please enter an integer.")}));
        QCOMPARE(settings_->read(settings::kMruFileCount), 3);
        // The list is cut to the new count at once; d.bmp, opened last, comes first.
        QCOMPARE(app_->recentFiles()->entries().size(), size_t(3));
        QCOMPARE(app_->recentFiles()->entries().front(), file("d.bmp").toStdString());

        // Clear empties the list at once; Cancel does not bring it back.
        testing::answerModal([](QWidget* dialog) {
            // Clear acts immediately and disables itself; the reject that follows does not restore
            // the list.
            QPushButton* clear = child<QPushButton>(dialog, QStringLiteral("Clear"));
            QVERIFY(clear->isEnabled());
            clear->click();
            QVERIFY(!clear->isEnabled());
            static_cast<QDialog*>(dialog)->reject();
        });
        frame()->action(QStringLiteral("General Settings..."))->trigger();
        QVERIFY(!app_->recentFiles()->hasEntries());
    }

    void printingCentresThePictureAt72PixelsAnInch()
    {
        const QRect page(0, 0, 4800, 6600);
        // The page is 8 x 11 inches at 600 dpi, and 144 x 72 pixels at 72 per inch is 2 x 1
        // inches, or 1200 x 600 dots. Centred, that gives (4800 - 1200) / 2 = 1800 and (6600 -
        // 600) / 2 = 3000.
        const QRect target = printTarget(QSize(144, 72), 600, 600, page);
        QCOMPARE(target.size(), QSize(1200, 600)); // 2 x 1 inches
        QCOMPARE(target.topLeft(), QPoint(1800, 3000));

        QVERIFY(app_->openDocumentFile(QString::fromStdString((testing::samplesFolder() / "animation.gif").string())));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file("page.pdf"));
        QVERIFY(printPicture(printer, frame()->activeView()->picture()));
        // A PDF over 1000 bytes is taken as a page that really was drawn.
        QVERIFY(QFileInfo(file("page.pdf")).size() > 1000);
    }
};

QUILL_APP_TEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
