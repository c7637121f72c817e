// Start-up and what persists between runs: the first-run question, files of
// the command line, the window placement, the current tool, the recent-file
// list, dropped files and the files a second start hands over.
#include <QLocalSocket>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QThread>


#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "app/child_frame.h"
#include "app/document.h"
#include "app/gui_host.h"
#include "app/instance_channel.h"
#include "app/main_frame.h"
#include "app/qt_settings.h"
#include "app/quillonaire_app.h"
#include "app/recent_file_list.h"
#include "app/window_placement.h"
#include "tests/app/app_fixture.h"

using namespace quill;
using namespace quill::app;

namespace {

// The File menu's entries between Preferences and Exit.
QStringList recentFileMenu(CMainFrame* frame)
{
    QMenu* file = frame->menuBar()->findChildren<QMenu*>().front();
    Q_EMIT file->aboutToShow();
    QStringList out;
    bool inList = false;
    for (QAction* a : file->actions()) {
        if (a->menu() && a->text().contains(QStringLiteral("Pr&eferences"))) {
            inList = true;
            continue;
        }
        if (!inList || a->isSeparator())
            continue;
        if (a->text().remove(QLatin1Char('&')) == QStringLiteral("Exit"))
            break;
        out << (a->isEnabled() ? QString() : QStringLiteral("(grey) ")) + a->text();
    }
    return out;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<QtSettingsStore> settings_;
    std::unique_ptr<CQuillonaireApp> app_;

    QString file(const char* name) const { return QDir(dir_.path()).filePath(QString::fromLatin1(name)); }
    CMainFrame* frame() { return app_->mainFrame(); }

    void start(const QStringList& arguments = {})
    {
        app_ = std::make_unique<CQuillonaireApp>(*settings_);
        QVERIFY(app_->initInstance(arguments, {false}));
    }
    void stop()
    {
        if (app_ && frame()->isVisible())
            frame()->close();
        app_.reset();
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char* name : {"a.gif", "b.bmp", "c.bmp", "d.bmp", "e.bmp"})
            QVERIFY(testing::writeImage(file(name).toStdString(), 8, 6, 8));
    }

    void init()
    {
        settings_ = std::make_unique<QtSettingsStore>();
        QSettings().clear();
    }

    void cleanup()
    {
        stop();
        settings_.reset();
    }

    void firstStartAsksTheWelcomeQuestionAfterOpeningTheFiles()
    {
        QCOMPARE(settings_->read(settings::kUsage), 0);
        size_t windowsWhenAsked = 0;
        QString question;
        testing::answerModal([&](QWidget* dialog) {
            windowsWhenAsked = app_->mainFrame()->childFrames().size();
            question = dialog->windowTitle();
            testing::clickInModal(QStringLiteral("No"));
        });
        start({file("a.gif"), QStringLiteral("-x"), file("b.bmp")});
        QCOMPARE(question, QStringLiteral("Welcome to Quillonaire"));
        QCOMPARE(windowsWhenAsked, size_t(2)); // each file in its own window, before the question
        QCOMPARE(settings_->read(settings::kUsage), 1);
        QCOMPARE(app_->host().existingMessageWindow()->count(), 1); // "-x" is reported, not fatal
        stop();

        // The second start asks nothing (a question would block here).
        start();
        QCOMPARE(settings_->read(settings::kUsage), 2);
        QVERIFY(frame()->childFrames().empty());
    }

    void aFileThatFailsDoesNotStopStartUp()
    {
        settings_->write(settings::kUsage, 5);
        start({file("missing.gif"), file("c.bmp")});
        QCOMPARE(frame()->childFrames().size(), size_t(1));
        QCOMPARE(app_->host().existingMessageWindow()->count(), 1);
    }

