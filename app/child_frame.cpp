#include "app/child_frame.h"

#include <QCloseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/document.h"
#include "app/image_view.h"
#include "app/info_bar.h"

namespace quill::app {

namespace {
constexpr int kMargin = 8; // window colour around a picture that fits
} // namespace

CChildFrame::CChildFrame(CQuillonaireDoc* document, const ToolChoice* tools, QWidget* parent)
    : QMdiSubWindow(parent), document_(document)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    infoBar_ = new InfoBar(body);
    view_ = new CQuillonaireView(document, tools, body);
    layout->addWidget(infoBar_);
    layout->addWidget(view_, 1);
    connect(infoBar_->zoomInAction(), &QAction::triggered, view_, &CQuillonaireView::zoomIn);
    connect(infoBar_->zoomOutAction(), &QAction::triggered, view_, &CQuillonaireView::zoomOut);
    connect(view_, &CQuillonaireView::infoChanged, this, &CChildFrame::updateInfoBar);
    updateInfoBar();
    setWidget(body);
    setFocusProxy(view_);

    connect(document_, &CQuillonaireDoc::pathChanged, this, &CChildFrame::updateTitle);
    connect(document_, &CQuillonaireDoc::changed, this, [this](const DocumentChange& change) {
        if (change.has(DocumentChange::Modified))
            setWindowModified(document_->data().isModified());
    });
    updateTitle();
}

void CChildFrame::updateTitle()
{
    setWindowTitle(document_->title() + QStringLiteral("[*]"));
    setWindowModified(document_->data().isModified());
}

void CChildFrame::updateInfoBar()
{
    const CQuillonaireView::Info i = view_->info();
    infoBar_->setImageInfo(i.width, i.height, i.colorMode, i.zoom, i.frameIndex, i.frameCount);
    infoBar_->setZoomEnabled(view_->canZoomIn(), view_->canZoomOut());
}

void CChildFrame::fitToPicture(QSize area)
{
    // What the window adds around the view's viewport: borders, title, bars.
    layout()->activate();
    widget()->layout()->activate();
    const QSize viewport = view_->viewport()->size();
    // A margin shows the line and the shadow around the picture.
    const QSize margin(2 * kMargin, 2 * kMargin);
    const QSize chrome = size() - viewport + margin;
    const QSize picture = view_->fitInto((area - chrome).expandedTo(QSize(1, 1)));
    // Grow or shrink so that the picture fills the viewport exactly, but
    // never beyond the workspace; at least as wide as the information bar,
    // with the picture centred in the extra room.
    const int barWidth = infoBar_->sizeHint().width() + (width() - widget()->width());
    QSize target = picture + chrome;
    target.setWidth(std::max(target.width(), barWidth));
    resize(target.boundedTo(area).expandedTo(minimumSizeHint()));
}

void CChildFrame::closeWithoutAsking()
{
    asked_ = true;
    close();
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    if (!asked_ && !document_->canClose()) {
        event->ignore();
        return;
    }
    asked_ = true;
    Q_EMIT closing(this);
    QMdiSubWindow::closeEvent(event);
}

} // namespace quill::app
