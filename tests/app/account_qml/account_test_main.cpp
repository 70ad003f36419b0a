#include "account_harness.h"

#include "app/qml_types.h"
#include "app/theme/app_fonts.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

// Each test file gets its own harness (local-only at first), the theme, and the folder where
// rendered screenshots of the interface go.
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
        auto* harness = new AccountHarness(*engine, engine);
        harness->start(QStringLiteral("local"));
        engine->rootContext()->setContextProperty(QStringLiteral("harness"), harness);
        const QString renderDir = QStringLiteral(LORIMEK_RENDER_DIR);
        QDir().mkpath(renderDir);
        engine->rootContext()->setContextProperty(QStringLiteral("renderDir"), renderDir);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(lorimek_account_ui, Setup)

#include "account_test_main.moc"
