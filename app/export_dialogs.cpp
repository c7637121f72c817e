/*
 * Builds the option dialogs shown before a GIF, JPEG or PNG export. Each dialog reads its starting
 * values from its format's prompt record and offers them as check boxes, radio buttons, a slider
 * or a list. fillIn writes them back, storing every flag as 0 or 1. Shared helpers make the OK and
 * Cancel buttons, the foot with the use-as-default box, and a captioned value slider. runDialog
 * narrows the generic OptionsPrompt to the record a dialog expects, shows the dialog modally, and
 * copies the values into the record only when OK closes it.
 */
#include "app/export_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace quill::app {

namespace {

QDialogButtonBox* okCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// The foot every export dialog ends with: the box that makes its values the
// default and stops the question (checked as the record says), then OK and
// Cancel; the dialog keeps the size its contents need. Returns the box.
QCheckBox* addUseDefaultFoot(QDialog* dialog, QVBoxLayout* layout, int16_t useDefault)
{
    auto* box = new QCheckBox(QObject::tr("&Use these as default and do not ask me again"), dialog);
    // Any non-zero value in the record checks the box.
    box->setChecked(useDefault != 0);
    layout->addSpacing(8);
    layout->addWidget(box);
    layout->addStretch(1);
    layout->addWidget(okCancel(dialog));
    // The dialog's size is fixed to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return box;
}

// A slider from 0 to max with its caption above, its value at its right and
// its two ends named below it.
QSlider* addValueSlider(QDialog* dialog, QGridLayout* grid, const QString& caption, int max, int step, int value,
                        const QString& low, const QString& high)
{
    auto* label = new QLabel(caption, dialog);
    auto* slider = new QSlider(Qt::Horizontal, dialog);
    // Page step and tick interval both equal step. For JPEG, with max 100 and step 10, the slider
    // shows 11 ticks and moves by 10 on Page Up or Page Down.
    slider->setRange(0, max);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(step);
    slider->setPageStep(step);
    slider->setValue(value);
    slider->setMinimumWidth(240);
    // The buddy makes the caption's & mnemonic move focus to the slider.
    label->setBuddy(slider);
    auto* shown = new QLabel(dialog);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // This reserves the width of the largest value, so the row does not shift as the number beside
    // the slider grows, for example from 9 to 100.
    shown->setMinimumWidth(dialog->fontMetrics().horizontalAdvance(QString::number(max)));
    // qOverload picks the int form of QLabel::setNum, which also has a double form.
    QObject::connect(slider, &QSlider::valueChanged, shown, qOverload<int>(&QLabel::setNum));
    shown->setNum(value);

    // Caption and slider span columns 0 to 2 and the value sits in column 3. The end names sit
    // under the slider's two ends, with column 1 stretching between them.
    grid->addWidget(label, 0, 0, 1, 3);
    grid->addWidget(slider, 1, 0, 1, 3);
    grid->addWidget(shown, 1, 3);
    grid->addWidget(new QLabel(low, dialog), 2, 0, Qt::AlignLeft);
    grid->addWidget(new QLabel(high, dialog), 2, 2, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    return slider;
}

// Shows Dialog for a record of type Record; on OK the record takes the
// dialog's values.
template <class Dialog, class Record> bool runDialog(OptionsPrompt& prompt, QWidget* parent)
{
    // A prompt of any other record type gives null here, and the function then returns false
    // without showing a dialog.
    auto* record = dynamic_cast<Record*>(&prompt);
    if (!record)
        return false;
    // The dialog lives on the stack, and exec blocks until the user closes it.
    Dialog dialog(*record, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Values are copied only after OK; Cancel leaves the record untouched.
    dialog.fillIn(*record);
    return true;
}

} // namespace

GifExportDialog::GifExportDialog(const GifExportPrompt& values, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("GIF Export Options"));
    auto* version = new QGroupBox(tr("Sub-type version"), this);
    // Both buttons share the group box as parent, so checking one unchecks the other.
    gif87a_ = new QRadioButton(tr("GIF&87a"), version);
    gif89a_ = new QRadioButton(tr("GIF&89a"), version);
    auto* versions = new QHBoxLayout(version);
    versions->addWidget(gif87a_);
    versions->addWidget(gif89a_);
    versions->addStretch(1);

    interlace_ = new QCheckBox(tr("&Interlace scan lines"), this);
    createIcon_ = new QCheckBox(tr("Create ic&on when saving GIF files"), this);
    singleImage_ = new QCheckBox(tr("Always save as &single-image GIF file"), this);
    colorConversion_ = new QCheckBox(tr("Automatic &color conversion when saving full color images"), this);

    // The icon is an extension block, which GIF87a files cannot hold: the
    // box greys out but keeps its mark.
    connect(gif89a_, &QRadioButton::toggled, createIcon_, &QCheckBox::setEnabled);

    (values.options.subType == 0 ? gif87a_ : gif89a_)->setChecked(true);
    // The toggled connection fires only on a change. When GIF87a is chosen, GIF89a never toggles,
    // so this line sets the starting state.
    createIcon_->setEnabled(gif89a_->isChecked());
    interlace_->setChecked(values.options.interlace != 0);
    createIcon_->setChecked(values.options.createIcon != 0);
    singleImage_->setChecked(values.options.saveSingleImage != 0);
    colorConversion_->setChecked(values.options.colorConversion != 0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(version);
    for (QCheckBox* box : {interlace_, createIcon_, singleImage_, colorConversion_})
        layout->addWidget(box);
    useDefault_ = addUseDefaultFoot(this, layout, values.useDefault);
}

void GifExportDialog::fillIn(GifExportPrompt& out) const
{
    // The value is written back as 0 or 1, even though any non-zero subType in the record selected
    // GIF89a.
    out.options.subType = gif89a_->isChecked() ? 1 : 0;
    out.options.interlace = interlace_->isChecked() ? 1 : 0;
    out.options.createIcon = createIcon_->isChecked() ? 1 : 0;
    out.options.saveSingleImage = singleImage_->isChecked() ? 1 : 0;
    out.options.colorConversion = colorConversion_->isChecked() ? 1 : 0;
    out.useDefault = useDefault_->isChecked() ? 1 : 0;
}

JpegExportDialog::JpegExportDialog(const JpegExportPrompt& values, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("JPEG"));
    auto* slider = new QGridLayout;
    quality_ =
        addValueSlider(this, slider, tr("Image &Quality:"), 100, 10, values.options.quality, tr("Low"), tr("High"));

    progressive_ = new QCheckBox(tr("&Progressive JPEG"), this);
    colorConversion_ = new QCheckBox(tr("Automatic &color conversion when saving color indexed images"), this);
    createIcon_ = new QCheckBox(tr("Create &icon when saving JPEG files"), this);
    progressive_->setChecked(values.options.progressive != 0);
    colorConversion_->setChecked(values.options.colorConversion != 0);
    createIcon_->setChecked(values.options.createIcon != 0);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(slider);
    layout->addSpacing(8);
    for (QCheckBox* box : {progressive_, colorConversion_, createIcon_})
        layout->addWidget(box);
    useDefault_ = addUseDefaultFoot(this, layout, values.useDefault);
}

void JpegExportDialog::fillIn(JpegExportPrompt& out) const
{
    // The slider keeps the value between 0 and 100, so the narrowing cast cannot overflow.
    out.options.quality = int16_t(quality_->value());
    out.options.progressive = progressive_->isChecked() ? 1 : 0;
    out.options.colorConversion = colorConversion_->isChecked() ? 1 : 0;
    out.options.createIcon = createIcon_->isChecked() ? 1 : 0;
    out.useDefault = useDefault_->isChecked() ? 1 : 0;
}

PngExportDialog::PngExportDialog(const PngExportPrompt& values, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("PNG"));
    auto* slider = new QGridLayout;
    // Compression levels run from 0 to 9, with one tick and one page step per level.
    level_ = addValueSlider(this, slider, tr("&Compression level:"), 9, 1, values.options.compressionLevel,
                            tr("Faster"), tr("Smaller"));

