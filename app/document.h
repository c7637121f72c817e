// CQuillonaireDoc: one open document for the windows, a thin adapter around
// AnimatedDocument. It names the document, opens and saves it with the
// engine's captioned read and save, asks before unsaved changes are lost,
// refuses to close while a long operation works on it, and passes every
// change of the engine's document on to its windows as a Qt signal.
#pragma once

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>

#include "core/animated_document.h"
#include "core/result_code.h"

namespace quill::app {

enum class SaveAnswer { Save, Discard, Cancel };

class CQuillonaireDoc : public QObject {
    Q_OBJECT
public:
    explicit CQuillonaireDoc(QObject* parent = nullptr);
    ~CQuillonaireDoc() override;

    AnimatedDocument& data() { return document_; }
    const AnimatedDocument& data() const { return document_; }

    // The file the document was read from or last saved to; empty for a
    // document that has never been saved.
    const std::filesystem::path& path() const { return path_; }
    // The file's name, or "untitled-N" for a document without one.
    QString title() const;
    void setUntitledNumber(int number) { untitledNumber_ = number; }

    // Reads the file under "Reading <name>". A failure is posted to the
    // message window naming the file; the document then stays as it was.
    ResultCode open(const std::filesystem::path& path);

    // Save writes to the document's file (Save As when it has none or its
    // name has no format we write); Save As and Save a Copy As ask for a
    // name with the current format preselected. False when cancelled or
    // failed (failures are posted, an abort says nothing).
    bool save();
    bool saveAs();
    bool saveCopyAs();
    // Save As to a name chosen already (a dropped target, tests).
    bool saveAs(const std::filesystem::path& path) { return saveTo(path, false); }

    // Whether the document may close now: not while a frame is busy; after
    // asking when it holds unsaved changes (Save saves first).
    bool canClose();

    // How the save question is asked; empty (the default) shows a message
    // box. Tests set it.
    static std::function<SaveAnswer(const QString& title)>& savePrompt();

Q_SIGNALS:
    // Every change of the engine's document, after it is complete.
    void changed(const quill::DocumentChange& change);
    // The file name (and with it the title) changed: after Save As.
    void pathChanged();
    // A file was opened or saved under this name (for the recent-file list).
    void fileUsed(const std::filesystem::path& path);

private:
    bool saveTo(std::filesystem::path path, bool copy);
    bool saveWithDialog(bool copy);

    AnimatedDocument document_;
    AnimatedDocument::ListenerId listener_ = 0;
    std::filesystem::path path_;
    int untitledNumber_ = 1;
};

} // namespace quill::app
