/*
 * Runs the program's start-up and the opening of files. The constructor registers the export
 * options dialogs with the GUI host and makes that host current. initInstance then reads the
 * settings, builds the recent-file list and the main window, starts the channel that receives
 * files from later starts, opens the command-line files and counts the start. The command line,
 * the Open dialog, the recent list and handed-over files all open through openDocumentFile. The
 * destructor destroys the channel and the main window before it resets the current host to null.
 */
#include "app/quillonaire_app.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>

#include <algorithm>

#include "app/about_dialog.h"
#include "app/app_icon.h"
#include "app/child_frame.h"
#include "app/document.h"
#include "app/export_dialogs.h"
#include "app/gui_host.h"
#include "app/instance_channel.h"
#include "app/main_frame.h"
#include "app/qt_text.h"
#include "app/status_bar.h"
#include "app/window_placement.h"
#include "formats/file_dialog.h"

namespace quill::app {

namespace {

const char* const kWelcomeCaption = "Welcome to Quillonaire";
const char* const kWelcomeText = "This is the first time you run Quillonaire.\n\n"
                                 "If you want to use Quillonaire as your default\n"
                                 "graphics viewer click YES. Or if you decide\n"
                                 "to do this later, you can use the menu command:\n\n"
                                 "File > Preferences > Register File Type...";

// The arguments that name files: everything but options ("-x"); after "--"
// everything.
QStringList fileArguments(const QStringList& arguments, QStringList* unknownOptions = nullptr)
{
    QStringList files;
    bool options = true;
    for (const QString& argument : arguments) {
        // Only the first "--" ends the options; a later "--" is kept as a file name.
        if (options && argument == QStringLiteral("--")) {
            options = false;
            continue;
        }
        // Only "-" begins an option: "/" begins every absolute path here.
        if (options && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            if (unknownOptions)
                *unknownOptions << argument;
            continue;
        }
        // Reached by a lone "-", by everything after "--" and by every argument that does not
        // begin with "-".
        files << argument;
    }
    return files;
}

} // namespace

CQuillonaireApp::CQuillonaireApp(SettingsStore& settings)
    : settings_(settings), host_(std::make_unique<GuiHost>(settings))
{
    host_->registerOptionsDialog(GifExportPrompt::kTitle, runGifExportDialog);
    host_->registerOptionsDialog(JpegExportPrompt::kTitle, runJpegExportDialog);
    host_->registerOptionsDialog(PngExportPrompt::kTitle, runPngExportDialog);
    // This host stays current until the destructor resets it to null.
    setCurrentHost(host_.get());
}

CQuillonaireApp::~CQuillonaireApp()
{
    channel_.reset();
    mainFrame_.reset();
    setCurrentHost(nullptr);
}

bool CQuillonaireApp::handOverToRunningInstance(const QStringList& arguments)
{
    const QStringList files = fileArguments(arguments);
    // With no file arguments nothing is sent and the caller starts up as usual; otherwise
    // sendToRunning's answer decides.
    return !files.isEmpty() && InstanceChannel::sendToRunning(files);
}

QString CQuillonaireApp::canonicalPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so the absolute path is used
    // instead; "./new.png" becomes the working directory followed by "new.png".
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

bool CQuillonaireApp::initInstance(const QStringList& arguments, const StartOptions& options)
{
    QApplication::setWindowIcon(appIcon());
    // Any nonzero stored value turns auto play on.
    autoPlay_ = settings_.read(settings::kAutoPlay) != 0;
    const int32_t recentCount = settings_.read(settings::kMruFileCount);
    previewPages_ = settings_.read(settings::kPreviewPages);
    makeRecentFileList(recentCount);

    mainFrame_ = std::make_unique<CMainFrame>(*this);
    host_->setMainWindow(mainFrame_.get());
    // Both are set before openCommandLine, so files opened during start-up already have a main
    // window and a progress display.
    host_->setProgressDisplay(mainFrame_->statusPanes());
    // Actions are updated each time progress starts or stops.
    connect(host_.get(), &GuiHost::progressActiveChanged, mainFrame_.get(), &CMainFrame::updateActions);
    placeMainWindow();

    // Later starts hand their files over here (dropped files arrive
    // through the main window).
    channel_ = std::make_unique<InstanceChannel>();
    connect(channel_.get(), &InstanceChannel::filesReceived, this, &CQuillonaireApp::openFiles);
    channel_->listen();

    openCommandLine(arguments);

    const int32_t usage = settings_.read(settings::kUsage);
    // The increased count is stored before the check, so the welcome question comes only when the
    // stored count was 0.
    settings_.write(settings::kUsage, usage + 1);
    if (usage == 0)
        askWelcomeQuestion();
    if (options.showAboutBox)
        showAboutBox();
    return true;
}

void CQuillonaireApp::placeMainWindow()
{
    // As the window was left when the program last ended; a stored text
    // that does not parse counts as none.
    if (const auto placement = parsePlacement(settings_.read(settings::kMainFramePlacement))) {
        applyPlacement(*mainFrame_, *placement);
        // A stored Hidden state would leave no window on screen, so it falls through to the
        // default 1024 x 720 window, which is shown.
        if (placement->showState != WindowPlacement::Hidden)
            return;
    }
    mainFrame_->resize(1024, 720);
    mainFrame_->show();
}

void CQuillonaireApp::openCommandLine(const QStringList& arguments)
{
    QStringList unknown;
    // Each file in its own window; one that fails is reported and the rest still open.
    for (const QString& file : fileArguments(arguments, &unknown))
        openDocumentFile(file);
    for (const QString& option : unknown)
        postMessage(Severity::Warning, "Unknown option " + option.toStdString() + " ignored.");
}

void CQuillonaireApp::openFiles(const QStringList& files)
{
    for (const QString& file : files)
        openDocumentFile(file);
    // Files from another process may arrive while this window is behind others, so it is raised
    // and activated after they open.
    mainFrame_->raise();
    mainFrame_->activateWindow();
}

// False before initInstance has created the channel, and whenever the channel is not listening.
bool CQuillonaireApp::receivesOpenRequests() const { return channel_ && channel_->isListening(); }

void CQuillonaireApp::makeRecentFileList(int count)
{
    // The old list is dropped first, so a count of 0 or less leaves no list and recentFiles()
    // returns null.
    recentFiles_.reset();
    if (count <= 0)
        return;
    // Counts beyond the dialog's range (a hand-edited store) are held to it.
    recentFiles_.emplace(std::clamp(count, 0, 10));
    recentFiles_->read(settings_);
}

void CQuillonaireApp::addRecentFile(const std::filesystem::path& path)
{
    if (!recentFiles_)
        return;
    recentFiles_->add(path.string());
    recentFiles_->write(settings_);
}

void CQuillonaireApp::openRecentFile(int index)
{
    if (!recentFiles_ || index < 0 || index >= int(recentFiles_->entries().size()))
        return;
    const std::string path = recentFiles_->entries()[size_t(index)];
    // An entry that fails to open, such as a file deleted since it was listed, is removed, and the
    // shorter list is saved at once.
    if (!openDocumentFile(qtPath(path))) {
        recentFiles_->remove(index);
        recentFiles_->write(settings_);
    }
}

void CQuillonaireApp::applyGeneralSettings(int recentFileCount, bool autoPlay)
{
    settings_.write(settings::kMruFileCount, recentFileCount);
    autoPlay_ = autoPlay;
    settings_.write(settings::kAutoPlay, autoPlay ? 1 : 0);
    // The store keeps the first entries that the new count allows; a new
    // list of that size reads them back.
    if (recentFiles_)
        recentFiles_->write(settings_, recentFileCount);
    // Rebuilding reads the list back at the new size. Shrinking from 8 to 4 keeps entries 1 to 4,
    // because write blanked File5 to File8.
    makeRecentFileList(recentFileCount);
}

void CQuillonaireApp::clearRecentFiles()
{
    if (!recentFiles_)
        return;
    recentFiles_->clear();
    recentFiles_->write(settings_);
}

CQuillonaireDoc* CQuillonaireApp::openDocumentFile(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    const QString canonical = canonicalPath(path);
    // A file already open comes to the front.
    for (CChildFrame* child : mainFrame_->childFrames()) {
        // Both sides go through canonicalPath, so the same file reached through a symbolic link or
        // ".." finds its open window.
        if (canonicalPath(qtPath(child->document()->path())) == canonical) {
            mainFrame_->workspace()->setActiveSubWindow(child);
            return child->document();
        }
    }
    // On a failed open the document is deleted at once, so no empty window remains.
    auto* document = new CQuillonaireDoc(mainFrame_.get());
    // Connected before open, so a fileUsed emitted while the file opens already reaches the recent
    // list.
    connect(document, &CQuillonaireDoc::fileUsed, this, &CQuillonaireApp::addRecentFile);
    if (!succeeded(document->open(enginePath(canonical)))) {
        delete document;
        return nullptr;
    }
    mainFrame_->addDocumentWindow(document);
    return document;
}

void CQuillonaireApp::fileOpen()
{
    const auto chosen = chooseImageFile(true, FormatCode::Unknown, "Open File", true);
    // Nothing opens when the dialog gives back no choice.
    if (!chosen)
        return;
    for (const std::filesystem::path& path : *chosen)
        openDocumentFile(qtPath(path));
}

void CQuillonaireApp::askWelcomeQuestion()
{
    const MessageBoxAnswer answer = host_->messageBox(kWelcomeCaption, kWelcomeText, MessageBoxButtons::YesNo);
    if (answer == MessageBoxAnswer::Yes)
        QMessageBox::information(mainFrame_.get(), QStringLiteral("Register File Type"),
                                 QObject::tr("Registering Quillonaire as the viewer of its file types is not "
                                             "available yet."));
}

void CQuillonaireApp::showAboutBox()
{
    AboutDialog about(mainFrame_.get());
    about.exec();
}

} // namespace quill::app
