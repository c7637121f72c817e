#include "app/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMimeData>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include "app/child_frame.h"
#include "app/document.h"
#include "app/image_view.h"
#include "app/qt_text.h"
#include "app/quillonaire_app.h"
#include "app/window_placement.h"
#include "core/progress.h"

namespace quill::app {

namespace {

QString plain(QString text)
{
    text.remove(QLatin1Char('&'));
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

// "&Undo Crop" or "&Redo Crop"; "&Undo" when there is nothing to undo.
QString undoText(const UndoAction& undo)
{
    if (undo.name.empty())
        return QObject::tr("&Undo");
    return (undo.redo ? QObject::tr("&Redo %1") : QObject::tr("&Undo %1")).arg(QString::fromStdString(undo.name));
}

} // namespace

CMainFrame::CMainFrame(CQuillonaireApp& app) : app_(app)
{
    setWindowTitle(QStringLiteral("Quillonaire"));
    workspace_ = new QMdiArea(this);
    workspace_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    workspace_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(workspace_);
    connect(workspace_, &QMdiArea::subWindowActivated, this, &CMainFrame::childActivated);

    createActions();
    createMenus();
    statusBar()->showMessage(tr("Ready"));
    setAcceptDrops(true);
    restoreWindowState();
    updateActions();
}

CMainFrame::~CMainFrame()
{
    // The windows go first, while the slots they signal still exist.
    disconnect(workspace_, nullptr, this, nullptr);
    delete workspace_;
}

QAction* CMainFrame::makeAction(const QString& text, const QKeySequence& shortcut)
{
    auto* a = new QAction(text, this);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    allActions_.push_back(a);
    return a;
}

QAction* CMainFrame::documentAction(const QString& text, edit::Command command, void (CMainFrame::*handler)(),
                                    const QKeySequence& shortcut)
{
    QAction* a = makeAction(text, shortcut);
    documentActions_.push_back({a, command});
    connect(a, &QAction::triggered, this, handler);
    return a;
}

QAction* CMainFrame::notBuiltYet(const QString& text, const QKeySequence& shortcut)
{
    QAction* a = makeAction(text, shortcut);
    a->setEnabled(false);
    notBuilt_.push_back(a);
    return a;
}

void CMainFrame::createActions()
{
    // The work of these commands is built; the rest follow as edit/ grows.
    QAction* open = makeAction(tr("&Open..."), QKeySequence::Open);
    connect(open, &QAction::triggered, this, &CMainFrame::fileOpen);
    close_ = makeAction(tr("&Close"), QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(close_, &QAction::triggered, this, &CMainFrame::fileClose);
    closeAll_ = makeAction(tr("Close &All"));
    connect(closeAll_, &QAction::triggered, this, [this] { closeAllDocuments(); });
    documentAction(tr("&Save"), edit::Command::Save, &CMainFrame::fileSave, QKeySequence::Save);
    documentAction(tr("Save &As..."), edit::Command::Save, &CMainFrame::fileSaveAs, QKeySequence::SaveAs);
    documentAction(tr("Save a Cop&y As..."), edit::Command::Save, &CMainFrame::fileSaveCopyAs);
    QAction* exit = makeAction(tr("E&xit"), QKeySequence::Quit);
    connect(exit, &QAction::triggered, this, &QWidget::close);

    undo_ = documentAction(tr("&Undo"), edit::Command::Undo, &CMainFrame::editUndo, QKeySequence::Undo);

    zoomIn_ = makeAction(tr("Zoom &In"), QKeySequence(Qt::CTRL | Qt::Key_Plus));
    zoomIn_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(zoomIn_, &QAction::triggered, this, &CMainFrame::viewZoomIn);
    zoomOut_ = makeAction(tr("Zoom &Out"), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    connect(zoomOut_, &QAction::triggered, this, &CMainFrame::viewZoomOut);
    hideSelectionEdges_ = makeAction(tr("&Hide Selection Edges"), QKeySequence(Qt::CTRL | Qt::Key_H));
    hideSelectionEdges_->setCheckable(true);
    connect(hideSelectionEdges_, &QAction::triggered, this, &CMainFrame::viewHideSelectionEdges);
    showCurrentFrameOnly_ = makeAction(tr("Show &Current Frame Only"));
    showCurrentFrameOnly_->setCheckable(true);
    connect(showCurrentFrameOnly_, &QAction::triggered, this, &CMainFrame::viewShowCurrentFrameOnly);

    documentAction(tr("Step &Forward"), edit::Command::StepForward, &CMainFrame::animationStepForward,
                   QKeySequence(Qt::CTRL | Qt::Key_Right));
    documentAction(tr("Step &Backward"), edit::Command::StepBackward, &CMainFrame::animationStepBackward,
                   QKeySequence(Qt::CTRL | Qt::Key_Left));

    cascade_ = makeAction(tr("&Cascade"));
    connect(cascade_, &QAction::triggered, workspace_, &QMdiArea::cascadeSubWindows);
    tile_ = makeAction(tr("&Tile"));
    connect(tile_, &QAction::triggered, workspace_, &QMdiArea::tileSubWindows);
    nextWindow_ = makeAction(tr("Ne&xt"), QKeySequence::NextChild);
    connect(nextWindow_, &QAction::triggered, workspace_, &QMdiArea::activateNextSubWindow);
    previousWindow_ = makeAction(tr("Pre&vious"), QKeySequence::PreviousChild);
    connect(previousWindow_, &QAction::triggered, workspace_, &QMdiArea::activatePreviousSubWindow);

    QAction* about = makeAction(tr("&About Quillonaire..."));
    connect(about, &QAction::triggered, this, &CMainFrame::helpAbout);
}

void CMainFrame::createMenus()
{
    auto find = [this](const char* text) { return action(plain(tr(text))); };

    fileMenu_ = menuBar()->addMenu(tr("&File"));
    fileMenu_->addAction(notBuiltYet(tr("&New..."), QKeySequence::New)); // New Image
    fileMenu_->addAction(find("&Open..."));
    fileMenu_->addAction(notBuiltYet(tr("&Import Sequence of Files...")));
    fileMenu_->addAction(close_);
    fileMenu_->addAction(closeAll_);
    fileMenu_->addSeparator();
    fileMenu_->addAction(find("&Save"));
    fileMenu_->addAction(find("Save &As..."));
    fileMenu_->addAction(find("Save a Cop&y As..."));
    fileMenu_->addSeparator();
    fileMenu_->addAction(notBuiltYet(tr("&Batch Conversion...")));
    fileMenu_->addSeparator();
    fileMenu_->addAction(notBuiltYet(tr("&Print..."), QKeySequence::Print));
    fileMenu_->addAction(notBuiltYet(tr("Print Pre&view")));
    fileMenu_->addAction(notBuiltYet(tr("P&rint Setup...")));
    fileMenu_->addSeparator();
    preferencesMenu_ = fileMenu_->addMenu(tr("Pr&eferences"));
    // PhotoCD has no reader: its entry exists but never shows.
    photoCd_ = notBuiltYet(tr("PhotoCD..."));
    photoCd_->setVisible(false);
    preferencesMenu_->addAction(photoCd_);
    preferencesMenu_->addAction(notBuiltYet(tr("&JPEG...")));
    preferencesMenu_->addAction(notBuiltYet(tr("&GIF...")));
    preferencesMenu_->addSeparator();
    preferencesMenu_->addAction(notBuiltYet(tr("&Register File Type...")));
    preferencesMenu_->addAction(notBuiltYet(tr("Ge&neral Settings...")));
    fileMenu_->addSeparator();
    recentFilesEnd_ = fileMenu_->addSeparator(); // the recent files go before it
    fileMenu_->addAction(find("E&xit"));
    connect(fileMenu_, &QMenu::aboutToShow, this, &CMainFrame::updateRecentFileMenu);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addAction(undo_);
    edit->addSeparator();
    edit->addAction(notBuiltYet(tr("Cu&t"), QKeySequence::Cut));
    edit->addAction(notBuiltYet(tr("&Copy"), QKeySequence::Copy));
    edit->addAction(notBuiltYet(tr("&Paste"), QKeySequence::Paste));
    edit->addAction(notBuiltYet(tr("&Delete"), QKeySequence::Delete));
    edit->addSeparator();
    QMenu* select = edit->addMenu(tr("&Select"));
    select->addAction(notBuiltYet(tr("&All"), QKeySequence::SelectAll));
    select->addAction(notBuiltYet(tr("&None"), QKeySequence(Qt::CTRL | Qt::Key_D)));
    select->addAction(notBuiltYet(tr("&Inverse")));
    select->addSeparator();
    select->addAction(notBuiltYet(tr("&Selection Option")));

    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addAction(zoomIn_);
    view->addAction(zoomOut_);
    view->addSeparator();
    view->addAction(hideSelectionEdges_);
    view->addAction(showCurrentFrameOnly_);

    QMenu* image = menuBar()->addMenu(tr("&Image"));
    image->addAction(notBuiltYet(tr("&Image...")));
    image->addAction(notBuiltYet(tr("C&anvas...")));
    image->addAction(notBuiltYet(tr("Cr&op")));
    image->addSeparator();
    QMenu* flip = image->addMenu(tr("&Flip"));
    flip->addAction(notBuiltYet(tr("&Horizontal")));
    flip->addAction(notBuiltYet(tr("&Vertical")));
    QMenu* rotate = image->addMenu(tr("&Rotate"));
    rotate->addAction(notBuiltYet(tr("&90 °")));
    rotate->addAction(notBuiltYet(tr("&180 °")));
    rotate->addAction(notBuiltYet(tr("&270 °")));
    rotate->addAction(notBuiltYet(tr("&Arbitrary...")));
    image->addSeparator();
    image->addAction(notBuiltYet(tr("Add &Text...")));
    image->addAction(notBuiltYet(tr("Add Drop &Shadow...")));
    QMenu* fill = image->addMenu(tr("Fi&ll"));
    fill->addAction(notBuiltYet(tr("&Define Pattern")));
    fill->addAction(notBuiltYet(tr("Use &Pattern")));
    fill->addAction(notBuiltYet(tr("Use &Color...")));

    QMenu* colors = menuBar()->addMenu(tr("&Colors"));
    colors->addAction(notBuiltYet(tr("&RGB Full Color (24 bit)")));
    colors->addAction(notBuiltYet(tr("&Grayscale (8 bit)")));
    colors->addAction(notBuiltYet(tr("&Indexed Color...")));
    colors->addAction(notBuiltYet(tr("&Bitmap... (1 bit)")));
    colors->addSeparator();
    colors->addAction(notBuiltYet(tr("In&vert Colors")));
    colors->addAction(notBuiltYet(tr("Brightness && &Contrast...")));
    colors->addAction(notBuiltYet(tr("&Transparency...")));
    colors->addSeparator();
    colors->addAction(notBuiltYet(tr("&Edit Color Palette...")));
    colors->addAction(notBuiltYet(tr("&Save Color Palette...")));
    colors->addAction(notBuiltYet(tr("Remove &Unused Colors")));
    colors->addAction(notBuiltYet(tr("C&ount Colors")));

    QMenu* filters = menuBar()->addMenu(tr("F&ilters"));
    filters->addAction(notBuiltYet(tr("&Blur")));
    filters->addAction(notBuiltYet(tr("Blur &More")));
    filters->addAction(notBuiltYet(tr("&Sharpen")));
    filters->addAction(notBuiltYet(tr("Sharpen M&ore")));
    filters->addSeparator();
    filters->addAction(notBuiltYet(tr("&Emboss...")));

    QMenu* animation = menuBar()->addMenu(tr("&Animation"));
    animation->addAction(notBuiltYet(tr("&Play"), QKeySequence(Qt::CTRL | Qt::Key_Up)));
    animation->addAction(notBuiltYet(tr("S&top"), QKeySequence(Qt::Key_Space)));
    animation->addAction(find("Step &Forward"));
    animation->addAction(find("Step &Backward"));
    animation->addSeparator();
    animation->addAction(notBuiltYet(tr("&New Frame")));
    animation->addAction(notBuiltYet(tr("&Insert File...")));
    animation->addAction(notBuiltYet(tr("&Remove Frames")));
    animation->addAction(notBuiltYet(tr("Create &Duplicates...")));
    animation->addSeparator();
    animation->addAction(notBuiltYet(tr("E&xpand")));
    animation->addAction(notBuiltYet(tr("&Optimize...")));
    animation->addAction(notBuiltYet(tr("Change &Loop Count...")));
    animation->addSeparator();
    animation->addAction(notBuiltYet(tr("&Animation Properties")));

    windowMenu_ = menuBar()->addMenu(tr("&Window"));
    connect(windowMenu_, &QMenu::aboutToShow, this, [this] {
        windowMenu_->clear();
        windowMenu_->addAction(cascade_);
        windowMenu_->addAction(tile_);
        windowMenu_->addSeparator();
        windowMenu_->addAction(nextWindow_);
        windowMenu_->addAction(previousWindow_);
        const auto windows = workspace_->subWindowList();
        if (!windows.isEmpty())
            windowMenu_->addSeparator();
        for (int i = 0; i < windows.size(); ++i) {
            QMdiSubWindow* w = windows[i];
            const QString title = w->windowTitle().replace(QStringLiteral("[*]"), QString());
            QAction* a = windowMenu_->addAction((i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QString()) + title);
            a->setCheckable(true);
            a->setChecked(w == workspace_->activeSubWindow());
            connect(a, &QAction::triggered, this, [this, w] { workspace_->setActiveSubWindow(w); });
        }
    });

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(notBuiltYet(tr("&Help Topics"), QKeySequence::HelpContents));
    help->addSeparator();
    help->addAction(find("&About Quillonaire..."));

    // Menus show their entries' states as they open.
    for (QMenu* m : menuBar()->findChildren<QMenu*>())
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::updateActions);
}

QAction* CMainFrame::action(const QString& plainText) const
{
    for (QAction* a : allActions_)
        if (plain(a->text()) == plainText)
            return a;
    return nullptr;
}

CChildFrame* CMainFrame::activeChild() const
{
    return qobject_cast<CChildFrame*>(workspace_->activeSubWindow());
}

CQuillonaireDoc* CMainFrame::activeDocument() const
{
    CChildFrame* child = activeChild();
    return child ? child->document() : nullptr;
}

CQuillonaireView* CMainFrame::activeView() const
{
    CChildFrame* child = activeChild();
    return child ? child->view() : nullptr;
}

std::vector<CChildFrame*> CMainFrame::childFrames() const
{
    std::vector<CChildFrame*> out;
    for (QMdiSubWindow* w : workspace_->subWindowList())
        if (auto* c = qobject_cast<CChildFrame*>(w))
            out.push_back(c);
    return out;
}

void CMainFrame::updateActions()
{
    CQuillonaireDoc* document = activeDocument();
    CQuillonaireView* view = activeView();
    const bool idle = appProgress().depth() == 0;

    for (const RuledAction& r : documentActions_)
        r.action->setEnabled(document && edit::isEnabled(document->data(), r.command));
    for (QAction* a : notBuilt_)
        a->setEnabled(false);

    const UndoAction undo = document ? document->data().undoAction() : UndoAction{};
    undo_->setText(undoText(undo));

    close_->setEnabled(document && edit::isEnabled(document->data(), edit::Command::Close));
    closeAll_->setEnabled(idle && !workspace_->subWindowList().isEmpty());
    zoomIn_->setEnabled(view && view->canZoomIn());
    zoomOut_->setEnabled(view && view->canZoomOut());
    showCurrentFrameOnly_->setEnabled(document && document->data().frameCount() > 1);
    showCurrentFrameOnly_->setChecked(view && view->showCurrentFrameOnly());
    hideSelectionEdges_->setEnabled(view != nullptr);
    hideSelectionEdges_->setChecked(view && !view->showSelectionEdges());
    const bool windows = !workspace_->subWindowList().isEmpty();
    for (QAction* a : {cascade_, tile_, nextWindow_, previousWindow_})
        a->setEnabled(windows);
}

CChildFrame* CMainFrame::addDocumentWindow(CQuillonaireDoc* document)
{
    auto* child = new CChildFrame(document, &tools_, workspace_);
    workspace_->addSubWindow(child);
    connectDocument(document);
    connect(child->view(), &CQuillonaireView::infoChanged, this, &CMainFrame::updateActions);
    connect(child, &CChildFrame::closing, this, [this](CChildFrame* frame) {
        // The document goes with its window.
        frame->document()->deleteLater();
        QTimer::singleShot(0, this, &CMainFrame::updateTitle);
    });
    child->show();
    child->fitToPicture(workspace_->viewport()->size());
    workspace_->setActiveSubWindow(child);
    child->view()->setFocus();
    updateActions();
    return child;
}

void CMainFrame::connectDocument(CQuillonaireDoc* document)
{
    connect(document, &CQuillonaireDoc::changed, this, [this, document] {
        if (document == activeDocument())
            updateTitle();
    });
    connect(document, &CQuillonaireDoc::pathChanged, this, [this, document] {
        if (document == activeDocument())
            updateTitle();
    });
}

void CMainFrame::childActivated(QMdiSubWindow*) { updateTitle(); }

void CMainFrame::updateTitle()
{
    // "name - Quillonaire", marked while the document has unsaved changes.
    const CQuillonaireDoc* document = activeDocument();
    setWindowTitle(document ? document->title() + QStringLiteral("[*] - Quillonaire") : QStringLiteral("Quillonaire"));
    setWindowModified(document && document->data().isModified());
    updateActions();
}

bool CMainFrame::closeAllDocuments()
{
    // Ask each modified document first; nothing closes when one says Cancel.
    const std::vector<CChildFrame*> children = childFrames();
    for (CChildFrame* c : children)
        if (!c->document()->canClose())
            return false;
    for (CChildFrame* c : children)
        c->closeWithoutAsking();
    updateActions();
    return true;
}

void CMainFrame::updateRecentFileMenu()
{
    for (QAction* a : recentFileActions_)
        delete a;
    recentFileActions_.clear();
    const RecentFileList* list = app_.recentFiles();
    if (!list || !list->hasEntries()) {
        // One greyed entry says where the list would be.
        auto* placeholder = new QAction(tr("Recent File"), this);
        placeholder->setEnabled(false);
        fileMenu_->insertAction(recentFilesEnd_, placeholder);
        recentFileActions_.push_back(placeholder);
        return;
    }
    for (int i = 0; i < int(list->entries().size()); ++i) {
        const std::string& path = list->entries()[size_t(i)];
        QString text = qtPath(RecentFileList::displayName(path));
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(text), this);
        a->setStatusTip(qtPath(path));
        connect(a, &QAction::triggered, this, [this, i] { app_.openRecentFile(i); });
        fileMenu_->insertAction(recentFilesEnd_, a);
        recentFileActions_.push_back(a);
    }
}

void CMainFrame::restoreWindowState()
{
    SettingsStore& store = app_.settings();
    tools_.set(toolFromNumber(store.read(settings::kCurrentTool)));
    const QByteArray bars = QByteArray::fromBase64(QByteArray::fromStdString(store.read(settings::kBarState)));
    if (!bars.isEmpty())
        restoreState(bars);
}

void CMainFrame::saveWindowState()
{
    SettingsStore& store = app_.settings();
    store.write(settings::kMainFramePlacement, formatPlacement(placementOf(*this)));
    store.write(settings::kBarState, saveState().toBase64().toStdString());
    store.write(settings::kCurrentTool, int(tools_.current()));
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop is over, so that the source is not kept waiting.
    QTimer::singleShot(0, this, [this, files] { app_.openFiles(files); });
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // While a long operation runs, a close request stops it first; the
    // request comes back once the operation has ended.
    if (!appProgress().requestClose()) {
        event->ignore();
        QTimer::singleShot(50, this, &QWidget::close);
        return;
    }
    // Written before the documents are asked, so a Cancel there keeps them.
    saveWindowState();
    if (!closeAllDocuments()) {
        event->ignore();
        return;
    }
    event->accept();
}

void CMainFrame::fileOpen() { app_.fileOpen(); }

void CMainFrame::fileClose()
{
    if (CChildFrame* child = activeChild())
        child->close();
}

void CMainFrame::fileSave()
{
    if (CQuillonaireDoc* d = activeDocument())
        d->save();
    updateActions();
}

void CMainFrame::fileSaveAs()
{
    if (CQuillonaireDoc* d = activeDocument())
        d->saveAs();
    updateActions();
}

void CMainFrame::fileSaveCopyAs()
{
    if (CQuillonaireDoc* d = activeDocument())
        d->saveCopyAs();
    updateActions();
}

void CMainFrame::editUndo()
{
    if (CQuillonaireDoc* d = activeDocument())
        d->data().undoOrRedo();
    updateActions();
}

void CMainFrame::viewZoomIn()
{
    if (CQuillonaireView* v = activeView())
        v->zoomIn();
    updateActions();
}

void CMainFrame::viewZoomOut()
{
    if (CQuillonaireView* v = activeView())
        v->zoomOut();
    updateActions();
}

void CMainFrame::viewShowCurrentFrameOnly()
{
    if (CQuillonaireView* v = activeView())
        v->setShowCurrentFrameOnly(!v->showCurrentFrameOnly());
    updateActions();
}

void CMainFrame::viewHideSelectionEdges()
{
    if (CQuillonaireView* v = activeView())
        v->setShowSelectionEdges(!v->showSelectionEdges());
    updateActions();
}

void CMainFrame::animationStepForward()
{
    if (CQuillonaireDoc* d = activeDocument())
        d->data().nextFrame();
}

void CMainFrame::animationStepBackward()
{
    if (CQuillonaireDoc* d = activeDocument())
        d->data().previousFrame();
}

void CMainFrame::helpAbout() { app_.showAboutBox(); }

} // namespace quill::app
