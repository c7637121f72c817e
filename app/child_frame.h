// CChildFrame: a document window inside the main frame's workspace. It
// holds the information bar on top and the view below, carries the
// document's title (marked while there are unsaved changes), sizes itself
// to the picture when it first shows, and asks the document before it
// closes (each document has one window).
#pragma once

#include <QMdiSubWindow>

namespace quill::app {

class CQuillonaireDoc;
class CQuillonaireView;
class InfoBar;
class ToolChoice;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CChildFrame(CQuillonaireDoc* document, const ToolChoice* tools, QWidget* parent = nullptr);

    CQuillonaireDoc* document() const { return document_; }
    CQuillonaireView* view() const { return view_; }
    InfoBar* infoBar() const { return infoBar_; }

    // The first showing: picks the zoom at which the whole picture fits
    // into `area` (the workspace) with this window's borders, then sizes the
    // window to show the picture exactly.
    void fitToPicture(QSize area);

    // Closes without asking (after the document was asked already).
    void closeWithoutAsking();

Q_SIGNALS:
    // About to close for good; the document may go when it was the last.
    void closing(quill::app::CChildFrame* frame);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateTitle();
    void updateInfoBar();

    CQuillonaireDoc* document_;
    InfoBar* infoBar_;
    CQuillonaireView* view_;
    bool asked_ = false;
};

} // namespace quill::app
