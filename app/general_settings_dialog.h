// The "General Settings" dialog: the size of the recent-file list and
// whether animations play as they open. "Clear" empties the recent-file
// list at once (Cancel does not bring it back).
#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quill::app {

struct GeneralSettings {
    int recentFileCount = 10; // 0 .. 10; 0: no list
    bool autoPlay = true;
};

// Empty when the text is a count the dialog accepts, else the message that
// says why not.
QString recentFileCountProblem(const QString& text);

class GeneralSettingsDialog : public QDialog {
    Q_OBJECT
public:
    GeneralSettingsDialog(const GeneralSettings& values, bool listHasEntries, std::function<void()> clearList,
                          QWidget* parent);
    GeneralSettings values() const;

    void accept() override;

private:
    QLineEdit* count_;
    QCheckBox* autoPlay_;
    QPushButton* clear_;
    std::function<void()> clearList_;
};

} // namespace quill::app
