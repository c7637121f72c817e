// The Message Window: one modeless window for the whole program that lists
// the notes, warnings and errors the engine posts, each with its icon, and
// a legend of the three kinds. It shows itself when a message arrives and
// keeps its place on the screen while the program runs.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace quill::app {

class MessageWindow : public QDialog {
    Q_OBJECT
public:
    explicit MessageWindow(QWidget* parent);

    // Adds a prefixed entry ("1" Note, "2" Warning, else Error) and shows
    // the window without taking the focus from the document.
    void append(const std::string& entry);
    int count() const;
    QString text(int row) const;
    void clear();

private:
    QListWidget* list_;
    QPushButton* clear_;
};

} // namespace quill::app