    // In the order of PngFilter.
    auto* filterLabel = new QLabel(tr("Row &filter:"), this);
    filter_ = new QComboBox(this);
    filter_->addItems({tr("Adaptive"), tr("None"), tr("Sub"), tr("Up"), tr("Average"), tr("Paeth")});
    // The record's filter value is used directly as the list index, and fillIn stores the index
    // back the same way.
    filter_->setCurrentIndex(values.options.filter);
    filterLabel->setBuddy(filter_);

    singleImage_ = new QCheckBox(tr("Always save as &single-image PNG file"), this);
    singleImage_->setChecked(values.options.saveSingleImage != 0);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filter_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(slider);
    layout->addLayout(filterRow);
    layout->addSpacing(8);
    layout->addWidget(singleImage_);
    useDefault_ = addUseDefaultFoot(this, layout, values.useDefault);
}

void PngExportDialog::fillIn(PngExportPrompt& out) const
{
    out.options.compressionLevel = int16_t(level_->value());
    out.options.filter = int16_t(filter_->currentIndex());
    out.options.saveSingleImage = singleImage_->isChecked() ? 1 : 0;
    out.useDefault = useDefault_->isChecked() ? 1 : 0;
}

bool runGifExportDialog(OptionsPrompt& prompt, QWidget* parent)
{
    // Returns false both for Cancel and for a prompt that is not a GIF record.
    return runDialog<GifExportDialog, GifExportPrompt>(prompt, parent);
}

bool runJpegExportDialog(OptionsPrompt& prompt, QWidget* parent)
{
    return runDialog<JpegExportDialog, JpegExportPrompt>(prompt, parent);
}

bool runPngExportDialog(OptionsPrompt& prompt, QWidget* parent)
{
    return runDialog<PngExportDialog, PngExportPrompt>(prompt, parent);
}

} // namespace quill::app
