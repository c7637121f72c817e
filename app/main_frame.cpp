/*
 * Runs the main window. Document windows live as sub-windows of a QMdiArea. Every command is a
 * QAction built once and then placed on the toolbar and in the menus by looking it up through its
 * text, with mnemonics and shortcut text removed. The actions do not keep their own enabled and
 * checked states current. Instead, updateActions recomputes them from the active document and view
 * whenever a menu opens, a command runs or a view reports new information. Bar state and the
 * current tool are read from the settings store at construction. They are written back, with the
 * placement, when the window closes, before any document is asked to close.
 */
#include "app/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMimeData>
#include <QMdiArea>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <QToolBar>

#include "app/child_frame.h"
#include "app/document.h"
#include "app/general_settings_dialog.h"
#include "app/icons.h"
#include "app/image_view.h"
#include "app/printing.h"
#include "app/status_bar.h"
#include "app/qt_text.h"
#include "app/quillonaire_app.h"
#include "app/window_placement.h"
#include "core/progress.h"
#include "formats/export_options.h"

namespace quill::app {

namespace {

// Removes every '&' and everything from the first tab on, so "Save &As...\tCtrl+Shift+S" becomes
// "Save As..."; action() compares texts in this form.
QString plain(QString text)
{
    text.remove(QLatin1Char('&'));
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

// "&Undo Crop" or "&Redo Crop"; "&Undo" when there is nothing to undo.
QString undoText(const UndoAction& undo)
{
    // An empty name means no undo step is available, so only the bare verb shows.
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
    // Activating another window retitles the frame, and updateTitle then refreshes the actions.
    connect(workspace_, &QMdiArea::subWindowActivated, this, &CMainFrame::childActivated);

    status_ = new CStatusBar(this);
    setStatusBar(status_);
    // The order matters. createActions needs workspace_ and status_ for its connections.
    // createToolBar and createMenus find actions by their text, so they must come after it, and
    // the View menu takes toolBar_'s toggle action. restoreWindowState runs once the toolbar
    // exists, so the stored bar state can find it by its object name.
    createActions();
    createToolBar();
    createMenus();
    setAcceptDrops(true);
    // The pointer's position and colour go when the pointer is over no view
    // (checked while they show).
    pointerCheck_ = new QTimer(this);
    // The check runs every 250 ms, and only while point information shows: a view's
    // pointerOverImage starts it and checkPointer stops it.
    pointerCheck_->setInterval(250);
    connect(pointerCheck_, &QTimer::timeout, this, &CMainFrame::checkPointer);
    connect(&tools_, &ToolChoice::changed, this, &CMainFrame::updateToolButtons);
    restoreWindowState();
    updateActions();
}

CMainFrame::~CMainFrame()
{
    // The windows go first, while the slots they signal still exist.
    disconnect(workspace_, nullptr, this, nullptr);
    // Destroying the sub-windows here, inside CMainFrame's destructor, runs their teardown while
    // the frame's members are still alive; the disconnect above keeps workspace activation signals
    // from calling childActivated during it.
    delete workspace_;
}

// Every action is owned by the frame and recorded in allActions_, the list that action() searches;
// an empty shortcut leaves the action without one.
QAction* CMainFrame::makeAction(const QString& text, const QKeySequence& shortcut)
{
    auto* a = new QAction(text, this);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    allActions_.push_back(a);
    return a;
}

// The command becomes the action's rule: updateActions enables the action only while a document is
// active and edit::isEnabled allows that command on its data.
QAction* CMainFrame::documentAction(const QString& text, edit::Command command, void (CMainFrame::*handler)(),
                                    const QKeySequence& shortcut)
{
    QAction* a = makeAction(text, shortcut);
    documentActions_.push_back({a, command});
    connect(a, &QAction::triggered, this, handler);
    return a;
}

// Such an action is disabled here and again on every updateActions pass, whatever its rule, yet it
// still takes its place in a menu or on the toolbar.
QAction* CMainFrame::notBuiltYet(const QString& text, const QKeySequence& shortcut)
{
    QAction* a = makeAction(text, shortcut);
    a->setEnabled(false);
    notBuilt_.push_back({a, std::nullopt});
    return a;
}

QAction* CMainFrame::notBuiltYet(const QString& text, edit::Command rule, const QKeySequence& shortcut)
{
    // Attaches the rule to the entry that the call above has just appended to notBuilt_.
    QAction* a = notBuiltYet(text, shortcut);
    notBuilt_.back().rule = rule;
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
    // The true or false result of closeAllDocuments is not needed for a menu command.
    connect(closeAll_, &QAction::triggered, this, [this] { closeAllDocuments(); });
    documentAction(tr("&Save"), edit::Command::Save, &CMainFrame::fileSave, QKeySequence::Save);
    documentAction(tr("Save &As..."), edit::Command::Save, &CMainFrame::fileSaveAs, QKeySequence::SaveAs);
    documentAction(tr("Save a Cop&y As..."), edit::Command::Save, &CMainFrame::fileSaveCopyAs);
    documentAction(tr("&Print..."), edit::Command::Save, &CMainFrame::filePrint, QKeySequence::Print);
    documentAction(tr("Print Pre&view"), edit::Command::Save, &CMainFrame::filePrintPreview);
    QAction* printSetup = makeAction(tr("P&rint Setup..."));
    connect(printSetup, &QAction::triggered, this, &CMainFrame::filePrintSetup);
    QAction* jpeg = makeAction(tr("&JPEG..."));
    connect(jpeg, &QAction::triggered, this, &CMainFrame::preferencesJpeg);
    QAction* gif = makeAction(tr("&GIF..."));
    connect(gif, &QAction::triggered, this, &CMainFrame::preferencesGif);
    QAction* png = makeAction(tr("&PNG..."));
    connect(png, &QAction::triggered, this, &CMainFrame::preferencesPng);
    QAction* general = makeAction(tr("Ge&neral Settings..."));
    connect(general, &QAction::triggered, this, &CMainFrame::preferencesGeneralSettings);
    QAction* exit = makeAction(tr("E&xit"), QKeySequence::Quit);
    // Exit closes the main window, so it passes through closeEvent and its questions like any
    // other close.
    connect(exit, &QAction::triggered, this, &QWidget::close);

    undo_ = documentAction(tr("&Undo"), edit::Command::Undo, &CMainFrame::editUndo, QKeySequence::Undo);

    zoomIn_ = makeAction(tr("Zoom &In"), QKeySequence(Qt::CTRL | Qt::Key_Plus));
    // Replaces the single shortcut so that Ctrl with the unshifted '=' key zooms in as well as
    // Ctrl++.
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
    // The Window commands go straight to QMdiArea slots; updateActions enables them only while a
    // sub-window exists.
    connect(cascade_, &QAction::triggered, workspace_, &QMdiArea::cascadeSubWindows);
    tile_ = makeAction(tr("&Tile"));
    connect(tile_, &QAction::triggered, workspace_, &QMdiArea::tileSubWindows);
    nextWindow_ = makeAction(tr("Ne&xt"), QKeySequence::NextChild);
    connect(nextWindow_, &QAction::triggered, workspace_, &QMdiArea::activateNextSubWindow);
    previousWindow_ = makeAction(tr("Pre&vious"), QKeySequence::PreviousChild);
    connect(previousWindow_, &QAction::triggered, workspace_, &QMdiArea::activatePreviousSubWindow);

    QAction* about = makeAction(tr("&About Quillonaire..."));
    connect(about, &QAction::triggered, this, &CMainFrame::helpAbout);

    // On the toolbar as well as in the menus, not built yet: New Image, the
    // clipboard, playback.
    notBuiltYet(tr("&New..."), QKeySequence::New);
    // These entries, with New above, must exist before createToolBar runs, because its buttons
    // look them up by text.
    notBuiltYet(tr("Cu&t"), edit::Command::Cut, QKeySequence::Cut);
    notBuiltYet(tr("&Copy"), edit::Command::Copy, QKeySequence::Copy);
    notBuiltYet(tr("&Paste"), edit::Command::Paste, QKeySequence::Paste);
    notBuiltYet(tr("&Play"), QKeySequence(Qt::CTRL | Qt::Key_Up));
    notBuiltYet(tr("S&top"), QKeySequence(Qt::Key_Space));

    showStatusBar_ = makeAction(tr("&Status Bar"));
    showStatusBar_->setCheckable(true);
    showStatusBar_->setChecked(true);
    // The check drives the status bar's visibility through toggled, and it starts checked.
    connect(showStatusBar_, &QAction::toggled, status_, &QWidget::setVisible);
}

void CMainFrame::createToolBar()
{
    toolBar_ = new QToolBar(tr("Toolbar"), this);
    toolBar_->setObjectName(QStringLiteral("Toolbar")); // names its place in the stored bar state
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
    addToolBar(Qt::TopToolBarArea, toolBar_);
    auto button = [this](const char* text, Glyph glyph) {
        // The text must be the same source string that createActions used, so tr yields the same
        // translation and plain() lets the lookup ignore mnemonics.
        QAction* a = action(plain(tr(text)));
        a->setIcon(glyphIcon(glyph));
        toolBar_->addAction(a);
    };
    button("&New...", Glyph::New);
    button("&Open...", Glyph::Open);
    button("&Save", Glyph::Save);
    button("&Print...", Glyph::Print);
    toolBar_->addSeparator();
    button("Cu&t", Glyph::Cut);
    button("&Copy", Glyph::Copy);
    button("&Paste", Glyph::Paste);
    toolBar_->addSeparator();
    button("&Play", Glyph::Play);
    button("S&top", Glyph::Stop);
    button("Step &Backward", Glyph::StepBackward);
    button("Step &Forward", Glyph::StepForward);
    toolBar_->addSeparator();
    // The five mouse tools: check buttons, at most one down.
    const std::pair<Tool, std::pair<const char*, Glyph>> tools[] = {
        {Tool::MagicWand, {"Magic Wand", Glyph::MagicWand}},
        {Tool::RectSelection, {"Rectangular Selection", Glyph::RectSelection}},
        {Tool::FreeScroll, {"Free Scroll", Glyph::FreeScroll}},
        {Tool::Zoom, {"Zoom", Glyph::Zoom}},
        {Tool::Move, {"Move", Glyph::Move}},
    };
    // Tool buttons are not kept in allActions_. Their check state is set only by updateToolButtons
    // from tools_.current(), which also runs on ToolChoice::changed. A click therefore chooses a
    // tool rather than toggling a flag.
    for (const auto& [tool, look] : tools) {
        QAction* a = toolBar_->addAction(glyphIcon(look.second), tr(look.first));
        a->setCheckable(true);
        a->setToolTip(tr(look.first));
        // The binding is copied into the capture because a structured binding cannot be captured
        // directly before C++20.
        connect(a, &QAction::triggered, this, [this, tool = tool] { tools_.choose(tool); });
        // The tool stored beside each action lets updateToolButtons match the buttons to the
        // current choice.
        toolActions_.push_back({a, tool});
    }
    updateToolButtons();
}

void CMainFrame::updateToolButtons()
{
    for (const auto& [a, tool] : toolActions_)
        a->setChecked(tool == tools_.current());
}

void CMainFrame::checkPointer()
{
    // Nothing shows any more, so the timer has no work left.
    if (!status_->hasPointInfo()) {
        pointerCheck_->stop();
        return;
    }
    const QWidget* under = QApplication::widgetAt(QCursor::pos());
    // Walking up the parents counts the view's viewport and scroll bars, which are its children,
    // as being over the view.
    for (const QWidget* w = under; w; w = w->parentWidget())
        if (qobject_cast<const CQuillonaireView*>(w))
            return;
    // The pointer is over no view, so the position and colour go, and the timer stops until a view
    // reports again.
    status_->clearPointInfo();
    pointerCheck_->stop();
}

void CMainFrame::createMenus()
{
    // Looks up an action made by createActions; plain() makes the mnemonic in the text irrelevant.
    auto find = [this](const char* text) { return action(plain(tr(text))); };

    fileMenu_ = menuBar()->addMenu(tr("&File"));
    fileMenu_->addAction(find("&New..."));
    fileMenu_->addAction(find("&Open..."));
    // Entries made inline with notBuiltYet join allActions_ and notBuilt_ just like those from
    // createActions.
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
    fileMenu_->addAction(find("&Print..."));
    fileMenu_->addAction(find("Print Pre&view"));
    fileMenu_->addAction(find("P&rint Setup..."));
    fileMenu_->addSeparator();
    preferencesMenu_ = fileMenu_->addMenu(tr("Pr&eferences"));
    // PhotoCD has no reader: its entry exists but never shows.
    photoCd_ = notBuiltYet(tr("PhotoCD..."));
    photoCd_->setVisible(false);
    preferencesMenu_->addAction(photoCd_);
    preferencesMenu_->addAction(find("&JPEG..."));
    preferencesMenu_->addAction(find("&GIF..."));
    preferencesMenu_->addAction(find("&PNG..."));
    preferencesMenu_->addSeparator();
    preferencesMenu_->addAction(notBuiltYet(tr("&Register File Type...")));
    preferencesMenu_->addAction(find("Ge&neral Settings..."));
    fileMenu_->addSeparator();
    recentFilesEnd_ = fileMenu_->addSeparator(); // the recent files go before it
    fileMenu_->addAction(find("E&xit"));
    // The recent entries are rebuilt each time the File menu opens, so changes to the list show
    // without any other wiring.
    connect(fileMenu_, &QMenu::aboutToShow, this, &CMainFrame::updateRecentFileMenu);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addAction(undo_);
    edit->addSeparator();
    edit->addAction(find("Cu&t"));
    edit->addAction(find("&Copy"));
    edit->addAction(find("&Paste"));
    edit->addAction(notBuiltYet(tr("&Delete"), edit::Command::Delete, QKeySequence::Delete));
    edit->addSeparator();
    QMenu* select = edit->addMenu(tr("&Select"));
    select->addAction(notBuiltYet(tr("&All"), edit::Command::SelectAll, QKeySequence::SelectAll));
    select->addAction(notBuiltYet(tr("&None"), edit::Command::SelectNone, QKeySequence(Qt::CTRL | Qt::Key_D)));
    select->addAction(notBuiltYet(tr("&Inverse"), edit::Command::SelectInverse));
    select->addSeparator();
    select->addAction(notBuiltYet(tr("&Selection Option")));

    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addAction(toolBar_->toggleViewAction());
    view->addAction(showStatusBar_);
    view->addSeparator();
    view->addAction(zoomIn_);
    view->addAction(zoomOut_);
    view->addSeparator();
    view->addAction(hideSelectionEdges_);
    view->addAction(showCurrentFrameOnly_);

    QMenu* image = menuBar()->addMenu(tr("&Image"));
    image->addAction(notBuiltYet(tr("&Image..."), edit::Command::ResizeImage));
    image->addAction(notBuiltYet(tr("C&anvas..."), edit::Command::CanvasSize));
    image->addAction(notBuiltYet(tr("Cr&op"), edit::Command::Crop));
    image->addSeparator();
    QMenu* flip = image->addMenu(tr("&Flip"));
    flip->addAction(notBuiltYet(tr("&Horizontal"), edit::Command::FlipHorizontal));
    flip->addAction(notBuiltYet(tr("&Vertical"), edit::Command::FlipVertical));
    QMenu* rotate = image->addMenu(tr("&Rotate"));
    rotate->addAction(notBuiltYet(tr("&90 °"), edit::Command::Rotate90));
    rotate->addAction(notBuiltYet(tr("&180 °"), edit::Command::Rotate180));
    rotate->addAction(notBuiltYet(tr("&270 °"), edit::Command::Rotate270));
    rotate->addAction(notBuiltYet(tr("&Arbitrary..."), edit::Command::RotateArbitrary));
    image->addSeparator();
    image->addAction(notBuiltYet(tr("Add &Text..."), edit::Command::AddText));
    image->addAction(notBuiltYet(tr("Add Drop &Shadow..."), edit::Command::AddDropShadow));
    QMenu* fill = image->addMenu(tr("Fi&ll"));
    fill->addAction(notBuiltYet(tr("&Define Pattern"), edit::Command::DefinePattern));
    fill->addAction(notBuiltYet(tr("Use &Pattern"), edit::Command::UsePattern));
    fill->addAction(notBuiltYet(tr("Use &Color..."), edit::Command::UseColor));

    QMenu* colors = menuBar()->addMenu(tr("&Colors"));
    colors->addAction(notBuiltYet(tr("&RGB Full Color (24 bit)"), edit::Command::FullColor));
    colors->addAction(notBuiltYet(tr("&Grayscale (8 bit)"), edit::Command::Grayscale));
    colors->addAction(notBuiltYet(tr("&Indexed Color..."), edit::Command::IndexedColor));
    colors->addAction(notBuiltYet(tr("&Bitmap... (1 bit)"), edit::Command::Bitmap));
    colors->addSeparator();
    colors->addAction(notBuiltYet(tr("In&vert Colors"), edit::Command::InvertColors));
    colors->addAction(notBuiltYet(tr("Brightness && &Contrast..."), edit::Command::BrightnessContrast));
    colors->addAction(notBuiltYet(tr("&Transparency..."), edit::Command::Transparency));
    colors->addSeparator();
    colors->addAction(notBuiltYet(tr("&Edit Color Palette..."), edit::Command::EditColorPalette));
    colors->addAction(notBuiltYet(tr("&Save Color Palette..."), edit::Command::SaveColorPalette));
    colors->addAction(notBuiltYet(tr("Remove &Unused Colors"), edit::Command::RemoveUnusedColors));
    colors->addAction(notBuiltYet(tr("C&ount Colors"), edit::Command::CountColors));

    QMenu* filters = menuBar()->addMenu(tr("F&ilters"));
    filters->addAction(notBuiltYet(tr("&Blur"), edit::Command::Blur));
    filters->addAction(notBuiltYet(tr("Blur &More"), edit::Command::BlurMore));
    filters->addAction(notBuiltYet(tr("&Sharpen"), edit::Command::Sharpen));
    filters->addAction(notBuiltYet(tr("Sharpen M&ore"), edit::Command::SharpenMore));
    filters->addSeparator();
    filters->addAction(notBuiltYet(tr("&Emboss..."), edit::Command::Emboss));

    QMenu* animation = menuBar()->addMenu(tr("&Animation"));
    animation->addAction(find("&Play"));
    animation->addAction(find("S&top"));
    animation->addAction(find("Step &Forward"));
    animation->addAction(find("Step &Backward"));
    animation->addSeparator();
    animation->addAction(notBuiltYet(tr("&New Frame"), edit::Command::NewFrame));
    animation->addAction(notBuiltYet(tr("&Insert File..."), edit::Command::InsertFile));
    animation->addAction(notBuiltYet(tr("&Remove Frames"), edit::Command::RemoveFrames));
    animation->addAction(notBuiltYet(tr("Create &Duplicates..."), edit::Command::CreateDuplicates));
    animation->addSeparator();
    animation->addAction(notBuiltYet(tr("E&xpand"), edit::Command::ExpandFrames));
    animation->addAction(notBuiltYet(tr("&Optimize..."), edit::Command::Optimize));
    animation->addAction(notBuiltYet(tr("Change &Loop Count..."), edit::Command::LoopCount));
    animation->addSeparator();
    animation->addAction(notBuiltYet(tr("&Animation Properties")));

    windowMenu_ = menuBar()->addMenu(tr("&Window"));
    // The Window menu is rebuilt every time it opens. clear() deletes the per-window entries the
    // menu owns, while the shared commands, owned by the frame, survive and are added back.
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
            // Removes the "[*]" placeholder for the modified mark from the entry's text.
            const QString title = w->windowTitle().replace(QStringLiteral("[*]"), QString());
            // Only the first nine windows get a digit mnemonic, &1 to &9.
            QAction* a = windowMenu_->addAction((i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QString()) + title);
            a->setCheckable(true);
            a->setChecked(w == workspace_->activeSubWindow());
            // The window pointer is captured, and the action lives only until the menu next opens.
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
    // A linear search in creation order: the first action whose plain text matches wins, and
    // nullptr comes back when none does.
    for (QAction* a : allActions_)
        if (plain(a->text()) == plainText)
            return a;
    return nullptr;
}

CChildFrame* CMainFrame::activeChild() const
{
    // Null when no sub-window is active or the active one is not a CChildFrame.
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
    // Keeps the workspace's order and skips sub-windows of any other type.
    for (QMdiSubWindow* w : workspace_->subWindowList())
        if (auto* c = qobject_cast<CChildFrame*>(w))
            out.push_back(c);
    return out;
}

void CMainFrame::updateActions()
{
    CQuillonaireDoc* document = activeDocument();
    CQuillonaireView* view = activeView();
    // True when no long operation is running; only Close All depends on this.
    const bool idle = appProgress().depth() == 0;

    // An action with a rule needs an active document whose data allows the command.
    for (const RuledAction& r : documentActions_)
        r.action->setEnabled(document && edit::isEnabled(document->data(), r.command));
    // Shown, not yet enabled: wiring one is documentAction(text, rule, handler).
    for (const PendingAction& p : notBuilt_)
        p.action->setEnabled(false);

    // Without a document, the default UndoAction has an empty name, which gives the plain "&Undo"
    // text.
    const UndoAction undo = document ? document->data().undoAction() : UndoAction{};
    undo_->setText(undoText(undo));

    close_->setEnabled(document && edit::isEnabled(document->data(), edit::Command::Close));
    // Close All waits while a long operation runs, and it needs at least one window.
    closeAll_->setEnabled(idle && !workspace_->subWindowList().isEmpty());
    zoomIn_->setEnabled(view && view->canZoomIn());
    zoomOut_->setEnabled(view && view->canZoomOut());
    // Showing only the current frame matters only for documents with more than one frame.
    showCurrentFrameOnly_->setEnabled(document && document->data().frameCount() > 1);
    showCurrentFrameOnly_->setChecked(view && view->showCurrentFrameOnly());
    hideSelectionEdges_->setEnabled(view != nullptr);
    // The action reads Hide, so it is checked while the view shows no edges.
    hideSelectionEdges_->setChecked(view && !view->showSelectionEdges());
    const bool windows = !workspace_->subWindowList().isEmpty();
    // The four window commands share one rule: at least one sub-window must exist.
    for (QAction* a : {cascade_, tile_, nextWindow_, previousWindow_})
        a->setEnabled(windows);
}

CChildFrame* CMainFrame::addDocumentWindow(CQuillonaireDoc* document)
{
    // All views share tools_, the choice that the toolbar buttons set.
    auto* child = new CChildFrame(document, &tools_, workspace_);
    workspace_->addSubWindow(child);
    connectDocument(document);
    // A view reporting new information refreshes all actions, among them Zoom In and Zoom Out.
    connect(child->view(), &CQuillonaireView::infoChanged, this, &CMainFrame::updateActions);
    connect(child->view(), &CQuillonaireView::pointerOverImage, this, [this](int x, int y, LayerSample s) {
        // Point information appearing starts the check that clears it once the pointer is over no
        // view.
        status_->showPointInfo(x, y, s.red, s.green, s.blue, s.opacity);
        if (!pointerCheck_->isActive())
            pointerCheck_->start();
    });
    connect(child->view(), &CQuillonaireView::pointerOffImage, status_, &CStatusBar::clearPointInfo);
    connect(child, &CChildFrame::closing, this, [this](CChildFrame* frame) {
        // The document goes with its window.
        frame->document()->deleteLater();
        // Retitling waits one turn of the event loop, until this closing signal has been handled;
        // the document's deletion, queued above, is deferred the same way.
        QTimer::singleShot(0, this, &CMainFrame::updateTitle);
    });
    // The window is shown first, and fitToPicture then sizes it from the workspace's visible area.
    child->show();
    child->fitToPicture(workspace_->viewport()->size());
    workspace_->setActiveSubWindow(child);
    // Keyboard focus goes to the new view so its keys work at once.
    child->view()->setFocus();
    updateActions();
    return child;
}

void CMainFrame::connectDocument(CQuillonaireDoc* document)
{
    // Only the active document retitles the frame; any other one updates the title when its window
    // is activated, through childActivated.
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
    // Qt shows its modified mark in place of "[*]" while windowModified is set and drops the
    // placeholder otherwise, so "cat.gif[*] - Quillonaire" reads "cat.gif - Quillonaire" until the
    // first edit.
    setWindowTitle(document ? document->title() + QStringLiteral("[*] - Quillonaire") : QStringLiteral("Quillonaire"));
    setWindowModified(document && document->data().isModified());
    // The title follows activation and edits, so the actions are refreshed from the same place.
    updateActions();
}

bool CMainFrame::closeAllDocuments()
{
    // Ask each modified document first; nothing closes when one says Cancel.
    const std::vector<CChildFrame*> children = childFrames();
    for (CChildFrame* c : children)
        if (!c->document()->canClose())
            return false;
    // The windows close only after every document has agreed, and none of them asks again.
    for (CChildFrame* c : children)
        c->closeWithoutAsking();
    updateActions();
    return true;
}

void CMainFrame::updateRecentFileMenu()
{
    // Entries from the previous opening are deleted before the list is inserted again.
    for (QAction* a : recentFileActions_)
        delete a;
    recentFileActions_.clear();
    const RecentFileList* list = app_.recentFiles();
    if (!list || !list->hasEntries()) {
        // One greyed entry says where the list would be.
        auto* placeholder = new QAction(tr("Recent File"), this);
        placeholder->setEnabled(false);
        // The placeholder stands where the list goes, before the separator that ends it, and it is
        // deleted on the next opening like any other entry.
        fileMenu_->insertAction(recentFilesEnd_, placeholder);
        recentFileActions_.push_back(placeholder);
        return;
    }
    for (int i = 0; i < int(list->entries().size()); ++i) {
        const std::string& path = list->entries()[size_t(i)];
        QString text = qtPath(RecentFileList::displayName(path));
        // A '&' in a file name is doubled so that it shows instead of marking a mnemonic:
        // "a&b.png" becomes "a&&b.png".
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // Entries are numbered from 1 in list order, so the first one reads "&1 " followed by its
        // name.
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(text), this);
        a->setStatusTip(qtPath(path));
        // The entry refers to the list by position i, so openRecentFile(i) opens whatever is at
        // that position when it is clicked.
        connect(a, &QAction::triggered, this, [this, i] { app_.openRecentFile(i); });
        fileMenu_->insertAction(recentFilesEnd_, a);
        recentFileActions_.push_back(a);
    }
}

void CMainFrame::restoreWindowState()
{
    SettingsStore& store = app_.settings();
    // The tool is restored before the bar state; the toolbar already exists, so restoreState can
    // place it.
    tools_.set(toolFromNumber(store.read(settings::kCurrentTool)));
    const QByteArray bars = QByteArray::fromBase64(QByteArray::fromStdString(store.read(settings::kBarState)));
    // An empty stored value leaves the default bar layout.
    if (!bars.isEmpty())
        restoreState(bars);
}

void CMainFrame::saveWindowState()
{
    SettingsStore& store = app_.settings();
    // Three values are written: the placement, the toolbar state as base64 text and the current
    // tool as its number.
    store.write(settings::kMainFramePlacement, formatPlacement(placementOf(*this)));
    store.write(settings::kBarState, saveState().toBase64().toStdString());
    store.write(settings::kCurrentTool, int(tools_.current()));
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drag that carries URLs is accepted here; dropEvent keeps only the local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    // A drop with no local file is left unaccepted.
    if (files.isEmpty())
        return;
    // The drop is accepted before the files open, and the opening itself is queued.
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
        // close() is tried again every 50 ms until requestClose agrees.
        QTimer::singleShot(50, this, &QWidget::close);
        return;
    }
    // Written before the documents are asked, so a Cancel there keeps them.
    saveWindowState();
    // Cancel on any document keeps the program running; the window state has already been saved by
    // then.
    if (!closeAllDocuments()) {
        event->ignore();
        return;
    }
    event->accept();
}

void CMainFrame::fileOpen() { app_.fileOpen(); }

void CMainFrame::fileClose()
{
    // Nothing happens without an active window.
    if (CChildFrame* child = activeChild())
        child->close();
}

void CMainFrame::fileSave()
{
    if (CQuillonaireDoc* d = activeDocument())
        d->save();
    // Saving can change the modified state and what the commands allow, so the actions are
    // refreshed.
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

void CMainFrame::filePrint()
{
    CQuillonaireView* view = activeView();
    if (!view)
        return;
    // The printer is made on first use and then kept, so choices made in Print Setup and in
    // earlier dialogs carry over to later printing and previews.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer_.get(), this);
    dialog.setWindowTitle(tr("Print"));
    // What prints is the active view's picture, passed to printPicture.
    if (dialog.exec() == QDialog::Accepted)
        printPicture(*printer_, view->picture());
}

void CMainFrame::filePrintPreview()
{
    CQuillonaireView* view = activeView();
    if (!view)
        return;
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintPreviewDialog preview(printer_.get(), this);
    // A setting of two pages switches the preview to facing pages; the preview widget is reached
    // as a child of the dialog.
    if (app_.previewPages() == 2)
        if (auto* pages = preview.findChild<QPrintPreviewWidget*>())
            pages->setViewMode(QPrintPreviewWidget::FacingPagesView);
    // paintRequested asks for the pages each time the preview draws them, and each request prints
    // the captured view's picture again.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [view](QPrinter* printer) { printPicture(*printer, view->picture()); });
    preview.exec();
}

void CMainFrame::filePrintSetup()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Page settings go into the same kept printer that Print and Print Preview use.
    QPageSetupDialog dialog(printer_.get(), this);
    dialog.exec();
}

void CMainFrame::preferencesJpeg() { GetJpegExportOptions(nullptr, true); }

void CMainFrame::preferencesGif() { GetGifExportOptions(nullptr, true); }

void CMainFrame::preferencesPng() { GetPngExportOptions(nullptr, true); }

void CMainFrame::preferencesGeneralSettings()
{
    SettingsStore& store = app_.settings();
    // The dialog starts from the stored recent-file count and the current auto-play choice.
    const GeneralSettings values{int(store.read(settings::kMruFileCount)), app_.autoPlay()};
    const RecentFileList* list = app_.recentFiles();
    // Clearing the recent list goes through a callback to the application.
    GeneralSettingsDialog dialog(values, list && list->hasEntries(), [this] { app_.clearRecentFiles(); }, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const GeneralSettings chosen = dialog.values();
    // The chosen values are applied only when the dialog is accepted.
    app_.applyGeneralSettings(chosen.recentFileCount, chosen.autoPlay);
}

void CMainFrame::editUndo()
{
    // One command serves both cases: undoOrRedo does whichever step the data's undo action offers,
    // and updateActions then renames the entry.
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
    // The toggle starts from the view's state, not from the action's check, and updateActions then
    // sets the check to match.
    if (CQuillonaireView* v = activeView())
        v->setShowCurrentFrameOnly(!v->showCurrentFrameOnly());
    updateActions();
}

void CMainFrame::viewHideSelectionEdges()
{
    // The same pattern: the view's state is flipped and the check is derived again from it.
    if (CQuillonaireView* v = activeView())
        v->setShowSelectionEdges(!v->showSelectionEdges());
    updateActions();
}

void CMainFrame::animationStepForward()
{
    // Unlike the zoom commands, this handler does not call updateActions itself.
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
