// The desktop's host: the engine's settings, messages, progress, prompts
// and event pumping, given by Qt.
//
// Long operations run on the user-interface thread; pumpEvents keeps the
// windows painting and answers Escape. It pumps at most 50 times a second
// however often a routine asks, so the abort checks of a codec stay cheap.
#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <map>

#include "app/message_window.h"
#include "app/qt_settings.h"
#include "core/host.h"

class QWidget;

namespace quill::app {

// Where the progress of a long operation shows (the status bar).
class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;
    virtual void progressShow(const QString& caption) = 0;
    virtual void progressText(const QString& caption) = 0;
    virtual void progressSet(int percent) = 0;
    virtual void progressHide() = 0;
};

// Shows an options dialog for a record and leaves the values in it; false
// when the user cancels.
using OptionsDialog = std::function<bool(OptionsPrompt& prompt, QWidget* parent)>;

class GuiHost : public QObject, public Host {
    Q_OBJECT
public:
    explicit GuiHost(SettingsStore& settings);
    ~GuiHost() override;

    // The window that owns dialogs and the message window.
    void setMainWindow(QWidget* window);
    void setProgressDisplay(ProgressDisplay* display) { progressDisplay_ = display; }
    // The dialog shown for option records of this title.
    void registerOptionsDialog(const std::string& title, OptionsDialog dialog);

    // The message window, made on first use.
    MessageWindow* messageWindow();
    MessageWindow* existingMessageWindow() const { return messageWindow_; }

    SettingsStore& settings() override { return settings_; }
    void appendMessage(const std::string& entry) override;
    void showProgress(const std::string& caption) override;
    void setProgressText(const std::string& caption) override;
    void setProgressPercent(int percent) override;
    void hideProgress() override;
    bool pumpEvents() override;
    std::optional<std::vector<std::filesystem::path>> chooseFiles(FileChoice& choice) override;
    bool editOptions(OptionsPrompt& prompt) override;
    MessageBoxAnswer messageBox(const std::string& caption, const std::string& text,
                                MessageBoxButtons buttons) override;
    bool moveToTrash(const std::filesystem::path& path) override;

Q_SIGNALS:
    // A long operation began or ended (menus enable and disable entries).
    void progressActiveChanged(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SettingsStore& settings_;
    QPointer<QWidget> mainWindow_;
    QPointer<MessageWindow> messageWindow_;
    ProgressDisplay* progressDisplay_ = nullptr;
    std::map<std::string, OptionsDialog> optionsDialogs_;
    std::chrono::steady_clock::time_point lastPump_{};
    bool stopRequested_ = false;
};

// The Qt form of a file-dialog filter entry "Name | *.a; *.b": the name
// with its patterns, in both letter cases so that "PHOTO.JPG" shows too.
QString qtFileFilter(const std::string& entry);

} // namespace quill::app
