/*
 * Provides shared helpers for the desktop program's tests. answerModal answers the next modal
 * dialog by polling from the event loop, and clickInModal builds on it. writeImage writes small
 * patterned image files, and samplesFolder gives the folder of bundled samples. The fixture's
 * startApp builds a settings store and then the program on it; stopApp destroys them in the
 * reverse order, so the program never outlives its settings.
 */
#include "tests/app/app_fixture.h"

#include <QAbstractButton>
#include <QElapsedTimer>

#include "formats/image_file.h"

namespace quill::testing {

void answerModal(std::function<void(QWidget*)> act, int timeoutMs)
{
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    // The closure holds a shared pointer to itself so each timer shot can reschedule it; clearing
    // it on success or timeout releases that self-reference.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, started, timeoutMs, poll] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            act(modal);
            *poll = nullptr; // breaks the cycle
            return;
        }
        // Retries every 10 ms; a 300 ms timeout allows about 30 checks, then the helper gives up
        // without reporting.
        if (started->elapsed() < timeoutMs)
            QTimer::singleShot(10, *poll);
        else
            *poll = nullptr;
    };
    // The first check runs only once the event loop turns. A caller therefore registers the answer
    // before triggering the action whose dialog runs its own loop.
    QTimer::singleShot(0, *poll);
}

void clickInModal(const QString& button)
{
    answerModal([button](QWidget* dialog) {
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
            // Ampersands are dropped so a mnemonic label such as "&OK" matches "OK".
            if (b->text().remove(QLatin1Char('&')) == button) {
                b->click();
                return;
            }
        }
        // QFAIL records the failure and returns from this lambda only, not from the test function.
        QFAIL(qPrintable(QStringLiteral("no button ") + button));
    });
}

bool writeImage(const std::filesystem::path& path, int width, int height, int bitsPerPixel)
{
    auto image = RasterImage::make(width, height, bitsPerPixel);
    if (!image)
        return false;
    {
        ImageLock lock(*image);
        // Every byte of each row, padding included, gets (x * 7 + y * 3) & 0xFF; byte 1 of row 2
        // gets 13.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < image->rowBytes(); ++x)
                lock.row(y)[x] = uint8_t((x * 7 + y * 3) & 0xFF);
        // Only indexed depths have a palette; entry 100 gets components 100, 155 and 44 (300
        // wrapped to a byte).
        if (PaletteEntry* p = lock.palette())
            for (int i = 0; i < image->paletteSize(); ++i)
                p[i] = PaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0};
    }
    ImageFileRequest request;
    request.fileName = path;
    // The screen fields are 16-bit, so width and height must fit in int16_t.
    request.screenWidth = int16_t(width);
    request.screenHeight = int16_t(height);
    request.frames.resize(1);
    request.frames[0].image = std::move(image);
    return writeImageFile(request, OverwriteMode::Replace) == ResultCode::Ok;
}

std::filesystem::path samplesFolder() { return QUILL_SAMPLES_DIR; }

bool RunningAppFixture::startApp()
{
    settings_ = std::make_unique<app::QtSettingsStore>();
    // Usage is set before the program is constructed, so it starts as on a later start.
    settings_->write(settings::kUsage, 1);
    app_ = std::make_unique<app::CQuillonaireApp>(*settings_);
    return app_->initInstance({}, {false});
}

void RunningAppFixture::stopApp()
{
    app_.reset();
    settings_.reset();
}

} // namespace quill::testing
