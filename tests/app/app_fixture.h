// What the desktop program's tests share: a private settings folder per
// test program, the running program per test, answers to modal dialogs, and
// small image files.
#pragma once

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/main_frame.h"
#include "app/qt_settings.h"
#include "app/quillonaire_app.h"
#include "core/raster_image.h"

namespace quill::testing {

// The running program for a Qt test class to derive from beside QObject:
// its init() calls startApp() and its cleanup() stopApp().
class RunningAppFixture {
protected:
    QTemporaryDir dir_; // a folder for the test's files
    std::unique_ptr<app::QtSettingsStore> settings_;
    std::unique_ptr<app::CQuillonaireApp> app_;

    // Starts the program with no files, as on any start but the first (no
    // welcome question); false when it did not start.
    bool startApp();
    void stopApp();

    QString file(const char* name) const { return QDir(dir_.path()).filePath(QString::fromLatin1(name)); }
    app::CMainFrame* frame() const { return app_->mainFrame(); }
};

// Answers the next modal dialog once it shows: `act` receives it (and
// typically clicks a button or rejects it). Gives up after `timeoutMs`.
void answerModal(std::function<void(QWidget* dialog)> act, int timeoutMs = 5000);
// Clicks the button of the next modal dialog whose text (without "&") is `button`.
void clickInModal(const QString& button);

// Writes a 24-bit BMP of the given size with varied pixels; true on success.
bool writeImage(const std::filesystem::path& path, int width, int height, int bitsPerPixel = 24);

// The folder of the bundled samples.
std::filesystem::path samplesFolder();

} // namespace quill::testing

// main() for a Qt test class: the program's settings and runtime folders
// are private temporary folders (set before anything reads them), and the
// application runs on the platform the environment names (offscreen in ctest).
#define QUILL_APP_TEST_MAIN(TestClass)                                                                            \
    int main(int argc, char** argv)                                                                               \
    {                                                                                                             \
        QTemporaryDir home;                                                                                       \
        qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toLocal8Bit());           \
        const QString runtime = QDir(home.path()).filePath(QStringLiteral("runtime"));                           \
        QDir().mkpath(runtime);                                                                                   \
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); \
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());                                                        \
        QApplication app(argc, argv);                                                                             \
        QApplication::setOrganizationName(QStringLiteral("Fernhook Software"));                                   \
        QApplication::setApplicationName(QStringLiteral("Quillonaire"));                                          \
        TestClass test;                                                                                           \
        return QTest::qExec(&test, argc, argv);                                                                   \
    }
