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

    quill::app::QtSettingsStore settings;
    quill::app::CQuillonaireApp app(settings);
    if (!app.initInstance(QApplication::arguments().mid(1)))
        return 1;
    return QApplication::exec();
}
