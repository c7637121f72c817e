// CMainFrame: the program's main window. A workspace of document windows
// (QMdiArea), the menus and their shortcuts, the toolbar and the status bar.
//
// Every action is made in createActions(); every enabled and checked state
// is derived in one place, updateActions(), from the active document and
// view (through edit/'s enable rules where a command has one). Commands
// whose work is not built yet are shown, disabled, with the rule they will
// follow named beside them.
#pragma once

#include <QMainWindow>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/tool_choice.h"
#include "edit/commands.h"

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QTimer;
class QToolBar;

namespace quill::app {

class CChildFrame;
class CQuillonaireApp;
class CQuillonaireDoc;
class CQuillonaireView;
class CStatusBar;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CQuillonaireApp& app);
    ~CMainFrame() override;

    QMdiArea* workspace() const { return workspace_; }
    ToolChoice& tools() { return tools_; }
    CStatusBar* statusPanes() const { return status_; }
    QToolBar* toolBar() const { return toolBar_; }

    // The active document window, its document and view; null without one.
    CChildFrame* activeChild() const;
    CQuillonaireDoc* activeDocument() const;
    CQuillonaireView* activeView() const;
    std::vector<CChildFrame*> childFrames() const;

    // A new window on a document just opened or made, sized to its picture.
    CChildFrame* addDocumentWindow(CQuillonaireDoc* document);

    // Asks every modified document whether to save it; closes them all
    // unless one answer was Cancel (or a document is busy). True when all closed.
    bool closeAllDocuments();

    // Every enabled and checked state, and the Undo item's text.
    void updateActions();

    // The actions by their menu text without "&" (for tests and the toolbar).
    QAction* action(const QString& plainText) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();

    QAction* makeAction(const QString& text, const QKeySequence& shortcut = {});
    // An action bound to a document command's enable rule, run by `handler`.
    QAction* documentAction(const QString& text, edit::Command command, void (CMainFrame::*handler)(),
                            const QKeySequence& shortcut = {});
    // An action of a command not built yet: shown, always disabled, with
    // the enable rule it will follow once its work is wired (when edit/ has one).
    QAction* notBuiltYet(const QString& text, const QKeySequence& shortcut = {});
    QAction* notBuiltYet(const QString& text, edit::Command rule, const QKeySequence& shortcut = {});

    void fileOpen();
    void fileClose();
    void fileSave();
    void fileSaveAs();
    void fileSaveCopyAs();
    void filePrint();
    void filePrintPreview();
    void filePrintSetup();
    void preferencesJpeg();
    void preferencesGif();
    void preferencesPng();
    void preferencesGeneralSettings();
    void editUndo();
    void viewZoomIn();
    void viewZoomOut();
    void viewShowCurrentFrameOnly();
    void viewHideSelectionEdges();
    void animationStepForward();
    void animationStepBackward();
    void helpAbout();

    void updateRecentFileMenu();
    // The window placement, the bars and the current tool, for the next start.
    void saveWindowState();
    void restoreWindowState();
    void childActivated(QMdiSubWindow* window);
    void updateTitle();
    void updateToolButtons();
    // Clears the pointer's position and colour once the pointer is over no view.
    void checkPointer();
    void connectDocument(CQuillonaireDoc* document);

    CQuillonaireApp& app_;
    QMdiArea* workspace_ = nullptr;
    CStatusBar* status_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    ToolChoice tools_;
    std::vector<std::pair<QAction*, Tool>> toolActions_;
    QTimer* pointerCheck_ = nullptr;
    std::unique_ptr<QPrinter> printer_;

    struct RuledAction {
        QAction* action;
        edit::Command command;
    };
    std::vector<RuledAction> documentActions_;
    struct PendingAction {
        QAction* action;
        std::optional<edit::Command> rule;
    };
    std::vector<PendingAction> notBuilt_;
    std::vector<QAction*> allActions_;

    QAction* undo_ = nullptr;
    QAction* zoomIn_ = nullptr;
    QAction* zoomOut_ = nullptr;
    QAction* showCurrentFrameOnly_ = nullptr;
    QAction* hideSelectionEdges_ = nullptr;
    QAction* closeAll_ = nullptr;
    QAction* close_ = nullptr;
    QAction* cascade_ = nullptr;
    QAction* tile_ = nullptr;
    QAction* nextWindow_ = nullptr;
    QAction* previousWindow_ = nullptr;
    QAction* photoCd_ = nullptr;
    QAction* showStatusBar_ = nullptr;

    QMenu* fileMenu_ = nullptr;
    QAction* recentFilesEnd_ = nullptr; // the separator after the recent files
    std::vector<QAction*> recentFileActions_;
    QMenu* preferencesMenu_ = nullptr;
    QMenu* windowMenu_ = nullptr;
};

} // namespace quill::app
