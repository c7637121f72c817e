/*
 * Implements the Qt side of the engine's Host interface: settings, the message window, progress,
 * file and options prompts, message boxes and the trash. A long operation calls showProgress, then
 * pumpEvents again and again, then hideProgress. pumpEvents runs Qt's event loop at most once per
 * kPumpInterval. The application-wide event filter sets stopRequested_ when Escape is pressed
 * while appProgress() has depth, and pumpEvents hands that flag back to the caller. editOptions
 * loads a prompt's stored values, shows the dialog registered under the prompt's title, and stores
 * the values only on OK.
 */
#include "app/gui_host.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>

#include "app/qt_text.h"
#include "core/progress.h"

namespace quill::app {

namespace {
// Events are pumped at most this often during a long operation.
constexpr std::chrono::milliseconds kPumpInterval{20};
} // namespace

// Example: "JPEG | *.jpg; *.jpeg" becomes "JPEG (*.jpg *.JPG *.jpeg *.JPEG)". A pattern that is
// already upper case is not doubled. With no bar, indexOf gives -1, so left(-1) keeps the whole
// text as the name and mid(0) reads the whole text as patterns too.
QString qtFileFilter(const std::string& entry)
{
    const QString text = qtText(entry);
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    const QString name = text.left(bar).trimmed();
    QStringList patterns;
    for (const QString& p : text.mid(bar + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString pattern = p.trimmed();
        patterns << pattern;
        if (pattern.toUpper() != pattern)
            patterns << pattern.toUpper();
    }
    return name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// The filter is installed on the whole application, so Escape is seen whichever widget has focus.
// The destructor checks qApp because the application object may already be gone.
GuiHost::GuiHost(SettingsStore& settings) : settings_(settings) { qApp->installEventFilter(this); }

GuiHost::~GuiHost()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void GuiHost::setMainWindow(QWidget* window) { mainWindow_ = window; }

void GuiHost::registerOptionsDialog(const std::string& title, OptionsDialog dialog)
{
    optionsDialogs_[title] = std::move(dialog);
}

MessageWindow* GuiHost::messageWindow()
{
    // messageWindow_ is a QPointer and turns null once the window is destroyed, so a closed
    // message window is made again on the next call.
    if (!messageWindow_)
        messageWindow_ = new MessageWindow(mainWindow_);
    return messageWindow_;
}

void GuiHost::appendMessage(const std::string& entry) { messageWindow()->append(entry); }

void GuiHost::showProgress(const std::string& caption)
{
    // Clearing the flag on both show and hide keeps an Escape meant for one operation from
    // stopping the next one.
    stopRequested_ = false;
    if (progressDisplay_)
        progressDisplay_->progressShow(qtText(caption));
    Q_EMIT progressActiveChanged(true);
}

void GuiHost::setProgressText(const std::string& caption)
{
    if (progressDisplay_)
        progressDisplay_->progressText(qtText(caption));
}

void GuiHost::setProgressPercent(int percent)
{
    if (progressDisplay_)
        progressDisplay_->progressSet(percent);
}

void GuiHost::hideProgress()
{
    stopRequested_ = false;
    if (progressDisplay_)
        progressDisplay_->progressHide();
    Q_EMIT progressActiveChanged(false);
}

bool GuiHost::pumpEvents()
{
    const auto now = std::chrono::steady_clock::now();
    // Once a stop is requested, no more events are pumped and the caller just gets true. Example:
    // after a pump at 0 ms, calls at 5 and 12 ms return without pumping and a call at 25 ms pumps.
    if (!stopRequested_ && now - lastPump_ >= kPumpInterval) {
        lastPump_ = now;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return stopRequested_;
}

bool GuiHost::eventFilter(QObject* watched, QEvent* event)
{
    // Escape stops the running operation and goes no further.
    if (event->type() == QEvent::KeyPress && appProgress().depth() > 0 &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        stopRequested_ = true;
        // Returning true swallows the key, so no widget also acts on that Escape. While no
        // operation runs, Escape passes through.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

std::optional<std::vector<std::filesystem::path>> GuiHost::chooseFiles(FileChoice& choice)
{
    QFileDialog dialog(mainWindow_);
    dialog.setWindowTitle(choice.title.empty() ? (choice.forOpening ? tr("Open") : tr("Save As"))
                                               : qtText(choice.title));
    dialog.setAcceptMode(choice.forOpening ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Saving accepts any name. Opening requires existing files, either several or one depending on
    // allowMultiple.
    dialog.setFileMode(!choice.forOpening       ? QFileDialog::AnyFile
                       : choice.allowMultiple ? QFileDialog::ExistingFiles
                                              : QFileDialog::ExistingFile);
    // The display names already say which extensions they stand for.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList filters;
    for (const std::string& f : choice.filters)
        filters << qtFileFilter(f);
    dialog.setNameFilters(filters);
    // filterIndex is 1-based; 0 or an out-of-range value leaves Qt's default filter selected.
    if (choice.filterIndex >= 1 && choice.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[choice.filterIndex - 1]);
    if (!choice.initialFolder.empty() && QDir(qtPath(choice.initialFolder)).exists())
        dialog.setDirectory(qtPath(choice.initialFolder));
    if (!choice.forOpening)
        dialog.selectFile(qtText(choice.defaultName));

    const bool confirmed = dialog.exec() == QDialog::Accepted;
    // The index is written back even on cancel, so the caller keeps the last filter shown. A
    // filter that is not found gives -1 + 1 = 0.
    choice.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (!confirmed)
        return std::nullopt;
    std::vector<std::filesystem::path> chosen;
    for (const QString& file : dialog.selectedFiles())
        chosen.push_back(enginePath(file));
    return chosen;
}

bool GuiHost::editOptions(OptionsPrompt& prompt)
{
    // load runs before the lookup, so the record holds its stored values even when no dialog is
    // registered for it.
    prompt.load(settings_);
    const auto it = optionsDialogs_.find(prompt.title());
    // A record without a dialog yet takes its stored values, as headless.
    if (it == optionsDialogs_.end())
        return true;
    // Settings are written only after OK; on cancel nothing is stored.
    if (!it->second(prompt, mainWindow_))
        return false;
    prompt.store(settings_);
    return true;
}

MessageBoxAnswer GuiHost::messageBox(const std::string& caption, const std::string& text, MessageBoxButtons buttons)
{
    // Yes is the default button. Every other button set gets an information box, answered as Ok.
    if (buttons == MessageBoxButtons::YesNo) {
        const auto answer = QMessageBox::question(mainWindow_, qtText(caption), qtText(text),
                                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        return answer == QMessageBox::Yes ? MessageBoxAnswer::Yes : MessageBoxAnswer::No;
    }
    QMessageBox::information(mainWindow_, qtText(caption), qtText(text));
    return MessageBoxAnswer::Ok;
}

bool GuiHost::moveToTrash(const std::filesystem::path& path) { return QFile::moveToTrash(qtPath(path)); }

} // namespace quill::app
