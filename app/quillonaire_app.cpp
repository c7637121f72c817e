#include "app/quillonaire_app.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>

#include "app/about_dialog.h"
#include "app/app_icon.h"
#include "app/child_frame.h"
#include "app/document.h"
#include "app/gui_host.h"
#include "app/main_frame.h"
#include "app/qt_text.h"
#include "formats/file_dialog.h"

namespace quill::app {

namespace {

const char* const kWelcomeCaption = "Welcome to Quillonaire";
const char* const kWelcomeText = "This is the first time you run Quillonaire.\n\n"
                                 "If you want to use Quillonaire as your default\n"
                                 "graphics viewer click YES. Or if you decide\n"
                                 "to do this later, you can use the menu command:\n\n"
                                 "File > Preferences > Register File Type...";

} // namespace

CQuillonaireApp::CQuillonaireApp(SettingsStore& settings)
    : settings_(settings), host_(std::make_unique<GuiHost>(settings))
{
    setCurrentHost(host_.get());
}

CQuillonaireApp::~CQuillonaireApp()
{
    mainFrame_.reset();
    setCurrentHost(nullptr);
}

QString CQuillonaireApp::canonicalPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

bool CQuillonaireApp::initInstance(const QStringList& arguments, const StartOptions& options)
{
    QApplication::setWindowIcon(appIcon());
    autoPlay_ = settings_.read(settings::kAutoPlay) != 0;

    mainFrame_ = std::make_unique<CMainFrame>(*this);
    host_->setMainWindow(mainFrame_.get());
    mainFrame_->resize(1024, 720);
    mainFrame_->show();

    openCommandLine(arguments);

    const int32_t usage = settings_.read(settings::kUsage);
    settings_.write(settings::kUsage, usage + 1);
    if (usage == 0)
        askWelcomeQuestion();
    if (options.showAboutBox)
        showAboutBox();
    return true;
}

void CQuillonaireApp::openCommandLine(const QStringList& arguments)
{
    // Only "-" begins an option: "/" begins every absolute path here.
    bool options = true;
    for (const QString& argument : arguments) {
        if (options && argument == QStringLiteral("--")) {
            options = false;
            continue;
        }
        if (options && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            postMessage(Severity::Warning, "Unknown option " + argument.toStdString() + " ignored.");
            continue;
        }
        openDocumentFile(argument);
    }
}

CQuillonaireDoc* CQuillonaireApp::openDocumentFile(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    const QString canonical = canonicalPath(path);
    // A file already open comes to the front.
    for (CChildFrame* child : mainFrame_->childFrames()) {
        if (canonicalPath(qtPath(child->document()->path())) == canonical) {
            mainFrame_->workspace()->setActiveSubWindow(child);
            return child->document();
        }
    }
    auto* document = new CQuillonaireDoc(mainFrame_.get());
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
