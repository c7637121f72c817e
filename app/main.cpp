// quillonaire: the desktop program.
#include <QApplication>

#include "app/qt_settings.h"
#include "app/quillonaire_app.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QString::fromLatin1(quill::app::QtSettingsStore::kOrganisation));
    QApplication::setApplicationName(QString::fromLatin1(quill::app::QtSettingsStore::kApplication));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillonaire"));
    QApplication::setApplicationVersion(QStringLiteral(QUILL_VERSION));

    // The program's own path is dropped, leaving only the file names given on the command line.
    const QStringList arguments = QApplication::arguments().mid(1);
    // A second start gives its files to the program already running.
    if (quill::app::CQuillonaireApp::handOverToRunningInstance(arguments))
        return 0;

    quill::app::QtSettingsStore settings;
    // The application object takes the settings store, which is declared first and so outlives it.
    quill::app::CQuillonaireApp app(settings);
    // A failed start ends with exit code 1 before the event loop runs.
    if (!app.initInstance(arguments))
        return 1;
    return QApplication::exec();
}
