// The About box: the program's picture, name and version, and three links:
// the maker's web site, its support address, and the Readme.txt beside the
// program. A link is blue and underlined until it has been followed
// successfully, purple afterwards.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QUrl>

namespace quill::app {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& text, const QUrl& target, QWidget* parent);
    bool followed() const { return followed_; }
    const QUrl& target() const { return target_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void follow();
    void updateColour();

    QUrl target_;
    bool followed_ = false;
};

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent);
};

} // namespace quill::app