    void placementToolAndAutoPlayPersist()
    {
        settings_->write(settings::kUsage, 1);
        settings_->write(settings::kAutoPlay, 0);
        settings_->write(settings::kMainFramePlacement, std::string("0,1,-1,-1,-1,-1,40,30,840,630"));
        start();
        QVERIFY(!app_->autoPlay());
        QCOMPARE(frame()->geometry(), QRect(40, 30, 800, 600));
        // Choosing the Zoom tool twice leaves no tool; Free Scroll stays.
        frame()->tools().choose(Tool::Zoom);
        frame()->tools().choose(Tool::Zoom);
        QCOMPARE(frame()->tools().current(), Tool::None);
        frame()->tools().choose(Tool::FreeScroll);
        frame()->resize(700, 500);
        stop();
        QCOMPARE(settings_->read(settings::kCurrentTool), int(Tool::FreeScroll));
        const auto stored = parsePlacement(settings_->read(settings::kMainFramePlacement));
        QVERIFY(stored);
        QCOMPARE(stored->right - stored->left, 700);

        start();
        QCOMPARE(frame()->tools().current(), Tool::FreeScroll);
        QCOMPARE(frame()->size(), QSize(700, 500));
        stop();

        // A placement that does not parse is ignored.
        settings_->write(settings::kMainFramePlacement, std::string("0,1,-1,-1,-1,-1,40,30,840"));
        start();
        QCOMPARE(frame()->size(), QSize(1024, 720));
    }

    void placementText()
    {
        const WindowPlacement p{2, 3, -1, -1, -8, -8, 10, 20, 500, 400};
        QCOMPARE(formatPlacement(p), std::string("2,3,-1,-1,-8,-8,10,20,500,400"));
        QVERIFY(parsePlacement(formatPlacement(p)) == p);
        for (const char* bad : {"", "1,2,3,4,5,6,7,8,9", "1,2,3,4,5,6,7,8,9,10,11", "-1,1,0,0,0,0,0,0,10,10",
                                "0,1,0,0,0,0,0,0,10,x", "0,1,0,0,0,0,0,0,10, 10", "0,1,,0,0,0,0,0,10,10"})
            QVERIFY2(!parsePlacement(bad), bad);
    }

    void recentFilesFollowOpeningAndTheCount()
    {
        settings_->write(settings::kUsage, 1);
        start();
        QCOMPARE(recentFileMenu(frame()), QStringList{QStringLiteral("(grey) Recent File")});
        for (const char* name : {"a.gif", "b.bmp", "c.bmp", "d.bmp", "e.bmp"})
            QVERIFY(app_->openDocumentFile(file(name)));
        QVERIFY(app_->openDocumentFile(file("c.bmp"))); // open already: its window comes forward
        QCOMPARE(frame()->childFrames().size(), size_t(5));
        QCOMPARE(app_->recentFiles()->entries().front(), file("e.bmp").toStdString());
        QCOMPARE(recentFileMenu(frame()).size(), 5);
        QVERIFY(recentFileMenu(frame()).front().startsWith(QStringLiteral("&1 ")));

        // Lowering the count to 3 keeps the three most recent at once, also
        // in the store; raising it to 4 shows what was stored: three.
        app_->applyGeneralSettings(3, true);
        QCOMPARE(recentFileMenu(frame()).size(), 3);
        QCOMPARE(app_->recentFiles()->entries()[2], file("c.bmp").toStdString());
        app_->applyGeneralSettings(4, true);
        QCOMPARE(recentFileMenu(frame()).size(), 3);
        stop();
        start();
        QCOMPARE(app_->recentFiles()->entries().size(), size_t(3));
        // A count of 0: no list, the greyed entry at once; the list written
        // with no entries, so that a later count starts empty.
        app_->applyGeneralSettings(0, true);
        QCOMPARE(recentFileMenu(frame()), QStringList{QStringLiteral("(grey) Recent File")});
        QVERIFY(!app_->recentFiles());
        app_->applyGeneralSettings(4, true);
        QCOMPARE(recentFileMenu(frame()), QStringList{QStringLiteral("(grey) Recent File")});
        QVERIFY(app_->openDocumentFile(file("a.gif")));
        QCOMPARE(recentFileMenu(frame()).size(), 1);
    }

