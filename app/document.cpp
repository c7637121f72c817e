/*
 * Adapts the engine's AnimatedDocument to the Qt windows. The constructor registers a listener
 * that re-emits each engine change as the changed signal. That listener captures this, so the
 * destructor removes it. Opening and every kind of saving go through the engine's read and save,
 * and failures are posted to the message window. Only on success do they update the path and emit
 * pathChanged and fileUsed. canClose refuses while a frame is busy and otherwise asks the save
 * question through a prompt that can be replaced.
 */
#include "app/document.h"

#include <QApplication>
#include <QMessageBox>

#include "app/qt_text.h"
#include "formats/document_io.h"
#include "formats/file_dialog.h"
#include "formats/file_names.h"

namespace quill::app {

namespace {

// "<file>: <what went wrong>" in the message window; aborts and failures
// already reported say nothing.
void reportFileResult(ResultCode code, const std::filesystem::path& path)
{
    const std::string_view message = resultMessage(code);
    if (message.empty())
        return;
    postMessage(Severity::Error, path.filename().string() + ": " + std::string(message));
}

// A name whose format has no writer cannot be saved in place, so save falls back to Save As.
bool writable(const std::filesystem::path& path) { return formatInfo(formatFromName(path)).writer != nullptr; }

SaveAnswer askWithMessageBox(const QString& title)
{
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(QObject::tr("Save changes to %1?").arg(title));
    box.setInformativeText(QObject::tr("Your changes will be lost if you don't save them."));
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save: return SaveAnswer::Save;
    case QMessageBox::Discard: return SaveAnswer::Discard;
    // Closing the box with Escape or its window button counts as Cancel.
    default: return SaveAnswer::Cancel;
    }
}

} // namespace

CQuillonaireDoc::CQuillonaireDoc(QObject* parent) : QObject(parent)
{
    listener_ = document_.addListener(
        [this](const AnimatedDocument&, const DocumentChange& change) { Q_EMIT changed(change); });
}

CQuillonaireDoc::~CQuillonaireDoc() { document_.removeListener(listener_); }

std::function<SaveAnswer(const QString&)>& CQuillonaireDoc::savePrompt()
{
    // One prompt shared by all documents; it stays empty until a test sets it.
    static std::function<SaveAnswer(const QString&)> prompt;
    return prompt;
}

QString CQuillonaireDoc::title() const
{
    if (path_.empty())
        return QStringLiteral("untitled-%1").arg(untitledNumber_);
    return qtPath(path_.filename());
}

ResultCode CQuillonaireDoc::open(const std::filesystem::path& path)
{
    // The error report and the stored path both use what this local copy holds after the read.
    std::filesystem::path chosen = path;
    const ResultCode rc = openDocument(document_, chosen);
    if (!succeeded(rc)) {
        reportFileResult(rc, chosen);
        return rc;
    }
    path_ = chosen;
    Q_EMIT pathChanged();
    Q_EMIT fileUsed(path_);
    return rc;
}

bool CQuillonaireDoc::saveTo(std::filesystem::path path, bool copy)
{
    const ResultCode rc = saveDocument(document_, path, copy ? SaveKind::Copy : SaveKind::Save);
    if (!succeeded(rc)) {
        reportFileResult(rc, path);
        return false;
    }
    // A copy never renames the document. Saving to its own path emits no pathChanged but still
    // emits fileUsed.
    if (!copy && path != path_) {
        path_ = path;
        Q_EMIT pathChanged();
    }
    Q_EMIT fileUsed(path);
    return true;
}

bool CQuillonaireDoc::saveWithDialog(bool copy)
{
    if (document_.anyFrameBusy() || document_.allFramesEmpty())
        return false;
    // The current format preselected (BMP for a name without one), the
    // current name offered.
    const FormatCode format = path_.empty() ? FormatCode::Bmp : formatFromName(path_);
    const std::string name = path_.empty() ? std::string("untitled") : path_.filename().string();
    // A path whose name maps to no known format is also offered BMP.
    const auto chosen = chooseImageFile(false, format == FormatCode::Unknown ? FormatCode::Bmp : format,
                                        copy ? "Save a Copy As" : "Save As", false, name);
    if (!chosen)
        return false;
    return saveTo(chosen->front(), copy);
}

bool CQuillonaireDoc::save()
{
    if (path_.empty() || !writable(path_))
        return saveWithDialog(false);
    return saveTo(path_, false);
}

bool CQuillonaireDoc::saveAs() { return saveWithDialog(false); }

bool CQuillonaireDoc::saveCopyAs() { return saveWithDialog(true); }

bool CQuillonaireDoc::canClose()
{
    if (document_.anyFrameBusy()) {
        QApplication::beep();
        return false;
    }
    // An unchanged document, or one whose frames are all empty, closes without a question.
    if (!document_.isModified() || document_.allFramesEmpty())
        return true;
    const auto& ask = savePrompt();
    switch (ask ? ask(title()) : askWithMessageBox(title())) {
    // The window closes only if the save succeeds; a cancelled Save As keeps it open.
    case SaveAnswer::Save: return save();
    case SaveAnswer::Discard: return true;
    case SaveAnswer::Cancel: break;
    }
    return false;
}

} // namespace quill::app
