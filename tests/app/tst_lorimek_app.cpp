#include "app/lorimek_app.h"
#include "app/router.h"
#include "app/theme/app_fonts.h"
#include "app/ui_models.h"

#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

class TestLorimekApp : public QObject {
    Q_OBJECT

private slots:
    void centredGeometry_data();
    void centredGeometry();
    void windowOptions();
    void screensAppearOnlyAfterStartUp();
    void startupErrorReplacesTheScreens();
    void bundledFacesLoad();
};

void TestLorimekApp::centredGeometry_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("full hd") << QRect(0, 0, 1920, 1080) << QRect(240, 90, 1440, 900);
    QTest::newRow("second display") << QRect(1920, 0, 2560, 1440) << QRect(2480, 270, 1440, 900);
}

void TestLorimekApp::centredGeometry()
{
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(LorimekApp::centredGeometry(available), expected);
}

void TestLorimekApp::windowOptions()
{
    LorimekApp app;
    QVERIFY(app.load());
    QQuickWindow* window = app.window();
    QVERIFY(window);
    QVERIFY(window->flags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(window->title(), QStringLiteral("Lorimek"));
    QCOMPARE(window->minimumSize(), QSize(1080, 680));
    QCOMPARE(window->color(), QColor::fromRgba(0xFFF0F4F8));
    // Maximized, shown and focused once ready.
    QTRY_VERIFY(window->isVisible());
    QTRY_VERIFY(window->windowStates().testFlag(Qt::WindowMaximized));
    QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
}

void TestLorimekApp::screensAppearOnlyAfterStartUp()
{
    LorimekApp app;
    QVERIFY(app.load());
    QQuickWindow* window = app.window();
    QVERIFY(!window->findChild<QQuickItem*>(QStringLiteral("appShell")));
    app.showInterface();
    QTRY_VERIFY(window->findChild<QQuickItem*>(QStringLiteral("appShell")));
    app.models().router().go(QStringLiteral("/auth"));
    QTRY_VERIFY(window->findChild<QQuickItem*>(QStringLiteral("AuthPage")));
    QTRY_VERIFY(!window->findChild<QQuickItem*>(QStringLiteral("appShell")));
}

void TestLorimekApp::startupErrorReplacesTheScreens()
{
    const QString message =
        QStringLiteral("This library was created by a newer version of Lorimek (schema 99; this "
                       "version knows 3). Update Lorimek to open it.");
    LorimekApp app;
    QVERIFY(app.load());
    QQuickWindow* window = app.window();
    app.showStartupError(message);
    QTRY_VERIFY(window->findChild<QQuickItem*>(QStringLiteral("startupErrorPage")));
    QVERIFY(!window->findChild<QQuickItem*>(QStringLiteral("appShell")));
    bool shown = false;
    for (const QQuickItem* item : window->findChildren<QQuickItem*>()) {
        shown = shown || (item->property("text").toString() == message && item->isVisible());
    }
    QVERIFY2(shown, "the message is not on the page");
    const auto* quit = window->findChild<QQuickItem*>(QStringLiteral("emptyStateAction"));
    QVERIFY(quit && quit->isVisible());
    QCOMPARE(quit->property("text").toString(), QStringLiteral("Quit"));
}

void TestLorimekApp::bundledFacesLoad()
{
    QVERIFY(AppFonts::load());
    for (FontFace face : {FontFace::headline, FontFace::body, FontFace::label}) {
        QVERIFY(AppFonts::isBundled(face));
    }
    QVERIFY(AppFonts::family(FontFace::headline, 600).contains(QStringLiteral("Hanken Grotesk")));
    QVERIFY(AppFonts::family(FontFace::body).contains(QStringLiteral("Inter")));
    QVERIFY(AppFonts::family(FontFace::label).contains(QStringLiteral("JetBrains Mono")));
    // Fractional sizes keep their fraction.
    const QFont label = AppFonts::label(9.5, QFont::DemiBold, 1.2);
    QVERIFY(label.pointSizeF() > 0);
    QVERIFY(qAbs(label.letterSpacing() - 1.2) < 0.02); // Qt keeps 1/64 steps
    QCOMPARE(AppFonts::body(14).pixelSize(), 14);
}

QTEST_MAIN(TestLorimekApp)
#include "tst_lorimek_app.moc"
