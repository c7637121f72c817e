// CQuillonaireApp: the program. It sets up the settings store and the host,
// makes the main window, opens the files it is given (command line, the
// Open dialog, a second start, dropped files) and keeps the values the
// whole program shares (autoPlay).
//
// Start-up, in order: settings; "Auto Play" and the recent-file count; the
// recent-file list; the main window, placed as it was left; dropped files
// and the second-start channel; the files of the command line, each in its
// own window (a file that fails is reported and start-up goes on); the
// start count ("Usage") and, on the first start, the welcome question; the
// About box.
#pragma once

#include <QObject>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/recent_file_list.h"
#include "core/settings.h"

namespace quill::app {

class CMainFrame;
class CQuillonaireDoc;
class GuiHost;
class InstanceChannel;

class CQuillonaireApp : public QObject {
    Q_OBJECT
public:
    // The store holds every setting; the application does not own it.
    explicit CQuillonaireApp(SettingsStore& settings);
    ~CQuillonaireApp() override;

    struct StartOptions {
        bool showAboutBox = true; // the About box at the end of start-up
    };
    // A second start with files: hands them to the program already running
    // and answers true, after which this process just ends. False when no
    // program runs (or there are no files): start up as usual.
    static bool handOverToRunningInstance(const QStringList& arguments);

    // Runs start-up with the program's arguments (without the program name).
    // False when start-up failed.
    bool initInstance(const QStringList& arguments, const StartOptions& options);
    bool initInstance(const QStringList& arguments) { return initInstance(arguments, StartOptions{}); }

    CMainFrame* mainFrame() const { return mainFrame_.get(); }
    GuiHost& host() { return *host_; }
    SettingsStore& settings() { return settings_; }

    // Pages the print preview shows side by side ("PreviewPages", read at start).
    int previewPages() const { return previewPages_; }
    bool autoPlay() const { return autoPlay_; }
    void setAutoPlay(bool on) { autoPlay_ = on; }

    // The recent-file list; none when "MRU File List" is 0.
    const RecentFileList* recentFiles() const { return recentFiles_ ? &*recentFiles_ : nullptr; }
    // Opens entry `index` of the list; an entry that no longer opens leaves it.
    void openRecentFile(int index);
    // General Settings confirmed: the new count and auto-play take effect
    // at once; the list keeps its first `count` entries.
    void applyGeneralSettings(int recentFileCount, bool autoPlay);
    // Empties the list and the stored entries (General Settings' "Clear").
    void clearRecentFiles();

    // Whether later starts hand their files to this program.
    bool receivesOpenRequests() const;

    // Opens a file in a new window, or brings its window forward when it is
    // open already. The path is made absolute and canonical first. Null
    // when the file could not be read (the message window says why).
    CQuillonaireDoc* openDocumentFile(const QString& path);
    // The Open dialog ("Open File", several files at once).
    void fileOpen();

    void showAboutBox();

    // The path as the program keeps it: absolute, with "." and ".." and
    // symbolic links resolved where the file exists.
    static QString canonicalPath(const QString& path);

    // Files dropped on the main window or handed over by a later start.
    void openFiles(const QStringList& files);

private:
    void openCommandLine(const QStringList& arguments);
    void askWelcomeQuestion();
    void placeMainWindow();
    void makeRecentFileList(int count);
    void addRecentFile(const std::filesystem::path& path);

    SettingsStore& settings_;
    std::unique_ptr<GuiHost> host_;
    std::unique_ptr<CMainFrame> mainFrame_;
    std::unique_ptr<InstanceChannel> channel_;
    std::optional<RecentFileList> recentFiles_;
    bool autoPlay_ = true;
    int previewPages_ = 0;
    int untitledCount_ = 0;
};

} // namespace quill::app
