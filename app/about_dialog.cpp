/*
 * Builds the About box and the clickable link labels it uses. A LinkLabel draws its text
 * underlined in blue and hands its URL to the desktop on a left click or on Space, Return or
 * Enter. It turns purple once the desktop reports that it opened the URL. AboutDialog places the
 * picture beside a column holding the name, version, blurb and a grid of three captioned links,
 * and closes on OK.
 */
#include "app/about_dialog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_icon.h"

namespace quill::app {

namespace {
const QColor kUnvisited(0, 0, 255);
const QColor kVisited(128, 0, 128);
} // namespace

LinkLabel::LinkLabel(const QString& text, const QUrl& target, QWidget* parent) : QLabel(text, parent), target_(target)
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    // Tab focus lets the keyboard reach a link, while a mouse click does not move focus onto it.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(target.toDisplayString());
    updateColour();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // The button must be released inside the label, so pressing and then dragging off the label
    // cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        follow();
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        follow();
    else
        QLabel::keyPressEvent(event);
}

void LinkLabel::follow()
{
    // Only a link the desktop could open counts as followed.
    if (QDesktopServices::openUrl(target_)) {
        followed_ = true;
        updateColour();
    }
}

void LinkLabel::updateColour()
{
    QPalette p = palette();
    // WindowText is the palette role QLabel draws its text with, so only the text colour changes
    // and the underlined font stays.
    p.setColor(QPalette::WindowText, followed_ ? kVisited : kUnvisited);
    setPalette(p);
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About Quillonaire"));

    auto* picture = new QLabel(this);
    picture->setPixmap(appPicture(96));
    picture->setAlignment(Qt::AlignTop);

    auto* name = new QLabel(tr("<b><big>Quillonaire</big></b> %1").arg(QStringLiteral(QUILL_VERSION)), this);
    auto* blurb = new QLabel(tr("A viewer and editor for raster images and animated GIFs.\n"
                                "Copyright \u00a9 Fernhook Software."),
                             this);
    // The readme is looked up next to the executable, not in the current working directory.
    const QString readme = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Readme.txt"));
    auto* web = new LinkLabel(QStringLiteral("www.fernhook.example"), QUrl(QStringLiteral("https://www.fernhook.example/")),
                              this);
    auto* mail = new LinkLabel(QStringLiteral("support@fernhook.example"),
                               QUrl(QStringLiteral("mailto:support@fernhook.example")), this);
    auto* readmeLink = new LinkLabel(tr("Readme.txt"), QUrl::fromLocalFile(readme), this);

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(blurb);
    text->addSpacing(8);
    auto* links = new QGridLayout;
    links->addWidget(new QLabel(tr("Web site:"), this), 0, 0);
    links->addWidget(web, 0, 1);
    links->addWidget(new QLabel(tr("Support:"), this), 1, 0);
    links->addWidget(mail, 1, 1);
    links->addWidget(new QLabel(tr("Read me:"), this), 2, 0);
    links->addWidget(readmeLink, 2, 1);
    // The link column takes all spare width, which keeps the captions in column 0 at their natural
    // width.
    links->setColumnStretch(1, 1);
    text->addLayout(links);
    text->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(12);
    top->addLayout(text, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // The dialog's size is fixed to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Focus starts on OK, so Return closes the box rather than following one of the links.
    buttons->button(QDialogButtonBox::Ok)->setFocus();
}

} // namespace quill::app
