/*
 * Builds the General Settings dialog from a GeneralSettings record and checks its count field
 * before it closes. The constructor fills a line edit and a check box from the record. accept()
 * runs recentFileCountProblem on the text and keeps the dialog open with a warning while that text
 * is not a whole number from 0 to kLargestCount. values() then reads the edited record back. The
 * Clear button calls the host's callback at once, whether the dialog later ends with OK or Cancel.
 */
#include "app/general_settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill::app {

namespace {
constexpr int kLargestCount = 10;
} // namespace

QString recentFileCountProblem(const QString& text)
{
    bool ok = false;
    // toUInt fails on an empty field or on text such as "abc", and both get the first message.
    // Trimming first lets " 7 " pass.
    const uint count = text.trimmed().toUInt(&ok);
    if (!ok)
        return QObject::tr("Please enter an integer.");
    // Only an upper bound is checked, because an unsigned count is never below 0; "11" gets the
    // range message.
    if (count > uint(kLargestCount))
        return QObject::tr("Please enter an integer between %1 and %2.").arg(0).arg(kLargestCount);
    return {};
}

GeneralSettingsDialog::GeneralSettingsDialog(const GeneralSettings& values, bool listHasEntries,
                                             std::function<void()> clearList, QWidget* parent)
    : QDialog(parent), clearList_(std::move(clearList))
{
    setWindowTitle(tr("General Settings"));
    count_ = new QLineEdit(QString::number(values.recentFileCount), this);
    count_->setMaxLength(4);
    // Room for about five digits plus a margin, a little wider than the four characters that
    // setMaxLength allows.
    count_->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    clear_ = new QPushButton(tr("C&lear"), this);
    clear_->setEnabled(listHasEntries);
    clear_->setToolTip(tr("Remove every file from the recent-file list now"));
    // The list is emptied through the callback right away, not on OK. The button then stays
    // disabled, since nothing is left to clear.
    connect(clear_, &QPushButton::clicked, this, [this] {
        if (clearList_)
            clearList_();
        clear_->setEnabled(false);
    });
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(count_);
    countRow->addWidget(clear_);
    countRow->addStretch(1);
    auto* countLabel = new QLabel(tr("&Number of Recently Used File List:"), this);
    countLabel->setBuddy(count_);

    autoPlay_ = new QCheckBox(tr("&Play animation when it is opened or imported"), this);
    autoPlay_->setChecked(values.autoPlay);

    auto* form = new QFormLayout;
    form->addRow(countLabel, countRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &GeneralSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(autoPlay_);
    layout->addStretch(1);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    count_->setFocus();
    count_->selectAll();
}

GeneralSettings GeneralSettingsDialog::values() const
{
    // Text that does not parse yields 0 here, so a meaningful record needs accept() to have passed
    // first.
    return {int(count_->text().trimmed().toUInt()), autoPlay_->isChecked()};
}

void GeneralSettingsDialog::accept()
{
    // On failure the dialog stays open, and the field is focused and selected so the user can type
    // over it.
    const QString problem = recentFileCountProblem(count_->text());
    if (!problem.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), problem);
        count_->setFocus();
        count_->selectAll();
        return;
    }
    QDialog::accept();
}

} // namespace quill::app
