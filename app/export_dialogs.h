// The "GIF Export Options", "JPEG" and "PNG" dialogs. Each shows an options record
// and, on OK, leaves the edited values in it; the host then stores them.
#pragma once

#include <QDialog>

#include "formats/export_options.h"

class QCheckBox;
class QComboBox;
class QRadioButton;
class QSlider;

namespace quill::app {

class GifExportDialog : public QDialog {
    Q_OBJECT
public:
    GifExportDialog(const GifExportPrompt& values, QWidget* parent);
    // The record as the dialog shows it now.
    void fillIn(GifExportPrompt& out) const;

private:
    QRadioButton* gif87a_;
    QRadioButton* gif89a_;
    QCheckBox* interlace_;
    QCheckBox* createIcon_;
    QCheckBox* singleImage_;
    QCheckBox* colorConversion_;
    QCheckBox* useDefault_;
};

class JpegExportDialog : public QDialog {
    Q_OBJECT
public:
    JpegExportDialog(const JpegExportPrompt& values, QWidget* parent);
    void fillIn(JpegExportPrompt& out) const;

private:
    QSlider* quality_;
    QCheckBox* progressive_;
    QCheckBox* colorConversion_;
    QCheckBox* createIcon_;
    QCheckBox* useDefault_;
};

class PngExportDialog : public QDialog {
    Q_OBJECT
public:
    PngExportDialog(const PngExportPrompt& values, QWidget* parent);
    void fillIn(PngExportPrompt& out) const;

private:
    QSlider* level_;
    QComboBox* filter_;
    QCheckBox* singleImage_;
    QCheckBox* useDefault_;
};

// Shows the dialog for an options record of its kind (the host's dialog
// for these titles); false when cancelled.
bool runGifExportDialog(OptionsPrompt& prompt, QWidget* parent);
bool runJpegExportDialog(OptionsPrompt& prompt, QWidget* parent);
bool runPngExportDialog(OptionsPrompt& prompt, QWidget* parent);

} // namespace quill::app
