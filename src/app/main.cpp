#include "app/lorimek_app.h"
#include "app/router.h"
#include "app/ui_models.h"

#include <QGuiApplication>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Lorimek"));
    QGuiApplication::setOrganizationName(QStringLiteral("Lorimek"));
    QGuiApplication::setApplicationVersion(QStringLiteral(LORIMEK_VERSION));

    // The window first: it shows the background while the services are prepared.
    LorimekApp ui;
    if (!ui.load()) {
        return 1;
    }

    // Start-up core goes here: open the database, the preference store and the cloud client,
    // build the service graph, then attach the view models to it, e.g.
    //   ui.models().router().attachBackend(core.backendClient(), core.secrets().hasSupabase());
    // and only then build the screens:
    ui.models().router().refresh();
    ui.showInterface();

    return app.exec();
}
