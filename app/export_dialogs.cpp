#include "app/export_dialogs.h"

#include <QCheckBox>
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

} // namespace

GifExportDialog::GifExportDialog(const GifExportPrompt& values, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("GIF Export Options"));
    auto* version = new QGroupBox(tr("Sub-type version"), this);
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
    useDefault_ = new QCheckBox(tr("&Use these as default and do not ask me again"), this);

    // The icon is an extension block, which GIF87a files cannot hold: the
    // box greys out but keeps its mark.
    connect(gif89a_, &QRadioButton::toggled, createIcon_, &QCheckBox::setEnabled);

    (values.options.subType == 0 ? gif87a_ : gif89a_)->setChecked(true);
    createIcon_->setEnabled(gif89a_->isChecked());
    interlace_->setChecked(values.options.interlace != 0);
    createIcon_->setChecked(values.options.createIcon != 0);
    singleImage_->setChecked(values.options.saveSingleImage != 0);
    colorConversion_->setChecked(values.options.colorConversion != 0);
    useDefault_->setChecked(values.useDefault != 0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(version);
    for (QCheckBox* box : {interlace_, createIcon_, singleImage_, colorConversion_})
        layout->addWidget(box);
    layout->addSpacing(8);
    layout->addWidget(useDefault_);
    layout->addStretch(1);
    layout->addWidget(okCancel(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void GifExportDialog::fillIn(GifExportPrompt& out) const
{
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
    auto* qualityLabel = new QLabel(tr("Image &Quality:"), this);
    quality_ = new QSlider(Qt::Horizontal, this);
    quality_->setRange(0, 100);
    quality_->setTickPosition(QSlider::TicksBelow);
    quality_->setTickInterval(10);
    quality_->setPageStep(10);
    quality_->setValue(values.options.quality);
    quality_->setMinimumWidth(240);
    qualityLabel->setBuddy(quality_);
    qualityValue_ = new QLabel(this);
    qualityValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    qualityValue_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("100")));
    auto showValue = [this](int v) { qualityValue_->setNum(v); };
    connect(quality_, &QSlider::valueChanged, this, showValue);
    showValue(quality_->value());

    progressive_ = new QCheckBox(tr("&Progressive JPEG"), this);
    colorConversion_ = new QCheckBox(tr("Automatic &color conversion when saving color indexed images"), this);
    createIcon_ = new QCheckBox(tr("Create &icon when saving JPEG files"), this);
    useDefault_ = new QCheckBox(tr("&Use these as default and do not ask me again"), this);
    progressive_->setChecked(values.options.progressive != 0);
    colorConversion_->setChecked(values.options.colorConversion != 0);
    createIcon_->setChecked(values.options.createIcon != 0);
    useDefault_->setChecked(values.useDefault != 0);

    auto* slider = new QGridLayout;
    slider->addWidget(qualityLabel, 0, 0, 1, 3);
    slider->addWidget(quality_, 1, 0, 1, 3);
    slider->addWidget(qualityValue_, 1, 3);
    slider->addWidget(new QLabel(tr("Low"), this), 2, 0, Qt::AlignLeft);
    slider->addWidget(new QLabel(tr("High"), this), 2, 2, Qt::AlignRight);
    slider->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(slider);
    layout->addSpacing(8);
    for (QCheckBox* box : {progressive_, colorConversion_, createIcon_})
        layout->addWidget(box);
    layout->addSpacing(8);
    layout->addWidget(useDefault_);
    layout->addStretch(1);
    layout->addWidget(okCancel(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void JpegExportDialog::fillIn(JpegExportPrompt& out) const
{
    out.options.quality = int16_t(quality_->value());
    out.options.progressive = progressive_->isChecked() ? 1 : 0;
    out.options.colorConversion = colorConversion_->isChecked() ? 1 : 0;
    out.options.createIcon = createIcon_->isChecked() ? 1 : 0;
    out.useDefault = useDefault_->isChecked() ? 1 : 0;
}

bool runGifExportDialog(OptionsPrompt& prompt, QWidget* parent)
{
    auto* gif = dynamic_cast<GifExportPrompt*>(&prompt);
    if (!gif)
        return false;
    GifExportDialog dialog(*gif, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.fillIn(*gif);
    return true;
}

bool runJpegExportDialog(OptionsPrompt& prompt, QWidget* parent)
{
    auto* jpeg = dynamic_cast<JpegExportPrompt*>(&prompt);
    if (!jpeg)
        return false;
    JpegExportDialog dialog(*jpeg, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.fillIn(*jpeg);
    return true;
}

} // namespace quill::app