    void recentFileNamesAreShortened()
    {
        QCOMPARE(RecentFileList::displayName("/home/ann/a.gif"), std::string("/home/ann/a.gif"));
        QCOMPARE(RecentFileList::displayName("/home/ann/pictures/holiday/2024/beach.gif"),
                 std::string(".../holiday/2024/beach.gif"));
        QCOMPARE(RecentFileList::displayName("/x/a-very-long-file-name-that-is-too-long.gif"),
                 std::string("a-very-long-file-name-that-is-too-long.gif"));
    }

    void droppedFilesOpen()
    {
        settings_->write(settings::kUsage, 1);
        start();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file("a.gif")), QUrl::fromLocalFile(file("b.bmp"))});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame(), &drop);
        QTRY_COMPARE(frame()->childFrames().size(), size_t(2));
    }

    void aSecondStartHandsItsFilesOver()
    {
        settings_->write(settings::kUsage, 1);
        start();
        QVERIFY(app_->receivesOpenRequests());

        // The real program, started again with two files (one relative to
        // its own working folder), gives them to this one and ends.
        QProcess second;
        second.setWorkingDirectory(dir_.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(QUILL_DESKTOP_PROGRAM), {QStringLiteral("a.gif"), file("d.bmp")});
        QVERIFY(second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE(frame()->childFrames().size(), size_t(2));
        QCOMPARE(qtPathOf(frame()->childFrames()[0]), file("a.gif"));
    }

    void theChannelTakesFileNamesOnly()
    {
        settings_->write(settings::kUsage, 1);
        start();
        // Messages that are not file lists are dropped whole, and the
        // channel still works afterwards.
        QByteArray tooMany = QByteArrayLiteral("QUILLONAIRE OPEN 1");
        {
            QDataStream out(&tooMany, QIODevice::Append);
            out << quint32(4) << quint32(0x7FFFFFFF);
        }
        const QList<QByteArray> bad = {QByteArrayLiteral("rm -rf /\n"), tooMany,
                                        QByteArrayLiteral("QUILLONAIRE OPEN 1") + QByteArray(16, '\xff')};
        for (const QByteArray& message : bad) {
            bool answered = true;
            QThread* sender = QThread::create([&] {
                QLocalSocket socket;
                socket.connectToServer(InstanceChannel::socketPath());
                if (!socket.waitForConnected(2000))
                    return;
                socket.write(message);
                socket.waitForBytesWritten(2000);
                answered = socket.waitForReadyRead(1000) && socket.readAll() == "OK";
            });
            sender->start();
            QTRY_VERIFY_WITH_TIMEOUT(sender->isFinished(), 10000);
            delete sender;
            QVERIFY(!answered);
        }
        QVERIFY(frame()->childFrames().empty());
        bool handed = false;
        QThread* sender = QThread::create([&] { handed = InstanceChannel::sendToRunning({file("e.bmp")}); });
        sender->start();
        QTRY_VERIFY_WITH_TIMEOUT(sender->isFinished(), 10000);
        delete sender;
        QVERIFY(handed);
        QTRY_COMPARE(frame()->childFrames().size(), size_t(1));
    }

    void aSocketLeftByACrashDoesNotBlockStartUp()
    {
        // A socket file nobody listens on, as a crashed program leaves it.
        const QByteArray path = QFile::encodeName(InstanceChannel::socketPath());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        ::unlink(path.constData());
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFile::exists(QString::fromLocal8Bit(path)));

        settings_->write(settings::kUsage, 1);
        start();
        QVERIFY(app_->receivesOpenRequests());
        // The socket belongs to the user alone.
        QCOMPARE(QFile::permissions(QString::fromLocal8Bit(path)) & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                                     QFileDevice::ReadGroup | QFileDevice::WriteGroup),
                 QFileDevice::Permissions());
    }

private:
    static QString qtPathOf(CChildFrame* child) { return QString::fromStdString(child->document()->path().string()); }
};

QUILL_APP_TEST_MAIN(StartupTest)
#include "startup_test.moc"
