#include "app/qml_types.h"
#include "app/theme/app_fonts.h"
#include "app/ui_models.h"
#include "support/test_library.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

// Each test file gets fresh view models (signed out, local-only, at "/"), the theme, the folder
// where rendered screenshots of the interface go, and `testLibrary`: a real library a test can
// open and attach the view models to.
class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        AppFonts::load();
        QGuiApplication::setFont(AppFonts::body(14));
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        QmlTypes::prepareEngine(*engine);
        auto* models = new UiModels(engine);
        models->expose(*engine->rootContext());
        engine->rootContext()->setContextProperty(QStringLiteral("testLibrary"),
                                                  new TestLibrary(*models, engine));
        const QString renderDir = QStringLiteral(LORIMEK_RENDER_DIR);
        QDir().mkpath(renderDir);
        engine->rootContext()->setContextProperty(QStringLiteral("renderDir"), renderDir);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(lorimek_ui, Setup)

#include "qml_test_main.moc"
