/*
 * Collects engine messages in a modeless dialog. append turns a prefixed entry into a list row
 * with the icon of its severity, enables Clear and brings the window up, and clear empties the
 * list and disables the button again. severityIcon gives both the rows and the legend their icons,
 * so the two always match. Close only hides the dialog, so the rows stay until clear is called.
 */
#include "app/message_window.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/qt_text.h"
#include "core/result_code.h"

namespace quill::app {

namespace {

QIcon severityIcon(const QWidget* widget, Severity severity)
{
    // Note and Warning get their own icons; every other severity falls through to the critical
    // icon, which the legend labels Error.
    const QStyle::StandardPixmap kind = severity == Severity::Note      ? QStyle::SP_MessageBoxInformation
                                        : severity == Severity::Warning ? QStyle::SP_MessageBoxWarning
                                                                        : QStyle::SP_MessageBoxCritical;
    return widget->style()->standardIcon(kind, nullptr, widget);
}

} // namespace

MessageWindow::MessageWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Message Window"));
    setModal(false);
    // Together with setModal(false), this lets a message appear without taking keyboard focus from
    // the document.
    setAttribute(Qt::WA_ShowWithoutActivating);

    list_ = new QListWidget(this);
    list_->setIconSize(QSize(16, 16));
    list_->setUniformItemSizes(true);
    list_->setWordWrap(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);

    // The legend: the icon of each kind with its name.
    auto* legend = new QHBoxLayout;
    for (Severity s : {Severity::Note, Severity::Warning, Severity::Error}) {
        auto* icon = new QLabel(this);
        icon->setPixmap(severityIcon(this, s).pixmap(QSize(16, 16)));
        legend->addWidget(icon);
        legend->addWidget(new QLabel(s == Severity::Note      ? tr("Note")
                                     : s == Severity::Warning ? tr("Warning")
                                                              : tr("Error"),
                                     this));
        legend->addSpacing(12);
    }
    legend->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    clear_ = buttons->addButton(tr("C&lear"), QDialogButtonBox::ResetRole);
    clear_->setEnabled(false);
    connect(clear_, &QPushButton::clicked, this, &MessageWindow::clear);
    // Close and Escape both emit rejected; hiding rather than closing keeps the rows.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    legend->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(legend);
    resize(520, 220);
}

void MessageWindow::append(const std::string& entry)
{
    const Severity severity = severityOfEntry(entry);
    // The first character is the severity prefix and is dropped, so "2Disk full" shows as "Disk
    // full"; an empty entry gives empty text instead of reaching substr(1), which throws on an
    // empty view.
    const std::string_view text = entry.empty() ? std::string_view() : std::string_view(entry).substr(1);
    auto* item = new QListWidgetItem(severityIcon(this, severity), qtText(text));
    item->setToolTip(item->text());
    list_->addItem(item);
    list_->scrollToItem(item);
    clear_->setEnabled(true);
    // A hidden window is shown; a visible one is only raised, not activated.
    if (!isVisible())
        show();
    else
        raise();
}

int MessageWindow::count() const { return list_->count(); }

// item() is null for a row out of range, which gives an empty string.
QString MessageWindow::text(int row) const { return list_->item(row) ? list_->item(row)->text() : QString(); }

void MessageWindow::clear()
{
    list_->clear();
    clear_->setEnabled(false);
}

} // namespace quill::app
